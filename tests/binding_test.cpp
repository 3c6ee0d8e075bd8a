// Host module lookup and the lazy binding of host functions. Bindings last for the life of
// the process, and every test case runs in a process of its own.
#include "finalepdk/callbudget.h"
#include "tests/support.h"

// The second call reuses the binding made by the first, so one lookup is logged while both calls
// reach the host; a function never called is never looked up.
TEST_F(HostTest, WrapperLooksItsFunctionUpOnceOnFirstCall) {
    EXPECT_EQ(Lookups("FX_SlotToInst"), 0);
    FX_SlotToInst(1, 0, FINALE_FRAMEWORK_VERSION);
    FX_SlotToInst(1, 0, FINALE_FRAMEWORK_VERSION);
    EXPECT_EQ(Lookups("FX_SlotToInst"), 1);
    EXPECT_EQ(host.CallCount("FX_SlotToInst"), 2);
    EXPECT_EQ(Lookups("FX_InstToSlot"), 0);
}

TEST_F(HostTest, ForwardsArgumentsAndResultUnchanged) {
    document.AddStaff("Flute", 7);
    // Slot 1 answers 7, the number the staff was added with, and the log holds the three arguments
    // exactly as passed.
    EXPECT_EQ(FX_SlotToInst(1, 0x1234, 0x0F000200), 7);
    const HostCall& call = host.Calls().back();
    EXPECT_EQ(call.name, "FX_SlotToInst");
    EXPECT_EQ(call.args, (std::vector<int64_t>{1, 0x1234, 0x0F000200}));
}

// Each call through a wrapper spends one call of the open budget; the call beyond it never
// reaches the host, and a frame still goes back. The budget open before is open again after.
TEST_F(HostTest, ACallBeyondTheOpenBudgetIsNotMadeButFramesStillGoBack) {
    constexpr uint32_t V = FINALE_FRAMEWORK_VERSION;
    document.AddStaff("Flute");
    document.SetMeasureCount(1);
    {
        HostCallBudget outer(10);
        {
            // While the inner budget lives it takes the charges; the outer one is charged only
            // after it is gone, as its count of 1 shows.
            HostCallBudget budget(2);
            EXTGF2005a* frame = FX_LoadTGF(0, 1, 1, 0, 1, V);
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(FX_SlotToInst(1, 0, V), 1);
            // The third spend throws before the host is reached, and FX_LoadEData's likewise, so
            // FX_LoadEData is never logged.
            EXPECT_THROW(FX_SlotToInst(1, 0, V), HostCallBudgetSpent);
            RecordKey key = OtherKey(1);
            uint32_t size = 0;
            EXPECT_THROW(FX_LoadEData(0x534F4953, &key, nullptr, &size, V), HostCallBudgetSpent);
            // Freeing reaches the host with the budget spent and costs nothing: the spent count
            // stays 2.
            FX_FreeTGF(frame, V);
            EXPECT_EQ(budget.GetSpent(), 2u);
        }
        FX_SlotToInst(1, 0, V);
        EXPECT_EQ(outer.GetSpent(), 1u);
    }
    for (int call = 0; call < 20; ++call) FX_SlotToInst(1, 0, V);  // no budget: no bound
    // 22 is one call inside each budget plus the 20 made with none.
    EXPECT_EQ(host.CallCount("FX_SlotToInst"), 22);
    EXPECT_EQ(host.CallCount("FX_LoadEData"), 0);
    EXPECT_EQ(host.CallCount("FX_FreeTGF"), 1);
    EXPECT_TRUE(host.liveFrames.empty());
}

// One missing-function case: the name, a call of its wrapper with fixed arguments, and the default
// the wrapper should answer.
struct MissingDefault {
    const char* name;
    int64_t (*call)();
    int64_t expected;
};

class MissingFunctionTest : public HostTest, public ::testing::WithParamInterface<MissingDefault> {};

TEST_P(MissingFunctionTest, GroupBAnswersItsDefaultWithoutASecondLookup) {
    const MissingDefault& c = GetParam();
    host.Remove(c.name);
    // Both calls give the default; a single lookup shows the failed lookup is remembered, and a
    // count of zero shows nothing reached the host.
    EXPECT_EQ(c.call(), c.expected);
    EXPECT_EQ(c.call(), c.expected);
    EXPECT_EQ(Lookups(c.name), 1);
    EXPECT_EQ(host.CallCount(c.name), 0);
}

// Test names are the function names; FX_GetPartName's case compares only its first character with
// a space.
INSTANTIATE_TEST_SUITE_P(
    Defaults, MissingFunctionTest,
    ::testing::Values(
        MissingDefault{"FX_GetPartName", [] { return int64_t{FX_GetPartName(1, 0x0F000200)[0]}; }, ' '},
        MissingDefault{"FX_CountParts", [] { return int64_t{FX_CountParts(0x0F000200)}; }, -1},
        MissingDefault{"FX_GetTextEncoding", [] { return int64_t{FX_GetTextEncoding(0x0F000200)}; }, -2},
        MissingDefault{"FX_GetCurrentEnigmaDocument",
                       [] { return int64_t{FX_GetCurrentEnigmaDocument(0x0F000200)}; }, 0},
        MissingDefault{"FX_GetMaxLayers", [] { return int64_t{FX_GetMaxLayers(0x0F000200)}; }, 4},
        MissingDefault{"FX_GetPlaybackSystem", [] { return int64_t{FX_GetPlaybackSystem(0x0F000200)}; }, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostTest, GetPartNameIsASingleSpaceWhenMissing) {
    host.Remove("FX_GetPartName");
    EXPECT_STREQ(FX_GetPartName(1, 0x0F000200), " ");
}

// Without a binding a value-returning wrapper answers 0 or null, and FX_FreeTGF, which returns
// nothing, just returns.
TEST_F(HostTest, GroupAWithoutItsHostFunctionAnswersZeroInsteadOfCallingNull) {
    host.Remove("FX_RebeamRegion");
    host.Remove("FX_LoadTGF");
    EXPECT_EQ(FX_RebeamRegion(nullptr, 0, 0x0F000200), 0);
    EXPECT_EQ(FX_LoadTGF(0, 1, 1, 0, 1, 0x0F000200), nullptr);
    FX_FreeTGF(nullptr, 0x0F000200);  // missing and void: nothing happens
}

namespace {
std::vector<std::string> gDialogTrace;
void* FakeGetDlgItem(void* dialog, int item) {
    gDialogTrace.push_back("item " + std::to_string(reinterpret_cast<uintptr_t>(dialog)) + " " +
                           std::to_string(item));
    // The item handle is 0x500 plus the item number: item 7 gives 0x507, the 1287 traced for
    // ShowWindow.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(0x500 + item));
}
int FakeShowWindow(void* window, int command) {
    gDialogTrace.push_back("show " + std::to_string(reinterpret_cast<uintptr_t>(window)) + " " +
                           std::to_string(command));
    return 1;
}
}  // namespace

TEST_F(HostTest, ShowHideDlgItemOnOldHostsUsesWin32) {
    PlatformSetDialogItemHooks(FakeGetDlgItem, FakeShowWindow);
    HWND dialog = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x40));
    // Below 0x0B020000 the wrapper does the work through Win32: the item is found, then ShowWindow
    // gets 0 for a hide and 1 for any nonzero flag, so 5 becomes 1.
    FX_ShowHideDlgItem(dialog, 7, 0, 0x0B01FFFF);
    FX_ShowHideDlgItem(dialog, 7, 5, 0x0B01FFFF);
    EXPECT_EQ(gDialogTrace,
              (std::vector<std::string>{"item 64 7", "show 1287 0", "item 64 7", "show 1287 1"}));
    EXPECT_EQ(host.CallCount("FX_ShowHideDlgItem"), 0);
    EXPECT_EQ(Lookups("FX_ShowHideDlgItem"), 1);  // looked up whatever the version
}

TEST_F(HostTest, ShowHideDlgItemOnNewHostsIsForwarded) {
    PlatformSetDialogItemHooks(FakeGetDlgItem, FakeShowWindow);
    HWND dialog = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x40));
    // At 0x0B020000 the call is forwarded with its arguments as passed, the dialog handle 0x40
    // included, and no hook runs.
    FX_ShowHideDlgItem(dialog, 9, 1, 0x0B020000);
    EXPECT_TRUE(gDialogTrace.empty());
    EXPECT_EQ(host.Calls().back().args, (std::vector<int64_t>{0x40, 9, 1, 0x0B020000}));
}

TEST_F(HostTest, ShowHideDlgItemFallsBackWhenTheHostLacksIt) {
    PlatformSetDialogItemHooks(FakeGetDlgItem, FakeShowWindow);
    host.Remove("FX_ShowHideDlgItem");
    // A host lacking the function gets the Win32 path even at a new version: one item lookup and
    // one ShowWindow.
    FX_ShowHideDlgItem(nullptr, 3, 1, 0x0F000200);
    EXPECT_EQ(gDialogTrace.size(), 2u);
}

TEST_F(HostTest, AnalyzeChordRaisesOldVersionsToTheFloor) {
    // A version below 0x0B000000 is forwarded as 0x0B000000; one at or above it goes through
    // unchanged.
    FX_AnalyzeChord(nullptr, nullptr, 0, 0x0AFFFFFF);
    FX_AnalyzeChord(nullptr, nullptr, 0, 0x0B000001);
    auto calls = host.CallsTo("FX_AnalyzeChord");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args[3], 0x0B000000);
    EXPECT_EQ(calls[1].args[3], 0x0B000001);
}

TEST_F(HostTest, EditDepthNeverFallsBelowZero) {
    // With no edit open, FX_EndFinaleEdit answers 1, and neither it nor FX_CancelFinaleEdit
    // reaches the host, so the depth stays 0.
    EXPECT_EQ(FX_EndFinaleEdit(0x0F000200), 1);
    FX_CancelFinaleEdit(0x0F000200);
    EXPECT_EQ(host.CallCount("FX_EndFinaleEdit") + host.CallCount("FX_CancelFinaleEdit"), 0);
    EXPECT_EQ(FinaleEditDepth, 0);

    FX_StartFinaleEdit("edit", 0x0F000200);
    EXPECT_EQ(FinaleEditDepth, 1);
    FX_EndFinaleEdit(0x0F000200);
    // Only the end matching the start is forwarded; the extra one answers 1 at depth 0.
    EXPECT_EQ(FX_EndFinaleEdit(0x0F000200), 1);
    EXPECT_EQ(host.CallCount("FX_EndFinaleEdit"), 1);
    EXPECT_EQ(FinaleEditDepth, 0);
}

TEST_F(HostTest, StartFinaleEditRaisesTheDepthEvenWithoutTheHost) {
    host.Remove("FX_StartFinaleEdit");
    // The failed start still counts as an open edit, so the cancel is forwarded and brings the
    // depth back to 0.
    EXPECT_EQ(FX_StartFinaleEdit("edit", 0x0F000200), 0);
    EXPECT_EQ(FinaleEditDepth, 1);
    FX_CancelFinaleEdit(0x0F000200);
    EXPECT_EQ(FinaleEditDepth, 0);
    EXPECT_EQ(host.CallCount("FX_CancelFinaleEdit"), 1);
}

TEST(HostModule, NullWhenNeitherNameIsLoadedAndNeverLookedUpAgain) {
    // Asked before any host is installed, the handle is null and that null is kept: installing
    // afterwards changes nothing, and wrappers bind to no module without logging a lookup.
    EXPECT_EQ(GetFinaleHandle(), nullptr);
    HostDocument document;
    SimulatedHost host(document);
    host.Install("FINALE.EXE");
    EXPECT_EQ(GetFinaleHandle(), nullptr);
    EXPECT_EQ(FX_CountParts(0x0F000200), -1);  // bound against no module
    EXPECT_TRUE(host.lookups.empty());
}

TEST(HostModule, TheDemoHostIsFoundToo) {
    HostDocument document;
    SimulatedHost host(document);
    // The demo host's module name is taken as the host as well.
    host.Install("FINDEMO.EXE");
    EXPECT_NE(GetFinaleHandle(), nullptr);
    EXPECT_EQ(FX_CountParts(0x0F000200), 1);
}

TEST(HostModule, AHostUnderAnotherNameGetsNoBindings) {
    HostDocument document;
    SimulatedHost host(document);
    // Any other module name leaves the handle null, so wrappers give their defaults.
    host.Install("NOTATION.EXE");
    EXPECT_EQ(GetFinaleHandle(), nullptr);
    EXPECT_EQ(FX_GetMaxLayers(0x0F000200), 4);
    EXPECT_EQ(FX_LoadTGF(0, 1, 1, 0, 1, 0x0F000200), nullptr);
}

TEST(HostModule, ModuleNamesMatchWithoutRegardToCase) {
    HostDocument document;
    SimulatedHost host(document);
    host.Install("finale.exe");
    EXPECT_NE(GetFinaleHandle(), nullptr);
}

TEST(RunningVersion, StartsAtTheFrameworkVersion) {
    EXPECT_EQ(RunningFinaleVersion, 0x0F000200u);
    SetFinaleFrameworkVersion(0x1A000000);
    EXPECT_EQ(RunningFinaleVersion, 0x1A000000u);
}

// Fuzz entry point for the host boundary: the input's bytes build a small score in the
// simulated host, garble its records (random bytes and lengths), and switch on hostile
// answers (sizes out of range, keys that do not move, records under every key, a huge
// selection or document, functions that fail inside their call, functions missing), then
// the six entry points run the whole command as the host runs it. No crash, no hang, no
// sanitizer report, no frame left unfreed, no misuse of the host.
//
// Functions are bound once per process, so only the first input of a process decides
// which functions the host lacks; the seed driver (seeds_main.cpp) runs seeds in batches
// of processes for that reason.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "extension/holdsync.h"
#include "host/lowmem.h"
#include "host/simulated_host.h"

namespace {

// The input read as a stream of choices; past its end the stream goes on pseudo-randomly
// from what it read, so that a short input still makes every kind of choice.
class Choices {
public:
    Choices(const uint8_t* data, size_t size) : _data(data), _size(size) {}
    uint8_t Byte() {
        if (_at < _size) {
            _state = _state * 31 + _data[_at] + 1;
            return _data[_at++];
        }
        _state ^= _state << 13;
        _state ^= _state >> 7;
        _state ^= _state << 17;
        return static_cast<uint8_t>(_state >> 24);
    }
    uint32_t Word() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | Byte();
        return value;
    }
    // A number from lowest to highest, both included.
    int Between(int lowest, int highest) {
        const uint32_t span = static_cast<uint32_t>(highest - lowest) + 1;
        return lowest + static_cast<int>(Word() % span);
    }
    // True about once in `in` times.
    bool OneIn(int in) { return Byte() % in == 0; }
    template <class T, size_t N>
    const T& Pick(const T (&items)[N]) {
        return items[Byte() % N];
    }
    Bytes Garble(size_t most) {
        Bytes bytes(static_cast<size_t>(Between(0, static_cast<int>(most))));
        for (uint8_t& byte : bytes) byte = Byte();
        return bytes;
    }

private:
    const uint8_t* _data;
    size_t _size;
    size_t _at = 0;
    uint64_t _state = 0x9E3779B97F4A7C15ull;
};

// The record kinds the command reads, with the key form each is stored under.
constexpr uint32_t kStaff = 0x534F4953, kMeasureNumberRegion = 0x534F4D4E, kArticulationDef = 0x4F044958,
                   kArticulation = 0x6564494D, kExpression = 0x534F4459, kTextExpressionDef = 0x534F4454,
                   kTextBlock = 0x534F5458, kBlockText = 0x7478626C, kExpressionText = 0x74787870,
                   kStaffList = 0x6F746463, kMeasure = 0x534F4D53, kStaffAtEntry = 0x534F5343;
constexpr uint32_t kTags[] = {kStaff,          kMeasureNumberRegion, kArticulationDef, kArticulation,
                              kExpression,     kTextExpressionDef,   kTextBlock,       kBlockText,
                              kExpressionText, kStaffList,           kMeasure,         kStaffAtEntry};

const char* const kFonts[] = {"Maestro", "Jazz", "Broadway Copyist", "maestro", "Times", ""};
const char* const kTexts[] = {
    "^font(Maestro)U", "^fontMus(Font1)u", "^font(Jazz)^size(14)U", "U", "^font(Maestro)UU", "^^",
    "^font(",          "^font(Font999)U",  "^nfx(1)^size(-9)"};
// Functions the command calls that a host may lack, or fail inside (all but the last: a
// host that fails to take a frame back has lost it itself).
const char* const kFunctions[] = {"FX_LoadEData",     "FX_NextEData",
                                  "FX_GetMaxLayers",  "FX_LoadTGF",
                                  "FX_GetShowLayer",  "FX_SlotToInst",
                                  "FX_InstToSlot",    "FX_GetCurERegions",
                                  "FX_FontNumToName", "FX_GetCurrentEnigmaDocument",
                                  "FX_AlertMessage",  "MessageBoxA",
                                  "FX_FreeTGF"};
constexpr size_t kFailingFunctions = sizeof kFunctions / sizeof kFunctions[0] - 1;
const uint32_t kSizes[] = {0,       1,        2,        47,         48,         49,
                           0x10000, 0x100000, 0x100001, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};

RecordKey KeyFor(uint32_t tag, Choices& in) {
    switch (FormOfTag(tag)) {
        case KeyForm::Number:
            return NumberKey(static_cast<int16_t>(in.Between(-1, 8)));
        case KeyForm::EntryDetail: {
            const int32_t entry = in.Between(0, 40);
            return EntryDetailKey(entry, static_cast<int16_t>(in.Between(0, 3)));
        }
        default: {
            const auto item = static_cast<uint16_t>(in.Between(0, 9));
            return OtherKey(item, static_cast<int16_t>(in.Between(0, 3)));
        }
    }
}

EREGION AnyRegion(Choices& in) {
    EREGION region{};
    const bool huge = in.OneIn(3);
    region.startSlot = static_cast<int16_t>(huge ? -32768 : in.Between(-2, 8));
    region.endSlot = static_cast<int16_t>(huge ? 32767 : in.Between(-2, 8));
    region.startMeasure = static_cast<int16_t>(huge ? -32768 : in.Between(-2, 12));
    region.endMeasure = static_cast<int16_t>(huge ? 32767 : in.Between(-2, 12));
    region.startPos = static_cast<int32_t>(in.OneIn(2) ? 0 : in.Word());
    region.endPos = static_cast<int32_t>(in.OneIn(2) ? 0x7FFFFFFF : in.Word());
    region.startSlotContext = in.Byte();
    region.endSlotContext = in.Byte();
    return region;
}

// A score of a few staves and measures, with fermatas as articulations and expressions.
// Every choice is taken in a statement of its own, so that a seed builds the same score
// whatever order a compiler evaluates arguments in.
void BuildScore(HostDocument& document, Choices& in) {
    const int staves = in.Between(0, 5);
    const int measures = in.Between(0, 8);
    for (int s = 0; s < staves; ++s) document.AddStaff(in.OneIn(4) ? kTexts[in.Byte() % 9] : "Staff");
    document.SetMeasureCount(static_cast<int16_t>(measures));
    std::vector<int16_t> definitions;
    for (int d = in.Between(0, 3); d > 0; --d) {
        const char* font = in.Pick(kFonts);
        const uint8_t character = in.OneIn(2) ? 'U' : in.Byte();
        definitions.push_back(document.AddArticulationDef(font, character));
    }
    std::vector<int16_t> textDefinitions;
    for (int d = in.Between(0, 3); d > 0; --d)
        textDefinitions.push_back(document.AddTextExpressionDef(in.Pick(kTexts)));
    for (int entries = in.Between(0, 30); entries > 0; --entries) {
        const auto staff = static_cast<int16_t>(in.Between(1, staves + 1));
        const auto measure = static_cast<int16_t>(in.Between(0, measures + 1));
        const auto layer = static_cast<int16_t>(in.Between(0, 4));
        const int32_t position = in.Between(-1, 4096);
        const bool rest = in.OneIn(3);
        EXENTRY& entry = document.AddEntry(staff, measure, layer, position, 1024,
                                           rest ? std::vector<int16_t>{} : std::vector<int16_t>{2, 4});
        if (in.OneIn(8)) entry.noteCount = static_cast<int16_t>(in.Between(-3, 40));
        if (in.OneIn(8)) entry.flags = in.Word();
        if (!definitions.empty() && in.OneIn(2))
            document.AddArticulation(entry, definitions[in.Byte() % definitions.size()]);
    }
    for (int e = in.Between(0, 6); e > 0 && !textDefinitions.empty(); --e) {
        const auto measure = static_cast<int16_t>(in.Between(0, measures + 1));
        const auto staff = static_cast<int16_t>(in.Between(1, staves + 1));
        const int16_t definition = textDefinitions[in.Byte() % textDefinitions.size()];
        const auto list = static_cast<uint16_t>(in.OneIn(3) ? in.Between(1, 3) : 0);
        const bool text = !in.OneIn(5);
        document.AddExpression(measure, staff, definition, list, text);
    }
    for (int l = in.Between(0, 2); l > 0; --l) {
        const auto list = static_cast<uint16_t>(in.Between(1, 3));
        const auto staff = static_cast<int16_t>(in.Between(0, staves + 1));
        document.AddStaffList(kStaffList, list, {staff});
    }
    for (int r = in.Between(0, 3); r > 0; --r) {
        const auto first = static_cast<int16_t>(in.Between(-32768, 32767));
        const auto last = static_cast<int16_t>(in.OneIn(2) ? 32767 : in.Between(-10, 20));
        const auto number = static_cast<int16_t>(in.Between(-32768, 32767));
        const char* prefix = in.OneIn(2) ? "" : "p";
        const char* suffix = in.OneIn(2) ? "" : "s";
        const bool older = in.OneIn(4);
        document.AddMeasureNumberRegion(first, last, number, prefix, suffix, older);
    }
    // Records with random bytes and lengths, over the score's or beside them.
    for (int g = in.Between(0, 12); g > 0; --g) {
        const uint32_t tag = in.Pick(kTags);
        const RecordKey key = KeyFor(tag, in);
        const size_t most = in.OneIn(4) ? 400 : 60;
        document.SetRecord(tag, key, in.Garble(most));
    }
    document.maxLayers = static_cast<int16_t>(in.OneIn(4) ? in.Between(-3, 40) : 4);
    for (int h = in.Between(0, 2); h > 0; --h)
        document.hiddenLayers.insert(static_cast<int16_t>(in.Between(0, 5)));
    if (in.OneIn(6)) document.unloadableLayers.insert(static_cast<int16_t>(in.Between(0, 3)));
    if (in.OneIn(4)) document.selection = AnyRegion(in);
}

void Hostile(SimulatedHost& host, Choices& in) {
    HostileAnswers& hostile = host.hostile;
    hostile = HostileAnswers{};
    if (in.OneIn(6)) hostile.sizeQuery = in.Pick(kSizes);
    if (in.OneIn(6)) hostile.deliveredSize = in.Pick(kSizes);
    hostile.fullLength = in.OneIn(4);
    for (int t = in.OneIn(5) ? in.Between(1, 2) : 0; t > 0; --t) hostile.everyKey.insert(in.Pick(kTags));
    hostile.stuckNext = in.OneIn(5);
    if (in.OneIn(5)) hostile.document = AnyRegion(in);
    if (in.OneIn(6)) {
        hostile.throwingFunction = kFunctions[in.Byte() % kFailingFunctions];
        hostile.throwingCall = in.Between(1, 40);
    }
    // Takes effect only where the plug-in has not bound the function yet.
    for (int m = in.OneIn(4) ? in.Between(1, 3) : 0; m > 0; --m) host.Remove(in.Pick(kFunctions));
}

// A host that answers every key of the expression assignments (zeroed records, 32,768 a
// cell), and now and then of the staff lists as well, so that the walk of each expression's
// staff list runs inside the walk of the expressions: the command must end within its
// budget of host calls. Chosen after every other choice, so that the inputs of the corpus
// found before it keep their meaning.
void EveryKey(SimulatedHost& host, Choices& in) {
    if (!in.OneIn(6)) return;
    host.hostile.everyKey.insert(kExpression);
    if (in.OneIn(2)) host.hostile.everyKey.insert(kStaffList);
}

// HOSTILE_TRACE=1 in the environment logs the host's calls and describes each run.
bool Tracing() {
    static const bool tracing = getenv("HOSTILE_TRACE") != nullptr;
    return tracing;
}

void Trace(SimulatedHost& host, HostDocument& document) {
    const HostileAnswers& h = host.hostile;
    fprintf(stderr, "%d staves, %d measures, %d layers; %zu calls, %d frames, %zu boxes;",
            document.StaffCount(), document.MeasureCount(), document.maxLayers, host.Calls().size(),
            host.CallCount("FX_LoadTGF"), host.messageBoxes.size());
    if (h.sizeQuery) fprintf(stderr, " size query %u;", *h.sizeQuery);
    if (h.deliveredSize) fprintf(stderr, " delivered %u;", *h.deliveredSize);
    if (h.fullLength) fprintf(stderr, " full length;");
    for (uint32_t tag : h.everyKey) fprintf(stderr, " every key of %08X;", tag);
    if (h.stuckNext) fprintf(stderr, " stuck next;");
    if (h.document) fprintf(stderr, " document %d..%d;", h.document->startMeasure, h.document->endMeasure);
    if (!h.throwingFunction.empty())
        fprintf(stderr, " %s throws at %d;", h.throwingFunction.c_str(), h.throwingCall);
    fprintf(stderr, "\n");
}

HostDocument& Idle() {
    static HostDocument idle;
    return idle;
}

SimulatedHost& Host() {
    static SimulatedHost host(Idle());
    static bool installed = [] {
        SetLowMemoryReuse(true);
        host.logCalls = Tracing();
        host.Install();
        return true;
    }();
    (void)installed;
    return host;
}

void Check(bool promise) {
    if (!promise) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Choices in(data, size);
    SimulatedHost& host = Host();
    HostDocument document;
    BuildScore(document, in);
    host.SetDocument(document);
    Hostile(host, in);
    host.ClearCalls();
    host.messageBoxes.clear();
    host.alerts.clear();
    host.faults.clear();

    EREGION selection = document.selection;
    const uint32_t version = in.OneIn(3) ? in.Word() : SIMULATED_HOST_VERSION;
    Check(FinaleExtensionVersion(version) == HOLDSYNC_INTERFACE_VERSION);
    const uint32_t initFirst = in.Word();
    Check(FinaleExtensionInit(initFirst, in.Word()) == 1);
    uint8_t menuItem[MENU_RECORD_SIZE + 16] = {};
    FinaleExtensionEnumerate(0, in.OneIn(2) ? 0 : in.Word(), menuItem);
    Check(FinaleExtensionGetMenuStatus(in.Word()) == 1);
    const bool selected = in.OneIn(2);
    EveryKey(host, in);
    Check(FinaleExtensionInvoke(host.window, 0, selected ? &selection : nullptr, 0) == 0);
    FinaleExtensionTerminate(0);

    if (Tracing()) Trace(host, document);
    Check(host.liveFrames.empty());
    Check(host.faults.empty());
    host.hostile = HostileAnswers{};
    host.ClearCalls();
    host.SetDocument(Idle());
    return 0;
}

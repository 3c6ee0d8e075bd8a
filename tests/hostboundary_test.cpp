// The host boundary: whatever the host answers (sizes, counts, keys, missing functions,
// walks that never end, failures inside its own calls), the plug-in neither corrupts
// memory nor crashes nor freezes. Each case switches on one hostile answer.
#include <climits>
#include <cstring>
#include <set>
#include <string>

#include "extension/fermatascan.h"
#include "extension/holdsync.h"
#include "finaleframework/entries/fcnoteentrylayer.h"
#include "finaleframework/finaleframework.h"
#include "finaleframework/markings/fcarticulation.h"
#include "finaleframework/markings/fcexpression.h"
#include "finaleframework/score/fcmeasurenumber.h"
#include "tests/support.h"

namespace {

constexpr uint32_t V = FINALE_FRAMEWORK_VERSION;
constexpr uint32_t kArticulationDefTag = 0x4F044958;
constexpr uint32_t kItemTag = 0x74737431;
constexpr uint32_t kCellTag = 0x64744D45;
constexpr uint32_t kBlockText = 0x7478626C;

// A fixed-size record class written as the framework's authors document it, without the
// record templates: Allocate answers its own bytes, the clone copies into them.
class PlainRecord : public __FCNoInciOther {
public:
    using __FCNoInciOther::__FCNoInciOther;
    uint32_t Tag() override { return kItemTag; }
    uint32_t DataSize() override { return sizeof _bytes; }
    void* Allocate() override { return _bytes; }
    __FCBaseData* CreateObject(uint32_t version) override { return new PlainRecord(version); }
    void CloneMemoryFrom(__FCBaseData* source) override {
        memcpy(_bytes, source->Allocate(), sizeof _bytes);
        _dataBlock = _bytes;
        _loadedSize = sizeof _bytes;
    }
    uint8_t _bytes[6] = {};
};

class ItemRecord : public FCFixedRecord<ItemRecord, __FCNoInciOther, "ItemRecord", kItemTag, 6> {
public:
    using FCFixedRecord::FCFixedRecord;
};

class CellRecord : public FCFixedRecord<CellRecord, __FCCellDetail, "CellRecord", kCellTag, 2> {
public:
    using FCFixedRecord::FCFixedRecord;
    int16_t Incident() const { return ReadKeyField<int16_t>(_recordKey, 4); }
};

Bytes Sequence(size_t length) {
    Bytes bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
    return bytes;
}

class HostBoundaryTest : public HostTest {
protected:
    // Two staves of four measures, a note on every cell, a fermata on staff 1 of measure 2.
    void Score() {
        const int16_t fermata = document.AddArticulationDef("Maestro", 'U');
        for (const char* name : {"Flute", "Oboe"}) {
            const int16_t staff = document.AddStaff(name);
            for (int16_t measure = 1; measure <= 4; ++measure) {
                EXENTRY& entry = document.AddEntry(staff, measure, 0, 0, 1024, {2});
                if (staff == 1 && measure == 2) document.AddArticulation(entry, fermata);
            }
        }
        document.SetMeasureCount(4);
        document.AddMeasureNumberRegion(1, 4, 1);
    }
    uint32_t Invoke(EREGION* region = nullptr) {
        FinaleExtensionVersion(SIMULATED_HOST_VERSION);
        return FinaleExtensionInvoke(host.window, 0, region, 0);
    }
};

}  // namespace

// A newer host's articulation definition is longer than the 48 bytes the class holds: the
// second request must offer the caller's capacity, not the length the host answered.
TEST_F(HostBoundaryTest, SecondRequestForAFilledOnFailureRecordOffersTheCallersCapacity) {
    host.hostile.fullLength = true;
    document.SetRecord(kArticulationDefTag, OtherKey(1), Sequence(60));
    uint8_t buffer[64];
    memset(buffer, 0xEE, sizeof buffer);
    RecordKey key = OtherKey(1);
    uint32_t size = 48;
    ASSERT_EQ(FX_LoadEData(kArticulationDefTag, &key, buffer, &size, V), 1);
    for (const HostCall& call : host.CallsTo("FX_LoadEData")) EXPECT_EQ(call.args[3], 48);
    EXPECT_EQ(buffer[47], 48);
    EXPECT_EQ(buffer[48], 0xEE);  // nothing beyond the capacity

    FCArticulationDef definition(V);
    EXPECT_TRUE(definition.Load(1));
    EXPECT_EQ(definition.GetLoadedSize(), 48);
}

// Variable-size records: the host's size is believed up to the kind's ceiling, and a
// larger one reads as no record, without the allocation.
TEST_F(HostBoundaryTest, VariableSizeRecordsAreBelievedUpToTheirKindsCeiling) {
    struct Case {
        uint32_t reported;
        bool loads;
    };
    const Case cases[] = {{0xFFFFFFFF, false},
                          {0x80000000, false},
                          {FCRawText::MAX_SIZE + 1, false},
                          {FCRawText::MAX_SIZE, true},
                          {6, true}};
    document.SetRecord(kBlockText, NumberKey(1), Bytes{'F', 'l', 'u', 't', 'e', 0});
    for (const Case& c : cases) {
        host.hostile.sizeQuery = c.reported;
        FCRawText text(V);
        EXPECT_EQ(text.Load(1), c.loads) << c.reported;
        FCString* string = text.CreateString();
        EXPECT_EQ(std::string(string->GetCString()), c.loads ? "Flute" : "") << c.reported;
        delete string;
    }
    EXPECT_LT(FCTextExpressionDef::MAX_SIZE, FCRawText::MAX_SIZE);
    host.hostile.sizeQuery = FCTextExpressionDef::MAX_SIZE + 1;
    document.SetRecord(0x534F4454, OtherKey(1), Bytes(8, 1));
    FCTextExpressionDef definition(V);
    EXPECT_FALSE(definition.Load(1));
}

// A region far larger than the document is clipped to it, and its cells are reserved at
// once (the next multiple of ten above their number).
TEST_F(HostBoundaryTest, RegionIsClippedToTheDocumentAndItsCellsReservedAtOnce) {
    class Cells : public FCCells {
    public:
        int Capacity() const { return _capacity; }
    };
    document.AddStaff("Flute");
    document.AddStaff("Oboe");
    document.AddStaff("Horn");
    document.SetMeasureCount(12);
    FCMusicRegion region;
    region._startMeasure = -32768;
    region._endMeasure = 32767;
    region._startSlot = -32768;
    region._endSlot = 32767;
    Cells cells;
    cells.ApplyRegion(&region);
    ASSERT_EQ(cells.GetCount(), 36);
    EXPECT_EQ(cells.Capacity(), 40);
    auto* first = static_cast<FCCell*>(cells.GetItemAt(0));
    auto* last = static_cast<FCCell*>(cells.GetItemAt(35));
    EXPECT_EQ(std::make_pair(first->_measure, first->_staff), std::make_pair(1, 1));
    EXPECT_EQ(std::make_pair(last->_measure, last->_staff), std::make_pair(12, 3));

    // A host that reports a document larger than any score gets no cells at all.
    EREGION huge{};
    huge.startMeasure = huge.startSlot = -32768;
    huge.endMeasure = huge.endSlot = 32767;
    host.hostile.document = huge;
    cells.ApplyRegion(&region);
    EXPECT_EQ(cells.GetCount(), 0);
}

// A host that answers "one more" without moving the key: every walk stops at once.
TEST_F(HostBoundaryTest, WalksStopWhenTheHostHandsBackTheKeyItWasGiven) {
    host.hostile.stuckNext = true;
    document.AddMeasureNumberRegion(1, 4, 1);
    FCMeasureNumberRegions regions;
    regions.LoadAll(V);
    EXPECT_EQ(regions.GetCount(), 1);
    FCBrowserMeasures measures;
    document.SetRecord(0x534F4D53, OtherKey(0), Bytes(26));
    EXPECT_EQ(measures.GetCount(), 1);
    ItemRecord record(V);
    document.SetRecord(kItemTag, OtherKey(3), Sequence(6));
    ASSERT_TRUE(record.Load(3));
    EXPECT_FALSE(record.LoadNext());
    EXPECT_EQ(record.GetLoadedSize(), 6);  // held bytes untouched
    EXPECT_EQ(host.CallCount("FX_NextEData"), 3);
}

// Without FX_FreeTGF no frame is loaded: it would stay allocated in the host.
TEST_F(HostBoundaryTest, NoFrameIsLoadedThatCouldNotBeFreed) {
    Score();
    host.Remove("FX_FreeTGF");
    FCNoteEntryCell cell(1, 1);
    EXPECT_FALSE(cell.Load());
    FCNoteEntryLayer layer(0, 1, 1, 4);
    EXPECT_FALSE(layer.Load());
    FCNoteEntryLayer clone(0, 1, 1, 4);
    EXPECT_FALSE(clone._LoadRedir(1, 2, 1));
    EXPECT_EQ(Invoke(), 0u);
    EXPECT_EQ(host.CallCount("FX_LoadTGF"), 0);
    EXPECT_TRUE(host.liveFrames.empty());
}

// A fixed-size class written without the record templates loads, saves and clones at
// its own size.
TEST_F(HostBoundaryTest, PlainFixedSizeClassLoadsSavesAndClonesAtItsSize) {
    document.SetRecord(kItemTag, OtherKey(2), Sequence(6));
    PlainRecord record(V);
    ASSERT_TRUE(record.Load(2));
    EXPECT_EQ(record.GetLoadedSize(), 6);
    EXPECT_EQ(record._bytes[5], 6);
    EXPECT_EQ(host.CallsTo("FX_LoadEData")[0].args[3], 6);
    record._bytes[0] = 42;
    ASSERT_TRUE(record.SaveAs(3));
    EXPECT_EQ((*document.FindRecord(kItemTag, OtherKey(3)))[0], 42);
    __FCBaseData* clone = record.CreateClone();
    ASSERT_TRUE(static_cast<PlainRecord*>(clone)->SaveAs(4));
    EXPECT_EQ(document.FindRecord(kItemTag, OtherKey(4))->size(), 6u);
    EXPECT_TRUE(static_cast<PlainRecord*>(clone)->SaveNew());
    delete clone;
}

// A delivered size that is negative as a signed count is no record: nothing is held and
// nothing is saved.
TEST_F(HostBoundaryTest, NegativeDeliveredSizeIsAFailedLoad) {
    document.SetRecord(kItemTag, OtherKey(1), Sequence(6));
    document.SetRecord(kBlockText, NumberKey(1), Bytes{'a', 0});
    for (const uint32_t reported : {0xFFFFFFFFu, 0x80000000u, 0u}) {
        host.hostile.deliveredSize = reported;
        ItemRecord record(V);
        EXPECT_FALSE(record.Load(1)) << reported;
        EXPECT_EQ(record.GetLoadedSize(), 0);
        EXPECT_FALSE(record.Save());
        FCRawText text(V);
        EXPECT_FALSE(text.Load(1)) << reported;
        EXPECT_FALSE(text.Save());
    }
    EXPECT_EQ(host.CallCount("FX_SaveEData"), 0);
}

// A host that has a cell detail under every incident: the walk ends at the last incident
// a key can hold.
TEST_F(HostBoundaryTest, CellDetailWalkEndsAtTheLastIncidentAKeyCanHold) {
    host.hostile.everyKey.insert(kCellTag);
    FCCell cell(1, 1);
    CellRecord record(V);
    record._cell = &cell;
    ASSERT_TRUE(record.LoadFirst());
    int walked = 0;
    while (walked < 70000 && record.LoadNext()) ++walked;
    EXPECT_EQ(walked, INT16_MAX);
    EXPECT_EQ(record.Incident(), INT16_MAX);
}

// A host that answers every key of a record kind: expression assignments (zeroed records)
// under every incident of every cell, 32,768 a cell; with staff lists under every key too,
// the walk of each expression's staff list runs inside the walk of the expressions (one
// measure of three staves took some 3 billion loads). The command stops at the ceiling of
// its host calls, frees what it loaded, and shows no all-clear.
TEST_F(HostBoundaryTest, AHostThatAnswersEveryKeyIsStoppedAtTheCeilingOfTheCommandsCalls) {
    Score();
    constexpr uint32_t kExpression = 0x534F4459, kStaffList = 0x6F746463;
    constexpr uint64_t kCeiling = 8 * HOLDSYNC_HOST_CALLS_PER_CELL + HOLDSYNC_HOST_CALLS_PER_COMMAND;
    for (const std::set<uint32_t>& tags : {std::set<uint32_t>{kExpression}, {kExpression, kStaffList}}) {
        host.ClearCalls();
        host.messageBoxes.clear();
        host.hostile.everyKey = tags;
        EXPECT_EQ(Invoke(), 0u);
        const auto calls = static_cast<uint64_t>(host.Calls().size() - host.CallCount("FX_FreeTGF"));
        // The calls before the budget opens: the region and its 8 cells.
        EXPECT_GE(calls, kCeiling);
        EXPECT_LE(calls, kCeiling + 16);
        EXPECT_TRUE(host.liveFrames.empty()) << tags.size();
        EXPECT_TRUE(host.messageBoxes.empty()) << tags.size();
    }
    // A host that answers as documents do is answered in full again.
    host.hostile.everyKey.clear();
    EXPECT_EQ(Invoke(), 0u);
    ASSERT_EQ(host.messageBoxes.size(), 1u);
    EXPECT_EQ(host.messageBoxes[0].caption, "Missing Fermata");
}

TEST_F(HostBoundaryTest, MeasureNumbersNearTheIntLimitsAreCountedWider) {
    document.AddMeasureNumberRegion(-5, 5, 1);
    FCMeasureNumberRegions regions;
    regions.LoadAll(V);
    char text[FCMeasureNumberRegions::TEXT_CAPACITY];
    ASSERT_EQ(regions.CalcMeasureNumber(INT_MAX, text), 0);  // read as measure -1
    EXPECT_STREQ(text, "2147483653");
    ASSERT_EQ(regions.CalcMeasureNumber(INT_MIN, text), 0);  // read as measure 0
    EXPECT_STREQ(text, "-2147483642");
}

TEST_F(HostBoundaryTest, AbstractClassesAnswerTheirOwnNames) {
    class NoInciOther : public __FCNoInciOther {
    public:
        using __FCNoInciOther::__FCNoInciOther;
        uint32_t Tag() override { return kItemTag; }
        uint32_t DataSize() override { return 0; }
        void* Allocate() override { return nullptr; }
        __FCBaseData* CreateObject(uint32_t) override { return nullptr; }
    };
    class CollectionData : public __FCCollectionData {
    public:
        __FCBaseData* CreateElement(uint32_t) override { return nullptr; }
    };
    class CollectionInciOther : public __FCCollectionInciOther {
    public:
        __FCBaseData* CreateElement(uint32_t) override { return nullptr; }
    };
    class CollectionEntryDetail : public __FCCollectionEntryDetail {
    public:
        __FCBaseData* CreateElement(uint32_t) override { return nullptr; }
    };
    NoInciOther noInciOther(V);
    CollectionData collectionData;
    CollectionInciOther collectionInciOther;
    CollectionEntryDetail collectionEntryDetail;
    EXPECT_STREQ(noInciOther.ClassName(), "__FCNoInciOther");
    EXPECT_STREQ(collectionData.ClassName(), "__FCCollectionData");
    EXPECT_STREQ(collectionInciOther.ClassName(), "__FCCollectionInciOther");
    EXPECT_STREQ(collectionEntryDetail.ClassName(), "__FCCollectionEntryDetail");
}

// A failure inside a host call (thrown through the plug-in) never leaves an entry point:
// the command answers 0, shows no all-clear, and gives back every frame and flag.
TEST_F(HostBoundaryTest, NoExceptionLeavesTheEntryPoints) {
    Score();
    struct Case {
        const char* function;
        int call;  // the first that throws
    };
    // Among them: while a cell holds a frame, while an entry's articulations load, and
    // while a finding is reported.
    const Case cases[] = {{"FX_GetCurERegions", 1}, {"FX_GetMaxLayers", 2}, {"FX_LoadTGF", 3},
                          {"FX_LoadEData", 1},      {"FX_LoadEData", 5},    {"MessageBoxA", 1}};
    for (const Case& c : cases) {
        host.ClearCalls();
        host.hostile.throwingFunction = c.function;
        host.hostile.throwingCall = c.call;
        host.messageBoxes.clear();
        EXPECT_EQ(Invoke(), 0u) << c.function;
        const std::string function = c.function;
        const int reached =
            function == "MessageBoxA" ? static_cast<int>(host.messageBoxes.size()) : host.CallCount(function);
        EXPECT_EQ(reached, c.call) << c.function;
        EXPECT_TRUE(host.liveFrames.empty()) << c.function;
        for (const MessageBoxCall& box : host.messageBoxes)
            EXPECT_NE(box.caption, "Fermatas OK") << c.function;
    }
    host.hostile.throwingFunction.clear();
    host.messageBoxes.clear();
    EXPECT_EQ(Invoke(), 0u);
    ASSERT_EQ(host.messageBoxes.size(), 1u);  // staff 2 in measure 2
    EXPECT_EQ(host.messageBoxes[0].caption, "Missing Fermata");
}

// A document the host reports as larger than any score is refused, not checked: the user
// is not told that it is consistent. A selection inside it is still checked.
TEST_F(HostBoundaryTest, ARefusedDocumentGetsNoAllClear) {
    Score();
    EREGION huge{};
    huge.startMeasure = huge.startSlot = 1;
    huge.endMeasure = huge.endSlot = 32767;
    host.hostile.document = huge;
    EXPECT_EQ(Invoke(), 0u);
    EXPECT_TRUE(host.messageBoxes.empty());

    EREGION selection{};
    selection.startMeasure = selection.startSlot = 1;
    selection.endMeasure = selection.endSlot = 2;
    selection.endPos = 0x7FFFFFFF;
    EXPECT_EQ(Invoke(&selection), 0u);
    ASSERT_EQ(host.messageBoxes.size(), 1u);
    EXPECT_EQ(host.messageBoxes[0].caption, "Missing Fermata");
}

TEST_F(HostBoundaryTest, EnumerateWithoutARecordOffersNoItem) {
    EXPECT_EQ(FinaleExtensionEnumerate(0, 0, nullptr), 0u);
}

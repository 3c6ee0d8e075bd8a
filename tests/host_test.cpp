// The simulated host itself: its record store and entry frames answer as the host's
// contract says, through the plug-in's own wrappers.
#include <algorithm>
#include <array>
#include <cstring>

#include "host/lowmem.h"
#include "tests/support.h"

namespace {
// Tag for the store tests, always keyed here with OtherKey item and incident.
constexpr uint32_t kTag = 0x6F745858;
// Version argument passed to every host wrapper call in these tests.
constexpr uint32_t V = FINALE_FRAMEWORK_VERSION;
// Builds Bytes from a brace list so that each SetRecord call can give its record inline.
Bytes B(std::initializer_list<uint8_t> bytes) { return Bytes(bytes); }
}  // namespace

TEST_F(HostTest, LoadReportsSizeWithoutABufferAndDeliversAtMostTheCapacity) {
    document.SetRecord(kTag, OtherKey(3), B({1, 2, 3, 4, 5}));
    RecordKey key = OtherKey(3);
    uint32_t size = 0;
    // A null buffer asks only for the size: the call succeeds and sets size to the record's full 5
    // bytes.
    EXPECT_EQ(FX_LoadEData(kTag, &key, nullptr, &size, V), 1);
    EXPECT_EQ(size, 5u);
    uint8_t buffer[8] = {};
    // Capacity 3 against a 5-byte record: bytes 1, 2 and 3 land, size reports 3, and buffer[3]
    // keeps its zero.
    size = 3;
    EXPECT_EQ(FX_LoadEData(kTag, &key, buffer, &size, V), 1);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(buffer[2], 3);
    EXPECT_EQ(buffer[3], 0);
    // Item 4 has no record under this tag, so the load returns 0.
    RecordKey missing = OtherKey(4);
    EXPECT_EQ(FX_LoadEData(kTag, &missing, buffer, &size, V), 0);
}

TEST_F(HostTest, NextAndPreviousWalkTheTagInKeyOrder) {
    // Inserted out of order, items 5, 1 and 3 must still come back sorted by item and then by
    // incident.
    for (uint16_t item : {5, 1, 3}) document.SetRecord(kTag, OtherKey(item), B({uint8_t(item)}));
    document.SetRecord(kTag, OtherKey(3, 1), B({9}));
    RecordKey key = OtherKey(1);
    std::vector<std::pair<int, int>> walk;
    // The walk starts at item 1 and Next moves past the starting key, so item 1 is not in the
    // walk.
    while (FX_NextEData(kTag, &key, nullptr, 0, V))
        walk.push_back({ReadKeyField<uint16_t>(key, 0), ReadKeyField<int16_t>(key, 2)});
    EXPECT_EQ(walk, (std::vector<std::pair<int, int>>{{3, 0}, {3, 1}, {5, 0}}));
    // The failed Next at the end leaves the key on item 5, so Previous steps back to item 3,
    // incident 1.
    EXPECT_EQ(FX_PreviousEData(kTag, &key, nullptr, 0, V), 1);
    EXPECT_EQ(ReadKeyField<int16_t>(key, 2), 1);
}

TEST_F(HostTest, CreateChoosesTheItemNumberOrIncident) {
    document.SetRecord(kTag, OtherKey(1), B({1}));
    document.SetRecord(kTag, OtherKey(2), B({2}));
    RecordKey key = OtherKey(0xFFFF);
    uint8_t bytes[2] = {7, 7};
    // Item 0xFFFF asks the host to choose the item: 1 and 2 are taken, so the key comes back as 3.
    EXPECT_EQ(FX_CreateEData(kTag, &key, bytes, 2, V), 1);
    EXPECT_EQ(ReadKeyField<uint16_t>(key, 0), 3);

    // This tag is keyed by entry and incident: a 32-bit entry number at offset 0 and the incident
    // at offset 4.
    const uint32_t articulation = 0x6564494D;
    document.SetRecord(articulation, EntryDetailKey(70000, 0), B({1}));
    RecordKey detail = EntryDetailKey(70000, -1);
    // Incident -1 asks for the next free incident: 0 is taken, so it becomes 1. Entry 70000 lies
    // past the int16 range and must survive whole.
    EXPECT_EQ(FX_CreateEData(articulation, &detail, bytes, 2, V), 1);
    EXPECT_EQ(ReadKeyField<int32_t>(detail, 0), 70000);
    EXPECT_EQ(ReadKeyField<int16_t>(detail, 4), 1);
}

TEST_F(HostTest, DeletingAnIncidentRenumbersTheLaterOnes) {
    for (int16_t incident : {0, 1, 2})
        document.SetRecord(kTag, OtherKey(4, incident), B({uint8_t(incident)}));
    RecordKey key = OtherKey(4, 1);
    // Removing incident 1 of three shifts incident 2 down to 1, which the byte 2 then found there
    // shows, and leaves no record at incident 2.
    EXPECT_EQ(FX_DeleteEData(kTag, &key, V), 1);
    ASSERT_NE(document.FindRecord(kTag, OtherKey(4, 1)), nullptr);
    EXPECT_EQ(document.FindRecord(kTag, OtherKey(4, 1))->at(0), 2);
    EXPECT_EQ(document.FindRecord(kTag, OtherKey(4, 2)), nullptr);
}

TEST_F(HostTest, FramesLieBelow4GiBAndSavingNumbersNewEntries) {
    const int16_t staff = document.AddStaff("Oboe", 4);
    document.SetMeasureCount(2);
    document.AddEntry(staff, 2, 0, 0, 1024, {0});
    document.AddEntry(staff, 2, 0, 1024, 1024, {});
    // Staff number 4 sits in slot 1, so loading slot 1, measure 2, layer 0 must report staff 4
    // with both entries of that cell.
    EXTGF2005a* frame = FX_LoadTGF(0, 1, 2, 0, 1, V);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(+frame->staff, 4);
    EXPECT_EQ(+frame->slot, 1);
    EXPECT_EQ(+frame->measure, 2);
    EXPECT_EQ(FrameEntryCount(frame), 2);
    EXPECT_LT(reinterpret_cast<uintptr_t>(FrameEntries(frame)), uint64_t{1} << 32);

    // Inserts two blank entries at index 1, so the old second entry moves to index 3 with its
    // position of 1024.
    ASSERT_EQ(FX_InsertEXENTRY(frame, 1, 2, V), 1);
    EXPECT_EQ(FrameEntryCount(frame), 4);
    EXPECT_EQ(+FrameEntries(frame)[1].entryNumber, 0);
    EXPECT_EQ(+FrameEntries(frame)[3].position, 1024);
    // Deletes one entry at index 0, the first original, leaving the two inserted entries and the
    // old second entry.
    ASSERT_EQ(FX_DeleteEXENTRY(frame, 0, 1, V), 1);
    EXPECT_EQ(FrameEntryCount(frame), 3);
    ASSERT_EQ(FX_SaveTGF(frame, V), 1);
    EXPECT_EQ(+FrameEntries(frame)[0].entryNumber, 0);  // the frame in memory is not renumbered
    FX_FreeTGF(frame, V);

    // Reloaded after the save, the two inserted entries carry new numbers above 2, in rising
    // order, and the kept entry is still last.
    EXTGF2005a* again = FX_LoadTGF(0, 1, 2, 0, 0, V);
    ASSERT_EQ(FrameEntryCount(again), 3);
    EXPECT_GT(+FrameEntries(again)[0].entryNumber, 2);
    EXPECT_GT(+FrameEntries(again)[1].entryNumber, +FrameEntries(again)[0].entryNumber);
    EXPECT_EQ(+FrameEntries(again)[2].position, 1024);
    FX_FreeTGF(again, V);
    // Every frame loaded above was freed exactly once, so none stays live and no fault is logged.
    EXPECT_TRUE(host.liveFrames.empty());
    EXPECT_TRUE(host.faults.empty());
}

TEST_F(HostTest, NoFrameOutsideTheDocument) {
    document.AddStaff("Oboe");
    document.SetMeasureCount(1);
    EXPECT_EQ(FX_LoadTGF(0, 2, 1, 0, 1, V), nullptr);  // no such slot
    EXPECT_EQ(FX_LoadTGF(0, 1, 2, 0, 1, V), nullptr);  // no such measure
    // Layer 4 is past the last layer the host gives; layer 3 exists but holds no entries, so it
    // loads as an empty frame.
    EXPECT_EQ(FX_LoadTGF(0, 1, 1, 4, 1, V), nullptr);  // no such layer
    EXTGF2005a* empty = FX_LoadTGF(0, 1, 1, 3, 1, V);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(FrameEntryCount(empty), 0);
    FX_FreeTGF(empty, V);
}

TEST_F(HostTest, FreeingAFrameTwiceIsAFaultNotACrash) {
    document.AddStaff("Oboe");
    document.SetMeasureCount(1);
    EXTGF2005a* frame = FX_LoadTGF(0, 1, 1, 0, 1, V);
    FX_FreeTGF(frame, V);
    // The second free of the same frame is recorded as a single fault and not carried out.
    FX_FreeTGF(frame, V);
    EXPECT_EQ(host.faults.size(), 1u);
}

TEST_F(HostTest, SlotsFollowScoreOrderNotStaffNumbers) {
    document.AddStaff("Violin", 3);
    document.AddStaff("Viola", 1);
    // Slots follow the order staves were added: the Violin, staff 3, is slot 1 and the Viola,
    // staff 1, is slot 2; an unknown slot or staff answers 0.
    EXPECT_EQ(FX_SlotToInst(1, 0, V), 3);
    EXPECT_EQ(FX_SlotToInst(2, 0, V), 1);
    EXPECT_EQ(FX_InstToSlot(1, 0, V), 2);
    EXPECT_EQ(FX_SlotToInst(3, 0, V), 0);
    EXPECT_EQ(FX_InstToSlot(9, 0, V), 0);
}

TEST_F(HostTest, WholeDocumentRegionAndFonts) {
    document.AddStaff("A");
    document.AddStaff("B");
    document.SetMeasureCount(12);
    int32_t count = 0;
    EREGION selection{}, whole{};
    FX_GetCurERegions(&count, &selection, &whole, V);
    EXPECT_EQ(+whole.startSlot, 1);
    EXPECT_EQ(+whole.endSlot, 2);
    EXPECT_EQ(+whole.startMeasure, 1);
    EXPECT_EQ(+whole.endMeasure, 12);
    EXPECT_EQ(+whole.endPos, 0x7FFFFFFF);

    const int16_t maestro = document.FontNumber("Maestro");
    char name[256];
    // The buffer is filled with 'x' first, so EXPECT_STREQ also proves that the host wrote a
    // terminating zero.
    memset(name, 'x', sizeof name);
    EXPECT_EQ(FX_FontNumToName(maestro, name, V), 1);
    EXPECT_STREQ(name, "Maestro");
    EXPECT_EQ(FX_FontNumToName(99, name, V), 0);
    EXPECT_EQ(FX_FontNameToNum("Maestro", V), maestro);
}

TEST(LowMemory, ReusedBlocksComeBackZeroedAgainstTheirGuardPage) {
    SetLowMemoryReuse(true);
    // A freed block must come back at the same address when reuse is on, zeroed even after the
    // 0x5A fill.
    auto* first = static_cast<uint8_t*>(LowAlloc(146 * 3));
    memset(first, 0x5A, 146 * 3);
    LowFree(first, 146 * 3);
    auto* again = static_cast<uint8_t*>(LowAlloc(146 * 3));
    EXPECT_EQ(again, first);
    EXPECT_EQ(std::count(again, again + 146 * 3, 0), 146 * 3);
    // The byte just past the block must still fault on the guard page that follows it.
    EXPECT_DEATH(again[146 * 3] = 1, "");  // the guard page is still there
    LowFree(again, 146 * 3);
    SetLowMemoryReuse(false);
}

// Cell layers are looked up near the one reached last; any order of questions, cells added
// between questions, and copies of the document must still find exactly the cells there are.
TEST(HostDocumentCells, EveryOrderOfQuestionsFindsTheCellsThereAre) {
    HostDocument document;
    // Staff 1, measure 2 holds layers 0 and 2 but not 1, so a gap inside one cell is asked about
    // too. Each entry's first note displacement is set to its staff, which is checked below.
    const std::vector<std::array<int16_t, 3>> cells = {{1, 1, 0}, {2, 1, 0}, {1, 2, 0}, {1, 2, 2}, {2, 3, 1}};
    for (const auto& [staff, measure, layer] : cells)
        document.AddEntry(staff, measure, layer, 0, 1024, {staff});
    auto expectCells = [&](HostDocument& doc, const std::string& when) {
        // Forwards, backwards and by staff: hits, misses between cells and misses past the end.
        std::vector<std::array<int16_t, 3>> order;
        // Measures 0 to 4, staves 0 to 3 and layers 0 to 3 give 80 questions; appending them in
        // reverse makes 160.
        for (int16_t measure = 0; measure <= 4; ++measure)
            for (int16_t staff = 0; staff <= 3; ++staff)
                for (int16_t layer = 0; layer < 4; ++layer) order.push_back({staff, measure, layer});
        std::vector<std::array<int16_t, 3>> backwards(order.rbegin(), order.rend());
        order.insert(order.end(), backwards.begin(), backwards.end());
        for (const auto& [staff, measure, layer] : order) {
            const bool there = std::find(cells.begin(), cells.end(),
                                         std::array<int16_t, 3>{staff, measure, layer}) != cells.end();
            CellLayer* cell = doc.FindCellLayer(staff, measure, layer);
            ASSERT_EQ(cell != nullptr, there)
                << when << ": staff " << staff << " measure " << measure << " layer " << layer;
            if (cell) {
                EXPECT_EQ(cell->entries.at(0).notes[0].displacement, staff) << when;
            }
        }
    };
    expectCells(document, "as built");
    HostDocument copy = document;  // asked after the original's last answer
    expectCells(copy, "a copy");
    // Moves the copy's last-reached cell before assigning it back, so the assignment must carry
    // that lookup state along with the cells.
    copy.FindCellLayer(1, 2, 0);
    document = copy;
    expectCells(document, "assigned a copy");
    // A cell added right after the one reached last, and one before it.
    document.FindCellLayer(1, 2, 0);
    // CellLayerAt adds layer 1 right after the last-reached layer 0; pushing an entry gives it
    // content. Layer 2 must still be found beyond it.
    document.CellLayerAt(1, 2, 1).entries.push_back(EXENTRY{});
    EXPECT_NE(document.FindCellLayer(1, 2, 1), nullptr);
    EXPECT_NE(document.FindCellLayer(1, 2, 2), nullptr);
    // A cell added at staff 3, measure 1, layer 3 is found, its missing neighbour at layer 2 is
    // not, and the earlier cells stay findable.
    document.CellLayerAt(3, 1, 3);
    EXPECT_NE(document.FindCellLayer(3, 1, 3), nullptr);
    EXPECT_EQ(document.FindCellLayer(3, 1, 2), nullptr);
    EXPECT_NE(document.FindCellLayer(1, 2, 2), nullptr);
}

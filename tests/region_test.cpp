// The music region and its cells, in a score whose slot order differs from its staff
// numbers: slot 1 shows staff 5, slot 2 staff 2, slot 3 staff 7.
#include <algorithm>
#include <climits>
#include <functional>
#include <string>

#include "finaleframework/finaleframework.h"
#include "tests/support.h"

namespace {

class RegionTest : public HostTest {
protected:
    RegionTest() {
        document.AddStaff("Flute", 5);
        document.AddStaff("Oboe", 2);
        document.AddStaff("Horn", 7);
        // Twelve measures is the span that SetFullDocument is expected to report in
        // FullDocumentIsTheHostsSecondRegion.
        document.SetMeasureCount(12);
    }

    // Sets only the measure, slot and position fields, so slot contexts and the document ID keep
    // whatever the default constructor gives them. The default positions, 0 to 0x7FFFFFFF
    // (INT32_MAX), cover whole measures, which PartialWhenEitherEndIsInsideAMeasure shows is not
    // partial.
    static FCMusicRegion Region(int16_t startMeasure, int16_t endMeasure, int16_t startSlot, int16_t endSlot,
                                int32_t startPos = 0, int32_t endPos = 0x7FFFFFFF) {
        FCMusicRegion region;
        region._startMeasure = startMeasure;
        region._endMeasure = endMeasure;
        region._startSlot = startSlot;
        region._endSlot = endSlot;
        region._startPos = startPos;
        region._endPos = endPos;
        return region;
    }
};

// measure/staff of every cell, in order.
std::string CellTrace(const FCCells& cells) {
    // Each entry ends with a space, so a collection with no cells traces as the empty string that
    // the empty-range cases expect.
    std::string text;
    for (int i = 0; i < cells.GetCount(); ++i) {
        // The cast assumes that every item is a cell; this helper is used only on collections that
        // ApplyRegion has filled.
        auto* cell = static_cast<FCCell*>(cells.GetItemAt(i));
        text += std::to_string(cell->_measure) + "/" + std::to_string(cell->_staff) + " ";
    }
    return text;
}

// Traces visits in the same format as CellTrace. It can also append a cell on staff 99 when it
// meets addAfterStaff, and it ends the walk once goOn counts down to zero. The collection pointer
// is only dereferenced when a test sets addAfterStaff.
class CellTracer : public FCIteratorHandler {
public:
    explicit CellTracer(FCCells* cells = nullptr) : _cells(cells) {}
    bool Iterate(__FCBase* element) override {
        auto* cell = static_cast<FCCell*>(element);
        trace += std::to_string(cell->_measure) + "/" + std::to_string(cell->_staff) + " ";
        if (cell->_staff == addAfterStaff) _cells->Add(new FCCell(cell->_measure, 99));
        // Pre-decrement: with goOn = 2, the first call returns true (1 > 0) and the second returns
        // false (0 > 0). The test expects ForEachAtMeasure to report 1 even though two cells were
        // traced.
        return --goOn > 0;
    }
    // The "pre " marker lets a test see whether a walk ran preprocessing; the walks at one measure
    // or staff are expected never to add it.
    bool PreProcess() override {
        trace += "pre ";
        return true;
    }
    std::string trace;
    // Large enough that no walk in these tests is cut short unless a test lowers it.
    int goOn = 1000;
    // -1 matches no staff number used here, so by default nothing is added during a walk.
    int addAfterStaff = -1;

private:
    FCCells* _cells;
};

}  // namespace

TEST_F(RegionTest, CellsFollowMeasuresThenSlotsFromTheTop) {
    FCMusicRegion region = Region(3, 4, 1, 2);
    // Distinct start and end contexts let the test tell which one is passed to each slot lookup.
    region._startSlotContext = 0x11;
    region._endSlotContext = 0x22;
    FCCells cells;
    cells.ApplyRegion(&region);
    EXPECT_EQ(CellTrace(cells), "3/5 3/2 4/5 4/2 ");
    // The context is the second argument of every lookup, including the lookups for slot 2, the
    // end slot.
    for (const HostCall& call : host.CallsTo("FX_SlotToInst"))
        EXPECT_EQ(call.args[1], 0x11);  // the start slot's context for every slot
    // Two slots times two measures gives 4 lookups, one per cell, so a slot is looked up again in
    // each measure.
    EXPECT_EQ(host.CallCount("FX_SlotToInst"), 4);
}

TEST_F(RegionTest, ApplyRegionReplacesTheCellsAndEmptyRangesGiveNone) {
    struct Case {
        FCMusicRegion region;
        const char* cells;
    };
    const Case cases[] = {{Region(0, 0, 0, 0), ""},  // no selection: measure 0 is not in the document
                          {Region(5, 4, 1, 3), ""},
                          {Region(2, 2, 3, 1), ""},
                          {Region(2, 2, 2, 3), "2/2 2/7 "}};
    // One collection is reused across all cases, so each trace also shows that the previous case's
    // cells were dropped.
    FCCells cells;
    for (const Case& c : cases) {
        // Copied because ApplyRegion takes a non-const pointer and the cases are const.
        FCMusicRegion region = c.region;
        cells.ApplyRegion(&region);
        EXPECT_EQ(CellTrace(cells), c.cells) << region._startMeasure << ".." << region._endMeasure;
    }
    // A null region empties the collection that the last case left holding two cells.
    cells.ApplyRegion(nullptr);
    EXPECT_EQ(cells.GetCount(), 0);
}

TEST_F(RegionTest, WalksAtOneMeasureOrOneStaffSkipTheOtherCells) {
    FCMusicRegion region = Region(1, 2, 1, 3);
    FCCells cells;
    cells.ApplyRegion(&region);
    CellTracer measure;
    // Three measures-by-slots cells lie in measure 2, one for each slot 1 to 3.
    EXPECT_EQ(cells.ForEachAtMeasure(2, &measure), 3);
    EXPECT_EQ(measure.trace, "2/5 2/2 2/7 ");  // no pre- or post-processing
    CellTracer staff;
    // Staff 2 is in slot 2 of both measures 1 and 2, so it gets two visits.
    EXPECT_EQ(cells.ForEachAtStaff(2, &staff), 2);
    EXPECT_EQ(staff.trace, "1/2 2/2 ");
    CellTracer stopping;
    stopping.goOn = 2;
    EXPECT_EQ(cells.ForEachAtMeasure(1, &stopping), 1);
    EXPECT_EQ(stopping.trace, "1/5 1/2 ");
    CellTracer absent;
    // Measure 3 and staff 6 lie outside the region's cells: the handler is never called and the
    // count is 0.
    EXPECT_EQ(cells.ForEachAtMeasure(3, &absent), 0);
    EXPECT_EQ(cells.ForEachAtStaff(6, &absent), 0);
    EXPECT_EQ(absent.trace, "");
}

TEST_F(RegionTest, CellsAddedDuringAMeasureWalkAreVisited) {
    FCMusicRegion region = Region(1, 2, 1, 2);
    FCCells cells;
    cells.ApplyRegion(&region);
    CellTracer tracer(&cells);
    tracer.addAfterStaff = 2;
    // At 1/2 the tracer appends 1/99. It lies in measure 1, so the same walk reaches it, making 3
    // visits.
    EXPECT_EQ(cells.ForEachAtMeasure(1, &tracer), 3);
    EXPECT_EQ(tracer.trace, "1/5 1/2 1/99 ");
}

namespace {

// Cells added by hand, in the order given ("measure/staff").
void AddCells(FCCells& cells, std::initializer_list<std::pair<int, int>> list) {
    // The cells are appended in list order, and measure walks are expected to follow that order
    // rather than measure order.
    for (auto [measure, staff] : list) cells.Add(new FCCell(measure, staff));
}

// Returns the first matching position, skipping null items; returns -1 when no cell matches.
int PositionOf(const FCCells& cells, int measure, int staff) {
    for (int i = 0; i < cells.GetCount(); ++i) {
        auto* cell = static_cast<FCCell*>(cells.GetItemAt(i));
        if (cell && cell->_measure == measure && cell->_staff == staff) return i;
    }
    return -1;
}

// Removes a cell from the collection and destroys it.
void RemoveCell(FCCells& cells, int measure, int staff) {
    const int position = PositionOf(cells, measure, staff);
    // The item is fetched before DeleteItemAt so that it can still be deleted once it has left the
    // collection.
    __FCBase* cell = cells.GetItemAt(position);
    cells.DeleteItemAt(position);
    delete cell;
}

// Traces a walk and, on visiting the cell of a given staff, changes the collection.
class ChangingTracer : public FCIteratorHandler {
public:
    // The change runs only at the first visited cell on atStaff. Clearing it afterwards keeps it
    // from running again when a walk meets that staff a second time, as in the sorting case where
    // 2/7 is visited twice.
    ChangingTracer(FCCells& cells, int atStaff, std::function<void(FCCells&, FCCell*)> change)
        : _cells(cells), _atStaff(atStaff), _change(std::move(change)) {}
    bool Iterate(__FCBase* element) override {
        auto* cell = static_cast<FCCell*>(element);
        trace += std::to_string(cell->_measure) + "/" + std::to_string(cell->_staff) + " ";
        if (cell->_staff == _atStaff && _change) {
            _change(_cells, cell);
            _change = nullptr;
        }
        // Always returns true, so any cell a walk skips is skipped by the collection's own walk
        // and not by this handler.
        return true;
    }
    std::string trace;

private:
    FCCells& _cells;
    int _atStaff;
    std::function<void(FCCells&, FCCell*)> _change;
};

// Orders cells by staff number; leaves anything else where it is.
class ByStaff : public FCIteratorHandler {
public:
    int Compare(__FCBase* a, __FCBase* b) override {
        auto* cellA = dynamic_cast<FCCell*>(a);
        auto* cellB = dynamic_cast<FCCell*>(b);
        // The difference orders lower staff numbers first: staff 2 against 7 gives -5. Anything
        // that is not a cell compares as equal.
        return cellA && cellB ? cellA->_staff - cellB->_staff : 0;
    }
};

}  // namespace

// The walk over measure 2 meets cells in any order and a handler that changes the
// collection: it visits exactly what a walk position by position over the collection as
// it stands after each call would visit.
TEST_F(RegionTest, MeasureWalksFollowTheCollectionAsTheHandlerChangesIt) {
    struct Case {
        const char* name;
        std::initializer_list<std::pair<int, int>> cells;
        int atStaff;
        std::function<void(FCCells&, FCCell*)> change;
        const char* trace;
    };
    // Trace for "the current cell removed": the walk is at position 0 on 2/5. Removing 2/5 shifts
    // 2/2 into position 0, and the walk goes on at position 1, which now holds 1/5 (wrong
    // measure), then reaches 2/7. So 2/2 is never visited.
    const Case cases[] = {
        {"not in measure order", {{2, 5}, {1, 5}, {2, 2}, {1, 2}, {2, 7}}, -1, nullptr, "2/5 2/2 2/7 "},
        {"the current cell removed: the next one is skipped",
         {{2, 5}, {2, 2}, {1, 5}, {2, 7}},
         5,
         [](FCCells& cells, FCCell*) { RemoveCell(cells, 2, 5); },
         "2/5 2/7 "},
        {"an earlier cell removed: the next one is skipped",
         {{1, 5}, {2, 5}, {2, 2}, {2, 7}},
         5,
         [](FCCells& cells, FCCell*) { RemoveCell(cells, 1, 5); },
         "2/5 2/7 "},
        {"a later cell removed",
         {{2, 5}, {2, 2}, {2, 7}},
         5,
         [](FCCells& cells, FCCell*) { RemoveCell(cells, 2, 2); },
         "2/5 2/7 "},
        {"a cell added: visited at the end",
         {{2, 5}, {1, 5}, {2, 2}, {1, 2}},
         2,
         [](FCCells& cells, FCCell*) {
             // Only 2/99 lies in measure 2, so it is the only addition the walk visits, at the end
             // of the collection.
             AddCells(cells, {{1, 9}, {2, 99}});
         },
         "2/5 2/2 2/99 "},
        {"sorted during the walk: the walk goes on from its position",
         {{2, 7}, {1, 5}, {2, 2}, {2, 5}},
         7,
         [](FCCells& cells, FCCell*) {
             // The walk was at position 0 on 2/7. After sorting it goes on at position 1 (1/5,
             // skipped), then 2/5, then 2/7 again; 2/2, now at position 0, is missed.
             ByStaff byStaff;
             cells.Sort(&byStaff);  // 2/2 1/5 2/5 2/7
         },
         "2/7 2/5 2/7 "},
        {"a later cell moved to another measure",
         {{2, 5}, {2, 2}, {2, 7}},
         5,
         [](FCCells& cells, FCCell*) { static_cast<FCCell*>(cells.GetItemAt(1))->_measure = 1; },
         "2/5 2/7 "},
        {"every cell removed",
         {{2, 5}, {2, 2}, {2, 7}},
         5,
         [](FCCells& cells, FCCell*) {
             // Each item is deleted before its slot is removed. Once the collection is empty, the
             // walk stops after the cell it was visiting, so only 2/5 is traced.
             while (cells.GetCount() > 0) {
                 delete cells.GetItemAt(0);
                 cells.DeleteItemAt(0);
             }
         },
         "2/5 "},
    };
    for (const Case& c : cases) {
        // A fresh collection for each case, so no case inherits another's cells or indexing.
        FCCells cells;
        AddCells(cells, c.cells);
        // An earlier walk has indexed the collection as it stood before the changes.
        FCIteratorHandler quiet;
        cells.ForEachAtMeasure(1, &quiet);
        ChangingTracer tracer(cells, c.atStaff, c.change);
        const int calls = cells.ForEachAtMeasure(2, &tracer);
        EXPECT_EQ(tracer.trace, c.trace) << c.name;
        // Each traced cell ends with one space, so the count of spaces is the number of handler
        // calls; the walk's return must equal it because the tracer never stops it.
        EXPECT_EQ(calls, std::count(tracer.trace.begin(), tracer.trace.end(), ' ')) << c.name;
    }
}

TEST_F(RegionTest, WalksSeeChangesMadeBetweenThemAndPassOverWhatIsNoCell) {
    FCCells cells;
    AddCells(cells, {{1, 5}, {2, 5}, {1, 2}});
    // A null item and a region are placed among the cells; walks must pass over both without
    // handing them to the handler.
    cells.Add(nullptr);
    cells.Add(new FCMusicRegion());  // no cell: never handed to the handler
    AddCells(cells, {{2, 2}});
    CellTracer first;
    // Staff 5 cells come in collection order: 1/5 before 2/5.
    EXPECT_EQ(cells.ForEachAtStaff(5, &first), 2);
    EXPECT_EQ(first.trace, "1/5 2/5 ");

    AddCells(cells, {{3, 5}});
    RemoveCell(cells, 1, 5);
    // After these steps the collection is 2/5, 1/5 (formerly 1/2), null, region, 2/2, 3/5. That is
    // why the next staff 5 walk yields 2/5 1/5 3/5.
    static_cast<FCCell*>(cells.GetItemAt(PositionOf(cells, 1, 2)))->_staff = 5;
    CellTracer second;
    EXPECT_EQ(cells.ForEachAtStaff(5, &second), 3);
    EXPECT_EQ(second.trace, "2/5 1/5 3/5 ");
    CellTracer measure;
    EXPECT_EQ(cells.ForEachAtMeasure(2, &measure), 2);
    EXPECT_EQ(measure.trace, "2/5 2/2 ");

    ByStaff byStaff;
    // The sort puts 2/2 ahead of 2/5, and the next measure walk follows the new order.
    cells.Sort(&byStaff);
    CellTracer sorted;
    EXPECT_EQ(cells.ForEachAtMeasure(2, &sorted), 2);
    EXPECT_EQ(sorted.trace, "2/2 2/5 ");
}

TEST_F(RegionTest, PartialWhenEitherEndIsInsideAMeasure) {
    struct Case {
        int32_t start, end;
        bool partial;
    };
    // Only 0 to 0x7FFFFFFF counts as whole measures. Any other start or end, including a start of
    // -1, makes the region partial.
    for (Case c : {Case{0, 0x7FFFFFFF, false}, Case{1, 0x7FFFFFFF, true}, Case{0, 0x7FFFFFFE, true},
                   Case{-1, 0, true}}) {
        FCMusicRegion region = Region(1, 1, 1, 1, c.start, c.end);
        EXPECT_EQ(region.IsPartial(), c.partial) << c.start << " " << c.end;
    }
}

TEST_F(RegionTest, PositionsWithinIncludeBothBounds) {
    struct Case {
        int32_t measure, staff, position;
        bool within;
    };
    FCMusicRegion region = Region(2, 4, 1, 3, 100, 500);  // staves 5 to 7 by number
    // Positions bind only in the first and last measures, and both bounds are inclusive. In middle
    // measure 3, even INT_MIN and INT_MAX are inside. Staff 6 has no slot in this score, yet it is
    // inside because 5 <= 6 <= 7. Staff 2 is outside even though it is shown in slot 2.
    for (Case c :
         {Case{2, 5, 100, true}, Case{2, 5, 99, false}, Case{4, 7, 500, true}, Case{4, 7, 501, false},
          Case{3, 6, INT_MIN, true}, Case{3, 6, INT_MAX, true}, Case{1, 5, 200, false},
          Case{5, 5, 200, false}, Case{3, 2, 200, false}, Case{3, 8, 200, false}}) {
        FCCell cell(c.measure, c.staff);
        EXPECT_EQ(region.IsCellPosWithin(&cell, c.position), c.within)
            << c.measure << "/" << c.staff << " @" << c.position;
    }
    // In a one-measure region, the start and end positions both apply to that same measure.
    FCMusicRegion single = Region(6, 6, 1, 1, 100, 500);
    FCCell cell(6, 5);
    EXPECT_FALSE(single.IsCellPosWithin(&cell, 99));
    EXPECT_TRUE(single.IsCellPosWithin(&cell, 300));
    EXPECT_FALSE(single.IsCellPosWithin(&cell, 501));
    // A null cell is never within.
    EXPECT_FALSE(single.IsCellPosWithin(nullptr, 300));
}

TEST_F(RegionTest, StavesAreIncludedByNumberNotBySlot) {
    FCMusicRegion region = Region(1, 1, 1, 3);  // slot 1 shows staff 5, slot 3 staff 7
    // Staff 6 exists in no slot but falls between staves 5 and 7 by number.
    EXPECT_TRUE(region.IsStaffIncluded(6));
    EXPECT_FALSE(region.IsStaffIncluded(8));
    // Clearing lets the count below cover the single IsStaffIncluded call that follows.
    host.ClearCalls();
    EXPECT_FALSE(region.IsStaffIncluded(2));  // shown in slot 2, but numbered below 5
    // The call for staff 2 makes exactly one slot lookup.
    EXPECT_EQ(host.CallCount("FX_SlotToInst"), 1);
    EXPECT_TRUE(region.IsMeasureIncluded(1));
    FCMusicRegion wide = Region(3, 8, 1, 1);
    EXPECT_TRUE(wide.IsMeasureIncluded(3));
    EXPECT_TRUE(wide.IsMeasureIncluded(8));
    EXPECT_FALSE(wide.IsMeasureIncluded(2));
    EXPECT_FALSE(wide.IsMeasureIncluded(9));
}

TEST_F(RegionTest, HostRegionIsCopiedWithTheCurrentDocument) {
    // The document ID is set before construction so the region can record it.
    document.documentID = 9;
    EREGION host_region{};
    host_region.startSlotContext = 1;
    host_region.startSlot = 2;
    host_region.startMeasure = 3;
    host_region.startPos = 4;
    host_region.endSlotContext = 5;
    host_region.endSlot = 6;
    host_region.endMeasure = 7;
    host_region.endPos = 8;
    memset(host_region.reserved, 0xEE, sizeof host_region.reserved);
    FCMusicRegion region(&host_region);
    EXPECT_EQ(region._startSlotContext, 1);
    EXPECT_EQ(region._startSlot, 2);
    EXPECT_EQ(region._startMeasure, 3);
    EXPECT_EQ(region._startPos, 4);
    EXPECT_EQ(region._endSlotContext, 5);
    EXPECT_EQ(region._endSlot, 6);
    EXPECT_EQ(region._endMeasure, 7);
    EXPECT_EQ(region._endPos, 8);
    EXPECT_EQ(region._documentID, 9);
    EXPECT_TRUE(region.IsCurrentDocument());
    // The region keeps the ID it was built with, so once the current document's ID changes it no
    // longer matches.
    document.documentID = 10;
    EXPECT_FALSE(region.IsCurrentDocument());
}

TEST_F(RegionTest, NoHostRegionIsTheEmptyRegion) {
    FCMusicRegion region(nullptr);
    EXPECT_TRUE(region.IsEmpty());
    EXPECT_EQ(region._startSlot, 0);
    EXPECT_EQ(region._endPos, 0);
    // A null host region leaves every field zero without asking the host anything.
    EXPECT_TRUE(host.Calls().empty());
}

TEST_F(RegionTest, FullDocumentIsTheHostsSecondRegion) {
    // A non-full selection shows that SetFullDocument does not take the current selection: the
    // result still spans measures 1 to 12 and slots 1 to 3.
    document.selection.startMeasure = 4;
    document.selection.endMeasure = 5;
    document.selection.startSlot = 2;
    FCMusicRegion region;
    region.SetFullDocument();
    EXPECT_EQ(region._startMeasure, 1);
    EXPECT_EQ(region._endMeasure, 12);
    EXPECT_EQ(region._startSlot, 1);
    EXPECT_EQ(region._endSlot, 3);
    EXPECT_FALSE(region.IsPartial());
    EXPECT_EQ(region._documentID, document.documentID);
    // The first FX_GetCurERegions call passes the framework version as its fourth argument.
    EXPECT_EQ(host.CallsTo("FX_GetCurERegions").at(0).args[3], FINALE_FRAMEWORK_VERSION);
}

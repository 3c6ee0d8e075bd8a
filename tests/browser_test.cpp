// Browsers: record walks with their pre- and post-processing, and region walks.
#include <climits>
#include <cstring>
#include <string>

#include "finaleframework/finaleframework.h"
#include "host/hostfunctions.h"
#include "tests/support.h"

namespace {

// Records under this tag are the ones FCBrowserMeasures walks and counts.
constexpr uint32_t kMeasureTag = 0x534F4D53;

Bytes MeasureRecord(uint8_t mark) {
    // 26 zero bytes, the size LoadAnElement reports as loaded, with the item's mark at byte 2.
    Bytes bytes(26, 0);
    bytes[2] = mark;
    return bytes;
}

// Records every callback of a walk; Iterate and Match answer from their settings.
class Tracer : public FCIteratorHandler {
public:
    bool Iterate(__FCBase* element) override {
        trace += "it" + Item(element) + " ";
        // Counts down: with goOn 2 the first call answers true and the second false, ending the
        // walk.
        return --goOn > 0;
    }
    bool Match(__FCBase* element) override {
        trace += "match" + Item(element) + " ";
        // Matches on the item number; the default -1 is no item number the tests add.
        return static_cast<__FCNoInciOther*>(element)->GetItemNo() == sought;
    }
    bool PreProcess() override {
        trace += "pre ";
        return acceptPre;
    }
    bool PreProcessIfExist() override {
        trace += "preExist ";
        return acceptPreExist;
    }
    void PostProcess() override { trace += "post "; }
    void PostProcessIfExist() override { trace += "postExist "; }

    static std::string Item(__FCBase* element) {
        return std::to_string(static_cast<__FCNoInciOther*>(element)->GetItemNo());
    }

    std::string trace;
    int goOn = 1000;
    int sought = -1;
    bool acceptPre = true;
    bool acceptPreExist = true;
};

// A region browser whose cells hold no records: it traces the cells it is given.
class CellBrowser : public __FCBrowserRegionBase {
public:
    bool RegionIterateCellHandler(FCCell* cell, FCIteratorHandler*, FCMusicRegion*) override {
        trace += std::to_string(cell->_measure) + "/" + std::to_string(cell->_staff) + " ";
        return --goOn > 0;
    }
    __FCBase* FindFirst(FCIteratorHandler*) override { return nullptr; }
    std::string trace;
    int goOn = 1000;
};

class BrowserTest : public HostTest {
protected:
    void AddMeasures(std::initializer_list<uint16_t> items) {
        // Each item gets a record under its own key, marked with the item number.
        for (uint16_t item : items)
            document.SetRecord(kMeasureTag, OtherKey(item), MeasureRecord(uint8_t(item)));
    }
    FCBrowserMeasures measures;
    Tracer tracer;
};

// A host whose walk never ends: every record has a next one.
// A host whose next record is always another one: round and round items 1 and 2.
int16_t FXAPI CirclingNextEData(uint32_t, RecordKey* key, void*, uint32_t, uint32_t) {
    // Flips the key's first field: 1 becomes 2 and any other value becomes 1.
    WriteKeyField<uint16_t>(*key, 0, ReadKeyField<uint16_t>(*key, 0) == 1 ? 2 : 1);
    return 1;
}
void* CirclingHost(const char* name) {
    // Only FX_NextEData is replaced; other names go straight to the table, bypassing the simulated
    // host's lookup log and removals.
    if (strcmp(name, "FX_NextEData") == 0) return reinterpret_cast<void*>(&CirclingNextEData);
    return HostFunctionAddress(name);
}

}  // namespace

TEST_F(BrowserTest, RefusedPreProcessEndsTheWalkBeforeAnyHostCall) {
    AddMeasures({1, 2});
    tracer.acceptPre = false;
    // A refused PreProcess ends both walks at once: no post-processing and no host call.
    EXPECT_EQ(measures.ForEach(&tracer), 0);
    EXPECT_EQ(measures.FindFirst(&tracer), nullptr);
    EXPECT_EQ(tracer.trace, "pre pre ");
    EXPECT_TRUE(host.Calls().empty());
}

TEST_F(BrowserTest, WalkWithoutRecordsOnlyPreAndPostProcesses) {
    // With no records the IfExist steps are skipped, but PreProcess and PostProcess still run;
    // FindFirst behaves alike.
    EXPECT_EQ(measures.ForEach(&tracer), 0);
    EXPECT_EQ(tracer.trace, "pre post ");
    Tracer finder;
    EXPECT_EQ(measures.FindFirst(&finder), nullptr);
    EXPECT_EQ(finder.trace, "pre post ");
}

TEST_F(BrowserTest, WalkVisitsEveryRecordFromItemOne) {
    AddMeasures({0, 1, 2, 4});
    // Item 0 exists but the walk starts at item 1 and steps over the gap at 3, so three records
    // are visited and counted.
    EXPECT_EQ(measures.ForEach(&tracer), 3);
    EXPECT_EQ(tracer.trace, "pre preExist it1 it2 it4 postExist post ");
}

TEST_F(BrowserTest, IterateFalseStopsTheWalkWithoutLoadingFurther) {
    AddMeasures({1, 2, 3});
    tracer.goOn = 2;
    // The count is of records whose Iterate answered true: two are visited, only item 1 counts.
    // Items 1 and 2 are loaded and the key is stepped once, never past the refusal.
    EXPECT_EQ(measures.ForEach(&tracer), 1);
    EXPECT_EQ(tracer.trace, "pre preExist it1 it2 postExist post ");
    EXPECT_EQ(host.CallCount("FX_LoadEData"), 2);
    EXPECT_EQ(host.CallCount("FX_NextEData"), 1);
}

TEST_F(BrowserTest, RefusedPreProcessIfExistSkipsTheRecordsButNotPostProcess) {
    AddMeasures({1, 2});
    tracer.acceptPreExist = false;
    // A refused PreProcessIfExist skips the records and PostProcessIfExist, yet PostProcess runs.
    EXPECT_EQ(measures.ForEach(&tracer), 0);
    EXPECT_EQ(tracer.trace, "pre preExist post ");
}

TEST_F(BrowserTest, FindFirstHandsTheMatchToTheCaller) {
    AddMeasures({1, 2, 3});
    tracer.sought = 1;
    // The match goes to the caller, who deletes it; a found match is followed by
    // PostProcessIfExist but not PostProcess.
    __FCBase* found = measures.FindFirst(&tracer);
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->ClassName(), "FCMeasure");
    EXPECT_EQ(static_cast<FCMeasure*>(found)->GetItemNo(), 1);
    EXPECT_EQ(tracer.trace, "pre preExist match1 postExist ");
    delete found;

    Tracer later;
    later.sought = 3;
    found = measures.FindFirst(&later);
    EXPECT_EQ(later.trace, "pre preExist match1 match2 match3 postExist ");
    delete found;
}

TEST_F(BrowserTest, FindFirstWithoutAMatchSkipsPostProcessIfExist) {
    AddMeasures({1, 2});
    // With no match every record is tried, then PostProcess runs but PostProcessIfExist does not.
    EXPECT_EQ(measures.FindFirst(&tracer), nullptr);
    EXPECT_EQ(tracer.trace, "pre preExist match1 match2 post ");
}

TEST_F(BrowserTest, CountStartsAtItemZero) {
    AddMeasures({0, 1, 2, 3, 4});
    // Counting starts at item 0: records 0 to 4 count 5, and without item 0 the count is 0 though
    // items 1 to 4 remain.
    EXPECT_EQ(measures.GetCount(), 5);
    document.EraseRecord(kMeasureTag, OtherKey(0));
    EXPECT_EQ(measures.GetCount(), 0);
}

TEST_F(BrowserTest, LoadAnElementGivesALoadedObjectOrNone) {
    AddMeasures({3});
    __FCNoInciOther* element = measures.LoadAnElement(3);
    ASSERT_NE(element, nullptr);
    // The element holds the record's 26 bytes and belongs to the caller; an item without a record
    // gives null.
    EXPECT_EQ(element->GetLoadedSize(), 26);
    delete element;
    EXPECT_EQ(measures.LoadAnElement(4), nullptr);
}

TEST_F(BrowserTest, ToEndFromWalksFromAnItemWithoutPreOrPostProcessing) {
    AddMeasures({1, 2, 5, 6});
    // From item 2 the walk visits 2, 5 and 6 with no pre- or post-processing, counting as ForEach
    // does.
    EXPECT_EQ(measures.ToEndFrom(2, &tracer), 3);
    EXPECT_EQ(tracer.trace, "it2 it5 it6 ");
    Tracer stopping;
    stopping.goOn = 2;
    EXPECT_EQ(measures.ToEndFrom(1, &stopping), 1);
    EXPECT_EQ(stopping.trace, "it1 it2 ");
    Tracer missing;
    // A start item with no record visits nothing, though items 5 and 6 lie beyond it.
    EXPECT_EQ(measures.ToEndFrom(3, &missing), 0);
    EXPECT_EQ(missing.trace, "");
}

TEST_F(BrowserTest, WalkEndsWhenTheHostWalksInCircles) {
    // Registering this resolver under the module name replaces the simulated host's own, so
    // FX_NextEData binds to CirclingNextEData.
    PlatformRegisterModule("FINALE.EXE", CirclingHost);
    AddMeasures({1, 2});
    tracer.goOn = INT_MAX;
    // With Iterate never refusing, the walk between items 1 and 2 stops after FC_MAX_RECORD_WALK
    // records.
    EXPECT_EQ(measures.ForEach(&tracer), FC_MAX_RECORD_WALK);
    // Counting still needs item 0 first; once it exists the circling count is capped at
    // FC_MAX_RECORD_WALK too.
    EXPECT_EQ(measures.GetCount(), 0);
    AddMeasures({0});
    EXPECT_EQ(measures.GetCount(), FC_MAX_RECORD_WALK);
}

TEST_F(BrowserTest, RegionWalkTakesStavesAsANumericRange) {
    document.AddStaff("Violin", 4);
    document.AddStaff("Viola", 9);  // slot 2, outside the range of slots 1 to 3 by number
    document.AddStaff("Cello", 3);
    document.AddStaff("Bass", 1);
    FCMusicRegion region;
    region._startMeasure = 1;
    region._endMeasure = 2;
    region._startSlot = 3;  // staff 3
    region._endSlot = 1;    // staff 4
    CellBrowser browser;
    // Cells go measure by measure, staves 3 then 4 in each; staff 9 (slot 2) and staff 1 (slot 4)
    // fall outside the range.
    EXPECT_EQ(browser.ForEachInRegion(&tracer, &region), 4);
    EXPECT_EQ(browser.trace, "1/3 1/4 2/3 2/4 ");
    EXPECT_EQ(tracer.trace, "");                              // the handler is the cell visitor's business
    EXPECT_EQ(host.CallCount("FX_SlotToInst"), 2 * (1 + 3));  // the bottom staff before every cell

    CellBrowser stopping;
    stopping.goOn = 2;
    // As in record walks, the refusing cell is not counted: two cells visited, 1 returned.
    EXPECT_EQ(stopping.ForEachInRegion(&tracer, &region), 1);
    EXPECT_EQ(stopping.trace, "1/3 1/4 ");
}

TEST_F(BrowserTest, RegionWalkOverEmptyRangesVisitsNothing) {
    document.AddStaff("Violin", 4);
    document.AddStaff("Cello", 3);
    FCMusicRegion region;
    region._startMeasure = 1;
    region._endMeasure = 1;
    region._startSlot = 1;  // staff 4
    region._endSlot = 2;    // staff 3
    CellBrowser browser;
    // Slot 1 gives staff 4 and slot 2 staff 3: a start staff above the end leaves the range empty.
    EXPECT_EQ(browser.ForEachInRegion(&tracer, &region), 0);
    region._startSlot = 2;
    // Now staves 3 to 3, but measures 2 to 1 are empty; a null region visits nothing either.
    region._startMeasure = 2;
    EXPECT_EQ(browser.ForEachInRegion(&tracer, &region), 0);
    EXPECT_EQ(browser.ForEachInRegion(&tracer, nullptr), 0);
    EXPECT_EQ(browser.trace, "");
}

TEST_F(BrowserTest, RegionForEachWalksTheWholeDocument) {
    document.AddStaff("Violin");
    document.AddStaff("Cello");
    document.SetMeasureCount(2);
    CellBrowser browser;
    // ForEach takes the whole document as its region from one FX_GetCurERegions call: two measures
    // by two staves, four cells.
    EXPECT_EQ(browser.ForEach(&tracer), 4);
    EXPECT_EQ(browser.trace, "1/1 1/2 2/1 2/2 ");
    EXPECT_EQ(host.CallCount("FX_GetCurERegions"), 1);
}

TEST(ClassNames, EachClassAnswersItsNearestNamedAncestor) {
    struct NoInci : __FCInciOther {
        using __FCInciOther::__FCInciOther;
        uint32_t Tag() override { return 1; }
        uint32_t DataSize() override { return 0; }
        void* Allocate() override { return nullptr; }
        __FCBaseData* CreateObject(uint32_t) override { return nullptr; }
    };
    struct Cell : __FCCellDetail {
        using __FCCellDetail::__FCCellDetail;
        uint32_t Tag() override { return 1; }
        uint32_t DataSize() override { return 0; }
        void* Allocate() override { return nullptr; }
        __FCBaseData* CreateObject(uint32_t) override { return nullptr; }
    };
    struct Handler : FCIteratorHandler {};
    struct Named {
        __FCBase* object;
        const char* name;
    };
    // Classes without a name of their own answer the nearest named ancestor: FCString and
    // FCFontInfo give __FCBase, NoInci __FCOther, Cell __FCBaseData, and CellBrowser
    // __FCBrowserBase, passing over __FCBrowserRegionBase.
    const Named cases[] = {{new __FCBase, "__FCBase"},
                           {new FCString, "__FCBase"},
                           {new FCFontInfo, "__FCBase"},
                           {new NoInci(0), "__FCOther"},
                           {new Cell(0), "__FCBaseData"},
                           {new FCRawText(0), "FCRawText"},
                           {new FCTextBlock(0), "FCTextBlock"},
                           {new FCMeasure(0), "FCMeasure"},
                           {new Handler, "FCIteratorHandler"},
                           {new __FCCollection, "__FCCollection"},
                           {new FCStrings, "FCStrings"},
                           {new FCCells, "FCCells"},
                           {new FCCell(1, 2), "FCCell"},
                           {new FCMusicRegion, "FCMusicRegion"},
                           {new FCBrowserMeasures, "FCBrowserMeasures"},
                           {new CellBrowser, "__FCBrowserBase"}};
    for (const Named& c : cases) {
        EXPECT_STREQ(c.object->ClassName(), c.name);
        delete c.object;
    }
}

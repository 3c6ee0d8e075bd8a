#include "finaleframework/collections/fcregion.h"

#include "finalepdk/finalepdk.h"

namespace {

// The staff number the host shows in a slot (taken as signed 16-bit).
int16_t StaffOfSlot(int16_t slot, uint16_t context) {
    return FX_SlotToInst(slot, context, FINALE_FRAMEWORK_VERSION);
}

int16_t CurrentDocument() { return FX_GetCurrentEnigmaDocument(FINALE_FRAMEWORK_VERSION); }

// Copies the eight fields of a host region (bytes 0-19) and notes the current document.
void CopyRegion(FCMusicRegion& target, const EREGION& source) {
    target._startSlotContext = source.startSlotContext;
    target._startSlot = source.startSlot;
    target._startMeasure = source.startMeasure;
    target._startPos = source.startPos;
    target._endSlotContext = source.endSlotContext;
    target._endSlot = source.endSlot;
    target._endMeasure = source.endMeasure;
    target._endPos = source.endPos;
    target._documentID = CurrentDocument();
}

}  // namespace

FCMusicRegion::FCMusicRegion(EREGION* region) {
    if (region) SetEnigmaRegion(region);
}

void FCMusicRegion::SetEnigmaRegion(EREGION* region) {
    if (!region) return;
    EREGION copy{};
    memcpy(&copy, region, 20);
    CopyRegion(*this, copy);
}

void FCMusicRegion::SetFullDocument() {
    // The host fills the current selection into the first region and the extent of the
    // whole document into the second.
    uint8_t count[4] = {};
    EREGION selection{};
    EREGION document{};
    FX_GetCurERegions(count, &selection, &document, FINALE_FRAMEWORK_VERSION);
    CopyRegion(*this, document);
}

bool FCMusicRegion::IsMeasureIncluded(int16_t measure) {
    return _startMeasure <= measure && measure <= _endMeasure;
}

bool FCMusicRegion::IsStaffIncluded(int16_t staff) {
    if (staff < StaffOfSlot(_startSlot, _startSlotContext)) return false;
    return staff <= StaffOfSlot(_endSlot, _endSlotContext);
}

bool FCMusicRegion::IsCellPosWithin(FCCell* cell, int32_t position) {
    if (!cell) return false;
    const auto measure = static_cast<int16_t>(cell->_measure);
    if (!IsMeasureIncluded(measure) || !IsStaffIncluded(static_cast<int16_t>(cell->_staff))) return false;
    if (measure == _startMeasure && _startPos > position) return false;
    if (measure == _endMeasure && _endPos < position) return false;
    return true;
}

bool FCMusicRegion::IsPartial() { return _startPos != 0 || _endPos != 0x7FFFFFFF; }

bool FCMusicRegion::IsCurrentDocument() { return _documentID == CurrentDocument(); }

namespace {

// The measures and slots of a region that lie in the document, as the host reports the
// whole document's extent: a selection handed over by the host may reach far beyond it.
struct CellRange {
    int32_t firstMeasure, lastMeasure, firstSlot, lastSlot;
    int64_t Count() const {
        if (lastMeasure < firstMeasure || lastSlot < firstSlot) return 0;
        return int64_t{lastMeasure - firstMeasure + 1} * (lastSlot - firstSlot + 1);
    }
};

CellRange RangeInDocument(const FCMusicRegion& region) {
    FCMusicRegion document;
    document.SetFullDocument();
    return {std::max<int32_t>(region._startMeasure, document._startMeasure),
            std::min<int32_t>(region._endMeasure, document._endMeasure),
            std::max<int32_t>(region._startSlot, document._startSlot),
            std::min<int32_t>(region._endSlot, document._endSlot)};
}

}  // namespace

int64_t FCMusicRegion::CalcCellCountInDocument() const { return RangeInDocument(*this).Count(); }

void FCCells::ApplyRegion(FCMusicRegion* region) {
    _Clear();
    if (!region) return;
    const CellRange range = RangeInDocument(*region);
    const int64_t count = range.Count();
    // A document the host reports as larger than any score gives no cells at all rather
    // than a scan that cannot end, and so does a reservation the memory cannot hold.
    if (count == 0 || count > FC_MAX_REGION_CELLS || !_RequireElement(static_cast<int>(count))) return;
    // Every slot is turned into its staff with the start slot's context.
    for (int32_t measure = range.firstMeasure; measure <= range.lastMeasure; ++measure)
        for (int32_t slot = range.firstSlot; slot <= range.lastSlot; ++slot) {
            const int16_t staff = StaffOfSlot(static_cast<int16_t>(slot), region->_startSlotContext);
            Add(new FCCell(measure, staff));
        }
}

namespace {

// The collection walk over the cells whose field holds key: null slots, other elements
// and other cells are passed over without a call; the bound is re-read after each call
// that goes on. The index names the next candidate position at or after the walk's
// position, so a walk costs the cells it calls, not the whole collection; it is asked
// again after every call, since the handler may have changed the collection.
int WalkCells(const FCCells& cells, FCCellIndex& index, int key, FCIteratorHandler* handler) {
    if (!handler) return 0;
    const FCCellIndex::Field field = index.GetField();
    int count = 0;
    for (int i = 0, n = cells.GetCount(); i < n;) {
        const std::vector<int32_t>* positions = index.PositionsOf(cells, key);
        if (!positions) break;
        const auto next = std::lower_bound(positions->begin(), positions->end(), i);
        if (next == positions->end() || *next >= n) break;
        i = *next + 1;
        auto* cell = static_cast<FCCell*>(cells.GetItemAt(*next));
        // A cell moved to another measure or staff since it was indexed is not one of them.
        if (cell->*field != key) continue;
        if (!handler->Iterate(cell)) break;
        ++count;
        n = cells.GetCount();
    }
    return count;
}

}  // namespace

int FCCells::ForEachAtMeasure(int measure, FCIteratorHandler* handler) {
    return WalkCells(*this, _measureIndex, measure, handler);
}

int FCCells::ForEachAtStaff(int staff, FCIteratorHandler* handler) {
    return WalkCells(*this, _staffIndex, staff, handler);
}

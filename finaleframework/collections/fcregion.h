// A rectangle of the score (a run of measures on a run of staves), and its cells.
#pragma once

#include "finaleframework/collections/fccellindex.h"
#include "finaleframework/collections/fccollection.h"
#include "finaleframework/core/fcrecycle.h"

class FCMusicRegion : public __FCBase {
public:
    // A copy of the host's region; all zero (no selection) without one.
    explicit FCMusicRegion(EREGION* region = nullptr);
    const char* ClassName() override { return "FCMusicRegion"; }

    void SetEnigmaRegion(EREGION* region);
    // The whole current document, as the host reports it.
    void SetFullDocument();
    bool IsMeasureIncluded(int16_t measure);
    // Whether the staff number lies between the numbers of the top and bottom staves.
    bool IsStaffIncluded(int16_t staff);
    // Whether a position in the cell's measure lies inside the region (bounds included).
    bool IsCellPosWithin(class FCCell* cell, int32_t position);
    // Whether the region starts or ends part-way into a measure.
    bool IsPartial();
    bool IsCurrentDocument();
    // No selection: start and end measure both 0.
    bool IsEmpty() const { return _startMeasure == 0 && _endMeasure == 0; }
    // The number of cells of the region that lie in the document, as the host reports its
    // extent (what FCCells::ApplyRegion expands the region into, before its ceiling).
    int64_t CalcCellCountInDocument() const;

    uint16_t _startSlotContext = 0;
    int16_t _startSlot = 0;
    int16_t _startMeasure = 0;
    int32_t _startPos = 0;
    uint16_t _endSlotContext = 0;
    int16_t _endSlot = 0;
    int16_t _endMeasure = 0;
    int32_t _endPos = 0;
    int16_t _documentID = 0;
};

// One measure on one staff.
class FCCell : public __FCBase {
public:
    FCCell(int32_t measure, int32_t staff) : _measure(measure), _staff(staff) {}
    const char* ClassName() override { return "FCCell"; }
    FC_RECYCLED_ALLOCATION(FCCell)

    int32_t _measure;
    int32_t _staff;  // the staff number, not its slot
};

// The most cells a region expands into: 32767 measures of 32 staves, far beyond any score.
constexpr int64_t FC_MAX_REGION_CELLS = 0x100000;

class FCCells : public __FCCollection {
public:
    const char* ClassName() override { return "FCCells"; }
    // Replaces the contents with the cells of the region that lie in the document (as
    // the host reports its extent), measure by measure, top slot first; none for a
    // region of more than FC_MAX_REGION_CELLS cells there.
    void ApplyRegion(FCMusicRegion* region);
    // Walks the cells of one measure (or staff); the number of true answers.
    int ForEachAtMeasure(int measure, FCIteratorHandler* handler);
    int ForEachAtStaff(int staff, FCIteratorHandler* handler);

private:
    // Where each measure's and each staff's cells lie; kept up to date by the walks.
    FCCellIndex _measureIndex{&FCCell::_measure};
    FCCellIndex _staffIndex{&FCCell::_staff};
};

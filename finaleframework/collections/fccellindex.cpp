#include "finaleframework/collections/fccellindex.h"

#include <typeinfo>

#include "finaleframework/collections/fcregion.h"

const std::vector<int32_t>* FCCellIndex::PositionsOf(const __FCCollection& cells, int32_t key) {
    // Cells appended since the last look are added to the index; any other change to the
    // collection (a removal, a sort, a reload) moves positions and the index starts again.
    if (!_built || _reshapes != cells.GetReshapeCount() || _indexedCount > cells.GetCount())
        _Rebuild(cells);
    else if (_indexedCount < cells.GetCount())
        _IndexFrom(cells, _indexedCount);
    const auto found = _positions.find(key);
    return found == _positions.end() ? nullptr : &found->second;
}

void FCCellIndex::_Rebuild(const __FCCollection& cells) {
    _positions.clear();
    _built = true;
    _reshapes = cells.GetReshapeCount();
    _IndexFrom(cells, 0);
}

void FCCellIndex::_IndexFrom(const __FCCollection& cells, int32_t position) {
    // Anything that is not a cell is never walked; its type is checked once, here. Nearly
    // every element is a plain cell, which its exact type tells without a search of the
    // class tree.
    for (const int32_t count = cells.GetCount(); position < count; ++position) {
        __FCBase* element = cells.GetItemAt(position);
        if (!element) continue;
        auto* cell = typeid(*element) == typeid(FCCell) ? static_cast<FCCell*>(element)
                                                        : dynamic_cast<FCCell*>(element);
        if (cell) _positions[cell->*_field].push_back(position);
    }
    _indexedCount = position;
}

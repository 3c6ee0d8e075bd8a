// Where the cells of each measure (or staff) lie in a cell collection, so that a walk over
// one measure of a long score reaches its cells without looking at every cell of the score.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

class __FCCollection;
class FCCell;

class FCCellIndex {
public:
    // The field of a cell the index groups by.
    using Field = int32_t FCCell::*;
    explicit FCCellIndex(Field field) : _field(field) {}
    Field GetField() const { return _field; }

    // Positions, ascending, of the cells whose field held key when they were indexed;
    // null when none. Brings the index up to date with the collection first; the answer
    // is good until the collection next changes.
    const std::vector<int32_t>* PositionsOf(const __FCCollection& cells, int32_t key);

private:
    void _Rebuild(const __FCCollection& cells);
    void _IndexFrom(const __FCCollection& cells, int32_t position);

    Field _field;
    std::unordered_map<int32_t, std::vector<int32_t>> _positions;
    bool _built = false;
    uint32_t _reshapes = 0;     // the collection's count of reshaping changes when built
    int32_t _indexedCount = 0;  // positions below this are indexed
};

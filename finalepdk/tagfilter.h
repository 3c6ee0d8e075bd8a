// A quick test of whether a record tag may be one of a table's: nearly every record the
// plug-in loads is of a tag that no table of special cases lists, and one look-up in a
// word of bits turns it away instead of a walk through the table on every load.
#pragma once

#include <cstdint>

class TagFilter {
public:
    // The filter of the tags tagOf finds in the rows of a table.
    template <class Table, class TagOf>
    consteval TagFilter(const Table& table, TagOf tagOf) {
        for (const auto& row : table) _bits |= Bit(tagOf(row));
    }
    // False: the tag is none of the table's. True: it may be; the table has the answer.
    constexpr bool MayHold(uint32_t tag) const { return (_bits & Bit(tag)) != 0; }

private:
    // One of 64 bits, from the top bits of the tag scrambled by a multiplication.
    static constexpr uint64_t Bit(uint32_t tag) { return uint64_t{1} << ((tag * 0x9E3779B1u) >> 26); }

    uint64_t _bits = 0;
};

/*
 * Records where each part's measures begin in the score's text and which part each staff belongs
 * to, so a position can be looked up by measure and staff. AddPart is called once per part in
 * staff order; FindLines then turns every stored offset into a line number in one sweep, and
 * ForgetOffsets resets every position, line included, to its default.
 */
#include "host/musicxml/score_positions.h"

#include <algorithm>
#include <cstring>
#include <numeric>

std::vector<int32_t> LinesOfOffsets(std::string_view text, const std::vector<int64_t>& offsets) {
    std::vector<int32_t> lines(offsets.size(), 0);
    std::vector<size_t> order(offsets.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // The stable sort lets one forward sweep serve every offset, however they were given.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return offsets[a] < offsets[b]; });
    // One sweep: newlines are counted from one asked offset to the next.
    size_t at = 0;
    int32_t line = 1;
    for (size_t index : order) {
        const int64_t offset = offsets[index];
        if (offset < 0 || static_cast<uint64_t>(offset) >= text.size()) continue;
        const size_t target = static_cast<size_t>(offset);
        while (at < target) {
            const void* found = memchr(text.data() + at, '\n', target - at);
            if (!found) {
                at = target;
                break;
            }
            at = static_cast<size_t>(static_cast<const char*>(found) - text.data()) + 1;
            ++line;
        }
        lines[index] = line;
    }
    return lines;
}

TextPosition ScorePositions::Of(int measure, int staff) const {
    if (staff < 1 || staff > static_cast<int>(_partOfStaff.size()) || measure < 1) return {};
    // Staves are 1-based.
    const std::vector<TextPosition>& measures = _parts[_partOfStaff[staff - 1]];
    if (measure > static_cast<int>(measures.size())) return {};
    return measures[measure - 1];
}

void ScorePositions::AddPart(int staves, const std::vector<int64_t>& offsets) {
    _partOfStaff.insert(_partOfStaff.end(), staves, static_cast<int32_t>(_parts.size()));
    std::vector<TextPosition>& measures = _parts.emplace_back(offsets.size());
    for (size_t index = 0; index < offsets.size(); ++index) measures[index].offset = offsets[index];
}

void ScorePositions::FindLines(std::string_view text) {
    std::vector<int64_t> offsets;
    for (const auto& measures : _parts)
        for (const TextPosition& position : measures) offsets.push_back(position.offset);
    const std::vector<int32_t> lines = LinesOfOffsets(text, offsets);
    // The lines come back in the order the offsets were collected, so the same nested walk matches
    // them up.
    size_t next = 0;
    for (auto& measures : _parts)
        for (TextPosition& position : measures) position.line = lines[next++];
}

void ScorePositions::ForgetOffsets() {
    for (auto& measures : _parts) std::fill(measures.begin(), measures.end(), TextPosition{});
}

/*
 * Holds, for each part, the text offset and line where each measure's music begins, with staves
 * mapped to parts in the order AddPart records them. Offsets are stored first; FindLines fills the
 * lines afterwards in one sorted sweep of the text. Lookups return an empty TextPosition for any
 * staff, part or measure out of range.
 */
#include "host/model/score_positions.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace {

// The newlines in a span of text. A score's lines are short, so they are counted in blocks
// that the compiler turns into vector instructions rather than searched for one by one.
int64_t Newlines(const char* text, size_t size) {
    int64_t total = 0;
    while (size > 0) {
        // 255 is the most a uint8_t can count without wrapping, so each block's count is exact
        // before it is added to the 64-bit total.
        const size_t block = std::min<size_t>(size, 255);  // the most a byte can count
        uint8_t count = 0;
        for (size_t i = 0; i < block; ++i) count = static_cast<uint8_t>(count + (text[i] == '\n'));
        total += count;
        text += block;
        size -= block;
    }
    return total;
}

}  // namespace

std::vector<int32_t> LinesOfOffsets(std::string_view text, const std::vector<int64_t>& offsets) {
    std::vector<int32_t> lines(offsets.size(), 0);
    std::vector<size_t> order(offsets.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return offsets[a] < offsets[b]; });
    // One sweep: newlines are counted from one asked offset to the next.
    size_t at = 0;
    int64_t line = 1;
    for (size_t index : order) {
        const int64_t offset = offsets[index];
        if (offset < 0 || static_cast<uint64_t>(offset) >= text.size()) continue;
        const size_t target = static_cast<size_t>(offset);
        line += Newlines(text.data() + at, target - at);
        at = target;
        lines[index] = static_cast<int32_t>(std::min<int64_t>(line, INT32_MAX));
    }
    return lines;
}

TextPosition ScorePositions::Of(int measure, int staff) const {
    if (staff < 1 || staff > static_cast<int>(_partOfStaff.size()) || measure < 1) return {};
    return OfPart(_partOfStaff[staff - 1], measure);
}

TextPosition ScorePositions::OfPart(int part, int measure) const {
    if (part < 0 || part >= Parts() || measure < 1) return {};
    const std::vector<TextPosition>& measures = _parts[part];
    if (measure > static_cast<int>(measures.size())) return {};
    return measures[measure - 1];
}

int ScorePositions::Measures() const {
    size_t most = 0;
    for (const auto& measures : _parts) most = std::max(most, measures.size());
    return static_cast<int>(most);
}

void ScorePositions::AddPart(int staves, const std::vector<int64_t>& offsets) {
    // Each of the part's staves maps to the new part's index, so the order of AddPart calls fixes
    // the staff numbering.
    _partOfStaff.insert(_partOfStaff.end(), staves, static_cast<int32_t>(_parts.size()));
    std::vector<TextPosition>& measures = _parts.emplace_back(offsets.size());
    for (size_t index = 0; index < offsets.size(); ++index) measures[index].offset = offsets[index];
}

void ScorePositions::FindLines(std::string_view text) {
    std::vector<int64_t> offsets;
    for (const auto& measures : _parts)
        for (const TextPosition& position : measures) offsets.push_back(position.offset);
    // Offsets are flattened and written back in the same part-then-measure order, which keeps
    // lines[next] matched to its position.
    const std::vector<int32_t> lines = LinesOfOffsets(text, offsets);
    size_t next = 0;
    for (auto& measures : _parts)
        for (TextPosition& position : measures) position.line = lines[next++];
}

void ScorePositions::ForgetOffsets() {
    _forgotten = true;
    for (auto& measures : _parts) std::fill(measures.begin(), measures.end(), TextPosition{});
}

std::string LineAndColumn(std::string_view text, ptrdiff_t offset) {
    const size_t end = std::min(text.size(), static_cast<size_t>(std::max<ptrdiff_t>(0, offset)));
    size_t line = 1, column = 1;
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

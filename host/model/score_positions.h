// Where the music of each staff in each measure stands in the score's text, so that a
// finding can point a reader, an editor or a correction at it: the element that holds a
// part's measure (<measure> in a partwise score, the measure's <part> in a timewise one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TextPosition {
    int64_t offset = -1;  // of the element's '<' in the score text; -1 when unknown
    int32_t line = 0;     // from 1; 0 when unknown
};

// "line L, column C" (both from 1) of a byte offset into a text, counting bytes; an offset
// outside the text counts to its nearer end.
std::string LineAndColumn(std::string_view text, ptrdiff_t offset);

// The lines (from 1) of byte offsets into a text, in the order asked, found in one pass over
// the text however many offsets are asked; an offset outside the text gets line 0.
std::vector<int32_t> LinesOfOffsets(std::string_view text, const std::vector<int64_t>& offsets);

class ScorePositions {
public:
    // The element of the staff's music in the measure (both from 1); unknown for a staff or
    // measure outside the score, a measure the part lacks, or a score not read as UTF-8.
    TextPosition Of(int measure, int staff) const;
    // The parts, in score order, and the element of a part's music in the measure (part from
    // 0, measure from 1); unknown as for Of.
    int Parts() const { return static_cast<int>(_parts.size()); }
    TextPosition OfPart(int part, int measure) const;
    // The measures of the score: those of its longest part.
    int Measures() const;
    // False when the offsets were forgotten: they would not count in the file's bytes.
    bool OffsetsHold() const { return !_forgotten; }
    // The archive entry that holds the score text; "" when the file itself is the score.
    const std::string& Entry() const { return _entry; }

    void SetEntry(const std::string& entry) { _entry = entry; }
    // Adds the next part: its staff count and the offsets of its measures' elements.
    void AddPart(int staves, const std::vector<int64_t>& offsets);
    // Gives every recorded offset its line in the text the offsets point into.
    void FindLines(std::string_view text);
    // Forgets every offset (the text they point into is not the file's bytes).
    void ForgetOffsets();

private:
    std::string _entry;
    bool _forgotten = false;
    std::vector<int32_t> _partOfStaff;  // by staff - 1
    std::vector<std::vector<TextPosition>> _parts;
};

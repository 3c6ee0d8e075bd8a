// Where an import found the music it made, so that a tool can write into the score text
// at the right place: each entry with the <note> that began it and the fermatas it
// carries, the fermatas standing on barlines, and where each part's measure ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Positions within a measure count 1024 to the quarter note, as the host's entries do.
struct SourceEntry {
    int16_t measure = 0;
    int16_t staff = 0;
    int16_t layer = 0;  // from 0, in the order the staff's voices were met
    int32_t start = 0;
    int32_t end = 0;
    bool grace = false;
    bool rest = false;
    size_t noteAt = 0;     // byte offset of the '<' of the entry's first <note> in the score text
    std::string fermatas;  // one glyph per fermata the entry carries: 'U' upright, 'u' inverted
};

// Where on the measure a barline stands: a fermata there holds at that moment.
enum class BarlineAt { Start, Middle, End };

struct SourceBarlineFermata {
    int16_t measure = 0;
    int16_t firstStaff = 0;  // the staves of the part whose barline it is
    int16_t lastStaff = 0;
    BarlineAt at = BarlineAt::End;
    int32_t position = 0;  // for a barline in the middle of the measure
    char glyph = 'U';
};

// How far a part's music reaches in one measure.
struct SourceMeasure {
    int16_t measure = 0;
    int16_t firstStaff = 0;
    int16_t lastStaff = 0;
    int32_t end = 0;
};

struct MusicXmlSourceMap {
    // False when the text was converted from another encoding before it was read: the
    // offsets then count the converted text, not the file's.
    bool offsetsHold = false;
    std::vector<SourceEntry> entries;
    std::vector<SourceBarlineFermata> barlineFermatas;
    std::vector<SourceMeasure> measures;
};

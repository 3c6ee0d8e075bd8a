// The music of a score in time, as every input format's importer fills it beside the host's
// document: each entry with its onset and end, ties, rests and grace notes, which staves make
// one part and whether one player plays them, and where each entry and fermata stands in the
// score's text. The judgement of findings and --fix read this model, never a file format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Positions within a measure count 1024 to the quarter note, as the host's entries do.
constexpr int32_t kModelUnitsPerQuarter = 1024;

// A note, chord or rest of one voice on one staff.
struct ModelEntry {
    int16_t measure = 0;  // from 1
    int16_t staff = 0;    // the staff it is drawn on, from 1 in score order
    int16_t layer = 0;    // the host layer it went into, from 0
    int16_t voice = 0;    // the voice within its part, the same in every measure; 0 when unknown
    int32_t start = 0;    // within the measure
    int32_t end = 0;
    // Bit n set: a note of pitch class n sounds (C is 0, C sharp 1 ... B 11). 0 for a rest.
    uint16_t pitchClasses = 0;
    // The pitch classes of its notes tied to the next entry, and of those tied from the
    // previous one.
    uint16_t tiedForward = 0;
    uint16_t tiedBack = 0;
    bool grace = false;
    bool rest = false;
    bool invisible = false;  // not printed: an invisible rest holds a place, it shows nothing
    bool cue = false;        // cue-sized: another player's notes, printed for reference
    size_t textAt = 0;       // where the entry begins in the score's text, in the format's own terms
    // The fermata the entry carries: 'U' upright, 'u' inverted, 0 for none (of several, the first).
    char fermata = 0;
};

// Where on the measure a barline stands: a fermata there holds at that moment.
enum class BarlineAt { Start, Middle, End };

// A fermata on a barline: it holds on every staff of the part whose barline it is.
struct ModelBarlineFermata {
    int16_t measure = 0;
    int16_t firstStaff = 0;
    int16_t lastStaff = 0;
    BarlineAt at = BarlineAt::End;
    int32_t position = 0;  // for a barline in the middle of the measure
    char glyph = 'U';
};

// How far a part's music reaches in one measure.
struct ModelReach {
    int16_t measure = 0;
    int16_t firstStaff = 0;
    int16_t lastStaff = 0;
    int32_t end = 0;
};

// A part: the staves one player, or one section of players, reads from.
struct ModelPart {
    std::string name;        // as the score names the part
    std::string instrument;  // the instrument's name when the score gives one besides
    int midiProgram = 0;     // the General MIDI program, 1 to 128; 0 when not given
    bool lyrics = false;     // some note of the part carries a syllable: it is sung
    int16_t firstStaff = 0;
    int16_t lastStaff = 0;
};

struct ScoreModel {
    // False when the text was converted from another encoding before it was read: places in
    // the text then count the converted text, not the file's.
    bool offsetsHold = false;
    std::vector<ModelPart> parts;
    std::vector<ModelEntry> entries;
    std::vector<ModelBarlineFermata> barlineFermatas;
    std::vector<ModelReach> reaches;
    // Per measure from 1 (index 0 is measure 1): the number it is shown with, "" for none.
    std::vector<std::string> measureNumbers;
    // Per staff from 1 (index 0 is staff 1): its full name as the host shows it.
    std::vector<std::string> staffNames;
};

// True when one player plays all the staves of the part: a keyboard, a harp, a mallet
// instrument. A part that is sung, or whose name says it is a choir or a section, is
// played by several; so is a part of one staff, which is one unit whoever plays it.
bool PlayedByOnePlayer(const ModelPart& part);

// The pitch class (C 0 ... B 11) of a step letter ('A' to 'G', either case) and a chromatic
// alteration in semitones; -1 for a letter that is not a step.
int PitchClassOf(char step, int alter);

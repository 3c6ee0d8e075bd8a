// Where a missing fermata goes. For a staff of a measure without one, the moment is where
// the other staves hold: the onset within the measure of their notes or rests that carry a
// fermata (the most common onset when they differ, the earliest of equally common ones),
// or the end of the measure for a fermata on the barline. On the staff, the note or rest
// sounding at that moment takes a fermata of the type most of the others have: the entry
// starting at the moment, else the one sounding through it; of several voices, the first.
// A chord's first note stands for the chord. Never a grace note, a cue-sized note, an
// invisible rest, or a note of a voice that only crosses to this staff: a notation program
// draws such a fermata out of line with the others, or on another staff. And never where the
// staff already holds with the others through a note tied over the barline, nor where the
// others' fermatas stand on notes tied over from before the moment: the hold began earlier.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "host/model/holds.h"

struct FermataPlacement {
    bool placed = false;
    HoldMoment moment;
    char glyph = 'U';    // 'U' upright, 'u' inverted
    int32_t entry = -1;  // the model's entry to carry it
    std::string reason;  // why it could not be placed
};

// Places missing fermatas in one score; the clock must outlive it.
class FermataPlacer {
public:
    explicit FermataPlacer(const ScoreTime& time) : _time(time) {}

    // Places the fermata missing on `staff` in `measure`, comparing with the staves in `staves`.
    FermataPlacement Place(int16_t measure, int16_t staff, const std::set<int16_t>& staves) const;

private:
    // The entry to carry the fermata; -1 with `passed` naming what was passed over, if anything.
    int32_t SoundingAt(int measure, int staff, const HoldMoment& moment, std::string& passed) const;

    const ScoreTime& _time;
};

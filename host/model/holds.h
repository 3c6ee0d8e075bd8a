// Where the staves of a measure hold, as a staff without a fermata there is measured against
// it: the moment most of them hold at, how long they hold, and whether the staff already holds
// with them through a note tied over the barline. The judgement of findings and --fix share it.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "host/model/score_time.h"

// How the other staves of a measure hold.
struct OthersHold {
    std::vector<const Hold*> holds;  // every fermata of the other staves in the measure
    HoldMoment moment;               // the most common moment, the earliest of equally common ones
    ScoreClock at = 0;               // that moment on the score's clock
    ScoreClock end = 0;              // where the longest of the holds at that moment ends
    char glyph = 'U';                // the type most of the staves holding there have; upright when even
    int staves = 0;                  // how many staves hold at that moment
    std::set<int> parts;             // the parts whose staves hold in the measure

    bool Found() const { return !holds.empty(); }
};

// The fermatas of the staves in `staves` other than `staff` in the measure, and where most of
// them hold. Each staff counts once per moment, with the type of its first fermata there.
OthersHold HoldOfOthers(const ScoreTime& time, int measure, int staff, const std::set<int16_t>& staves);

// True when two holds sound together: their tied notes overlap, or a barline's moment falls
// within the other's notes or on the other barline.
bool HoldTogether(const Hold& a, const Hold& b);

// A fermata of the staff, in any measure near the holds, whose tied note sounds together with
// one of them: the staff holds with them already, its fermata written on another part of the
// tie. Null when there is none.
const Hold* HeldWith(const ScoreTime& time, int staff, std::span<const Hold* const> holds);

// "2.5 quarter notes into the measure", "at the end of the measure".
std::string DescribeMoment(const HoldMoment& moment);
// "2.5 quarter notes into measure 4", "the start of measure 4": a moment on the score's clock.
// An end that falls on a barline is "the end of measure 3".
std::string DescribeClock(const ScoreTime& time, ScoreClock moment, bool isEnd = false);

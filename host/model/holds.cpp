/*
 * Measures the fermatas of a measure against each other on the score's clock. HoldOfOthers gathers
 * the other staves' holds and votes on a moment and a glyph. HoldTogether decides whether two
 * holds sound at once, and HeldWith uses it to find a hold of the staff in nearby measures that
 * already sounds with them. The Describe functions turn moments into the phrases used in messages.
 */
#include "host/model/holds.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

std::string Quarters(int64_t units) {
    char quarters[32];
    // Three significant digits: half a quarter shows as "0.5", a third as "0.333"; only exactly
    // one quarter takes the singular.
    snprintf(quarters, sizeof quarters, "%.3g", static_cast<double>(units) / kModelUnitsPerQuarter);
    return std::string(quarters) + (units == kModelUnitsPerQuarter ? " quarter note" : " quarter notes");
}

}  // namespace

OthersHold HoldOfOthers(const ScoreTime& time, int measure, int staff, const std::set<int16_t>& staves) {
    OthersHold others;
    struct Votes {
        int staves = 0;
        int inverted = 0;
        ScoreClock at = 0;
        ScoreClock end = 0;
    };
    std::map<HoldMoment, Votes> votes;
    std::set<std::pair<int, HoldMoment>> counted;  // (staff, moment)
    for (const Hold& hold : time.HoldsIn(measure)) {
        if (hold.staff == staff || !staves.count(hold.staff)) continue;
        others.holds.push_back(&hold);
        others.parts.insert(time.PartOf(hold.staff));
        const HoldMoment moment = hold.moment;
        Votes& count = votes[moment];
        // end takes the longest of every hold at the moment, and at the onset of the last one met,
        // even a second fermata of a staff already counted.
        count.end = std::max(count.end, hold.end);
        count.at = hold.onset;
        // A staff's second fermata at the same moment stops here: it adds no vote and its type is
        // not counted.
        if (!counted.insert({hold.staff, moment}).second) continue;
        ++count.staves;
        count.inverted += hold.glyph == 'u' ? 1 : 0;
    }
    if (votes.empty()) return others;
    // The most common moment; of equally common ones the earliest (the map is in time order).
    auto chosen = votes.begin();
    for (auto at = votes.begin(); at != votes.end(); ++at)
        if (at->second.staves > chosen->second.staves) chosen = at;
    others.moment = chosen->first;
    others.at = chosen->second.at;
    others.end = chosen->second.end;
    others.staves = chosen->second.staves;
    // Inverted only with a strict majority: 2 of 3 staves inverted gives 'u', 1 of 2 gives 'U'.
    others.glyph = 2 * chosen->second.inverted > chosen->second.staves ? 'u' : 'U';
    return others;
}

bool HoldTogether(const Hold& a, const Hold& b) {
    // A hold whose start equals its end is a single moment, as a fermata on a barline.
    const bool aMoment = a.start == a.end, bMoment = b.start == b.end;
    if (aMoment && bMoment) return a.start == b.start;
    if (aMoment) return b.start < a.start && a.start <= b.end;
    if (bMoment) return a.start < b.start && b.start <= a.end;
    // Spans must overlap, not just touch: spans 0 to 4 and 4 to 8 do not hold together, while a
    // moment at 4 holds with the first span, whose end is included above.
    return a.start < b.end && b.start < a.end;
}

const Hold* HeldWith(const ScoreTime& time, int staff, std::span<const Hold* const> holds) {
    if (holds.empty()) return nullptr;
    ScoreClock first = holds.front()->start, last = holds.front()->end;
    for (const Hold* hold : holds) {
        first = std::min(first, hold->start);
        last = std::max(last, hold->end);
    }
    // A fermata stands on some note of its tie; the ties that matter cross a barline or two.
    const int from = std::max(1, time.MeasureAt(first) - 1);
    const int to = std::min(time.MeasureCount(), time.MeasureAt(last) + 1);
    for (int measure = from; measure <= to; ++measure)
        for (const Hold& own : time.HoldsIn(measure))
            if (own.staff == staff)
                for (const Hold* hold : holds)
                    if (HoldTogether(own, *hold)) return &own;
    return nullptr;
}

std::string DescribeMoment(const HoldMoment& moment) {
    if (moment.atEnd) return "at the end of the measure";
    if (moment.position == 0) return "at the start of the measure";
    return Quarters(moment.position) + " into the measure";
}

std::string DescribeClock(const ScoreTime& time, ScoreClock moment, bool isEnd) {
    int measure = time.MeasureAt(moment);
    // An end falling exactly on a barline belongs to the measure before it: an end at the start of
    // measure 4 becomes the end of measure 3. Measure 1 has no measure before it.
    if (isEnd && measure > 1 && moment == time.MeasureStart(measure)) --measure;
    if (isEnd && moment >= time.MeasureEnd(measure)) return "the end of measure " + std::to_string(measure);
    const ScoreClock into = moment - time.MeasureStart(measure);
    if (into <= 0) return "the start of measure " + std::to_string(measure);
    return Quarters(into) + " into measure " + std::to_string(measure);
}

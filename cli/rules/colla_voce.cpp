// A solo fermata over an accompaniment that goes on.
#include "cli/rules/judgement.h"

namespace {

const RulePage kPage = {
    "colla-voce",
    "The accompaniment goes on under a soloist's fermata",
    "Takes a finding for intended when the staves that hold all belong to one part, and this staff, of "
    "another part, goes on moving while that part holds: it starts two notes or more under the held note.",
    "Under a soloist's fermata the accompaniment often moves on and follows the soloist (colla voce). Its "
    "notes are written out; a fermata would stop them.",
    "A song: the voice holds a fermata over beats 3 and 4 while the piano plays eighth notes under it.",
    "The voice holds over a piano chord that sounds through the fermata, or that the piano changes once: the "
    "piano should hold too, and the finding stays.",
    "--fix writes nothing for it."};

// A part that changes its chord once under a hold has merely not been told to hold; one that
// goes on moving is accompanying.
constexpr int kMovesUnderTheHold = 2;

// How many moments after `from` and before `to` a note of the staff starts at.
int StartsWithin(const ScoreTime& time, int staff, ScoreClock from, ScoreClock to) {
    int starts = 0;
    ScoreClock last = from;
    for (int measure = time.MeasureAt(from); measure >= 1 && measure <= time.MeasureAt(to - 1); ++measure)
        for (const int32_t index : time.EntriesOf(staff, measure)) {
            const ModelEntry& entry = time.Entry(index);
            const ScoreClock onset = time.Onset(index);
            if (entry.rest || entry.grace || onset <= last || onset >= to) continue;
            ++starts;
            last = onset;
        }
    return starts;
}

std::optional<Verdict> Judge(const FindingScene& scene) {
    const ScoreTime& time = scene.time;
    if (scene.others.parts.size() != 1) return std::nullopt;
    const int solo = *scene.others.parts.begin();
    if (solo < 0 || solo == time.PartOf(scene.finding.staff)) return std::nullopt;
    for (const int staff : PlayersStaves(time, scene.finding.staff))
        if (StartsWithin(time, staff, scene.others.at, scene.others.end) >= kMovesUnderTheHold)
            return Verdict{Verdict::Intended,
                           "it goes on under the fermata of " +
                               Quoted(time.Model().parts[static_cast<size_t>(solo)].name) +
                               ", following the soloist (colla voce)"};
    return std::nullopt;
}

}  // namespace

const Judgement CollaVoce = {kPage, Judge};

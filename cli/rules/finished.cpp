// A player who has finished: the voice's last note is over before the fermata's note ends.
#include <algorithm>

#include "cli/rules/judgement.h"

namespace {

const RulePage kPage = {
    "finished",
    "The staff's music is over before the held note ends",
    "Takes a finding for intended when the staff's last note in the piece (for a keyboard, the last note of "
    "either hand) ends before the other staves' fermata note ends.",
    "A singer who has sung the last word and rests while the piano holds the final chord has nothing to "
    "hold. A fermata over the rest after a part's last note is not expected.",
    "A song's final measure: the voice ends on beat 2 and rests; the piano holds a fermata on beat 3.",
    "The voice's last note is still sounding when the piano's fermata note ends.",
    "--fix writes nothing for it."};

// The player's latest note end is taken over every staff PlayersStaves returns, so a keyboard
// counts as finished only when both hands are. The maximum starts at -1, so it stays below zero
// only when no staff's LastNoteEnd raises it.
std::optional<Verdict> Judge(const FindingScene& scene) {
    const ScoreTime& time = scene.time;
    ScoreClock last = -1;
    for (const int staff : PlayersStaves(time, scene.finding.staff))
        last = std::max(last, time.LastNoteEnd(staff));
    // A last note that ends at or after the held note's end means the staff still sounds there, so
    // the finding stands. Example: the last note ends at beat 2 and the hold ends at beat 4, so
    // the finding is intended.
    if (last >= scene.others.end) return std::nullopt;
    const std::string held = DescribeClock(time, scene.others.end, true);
    // A maximum still below zero is reported as a staff with no notes.
    if (last < 0) return Verdict{Verdict::Intended, "the staff has no notes at all"};
    return Verdict{Verdict::Intended, "its last note ends at " + DescribeClock(time, last, true) +
                                          ", before the held note ends at " + held};
}

}  // namespace

const Judgement Finished = {kPage, Judge};

// An empty staff, or an ossia staff that carries notes for a few bars only.
#include <algorithm>

#include "cli/rules/judgement.h"

namespace {

// The window reaches this many measures to either side of the finding's measure, as the page text
// states.
constexpr int kMeasuresAround = 4;

const RulePage kPage = {
    "unused-staff",
    "The staff has no notes in this measure and the four measures either side",
    "Takes a finding for intended when the staff carries no note (rests, invisible rests and nothing at all "
    "count alike) from four measures before to four measures after.",
    "An ossia staff, an empty staff kept for layout, a part that is silent for a long stretch: no one plays "
    "from it here, so no one needs a fermata on it.",
    "An ossia staff above the violin part carries notes in measures 20 to 22 only; the fermata is in measure "
    "40.",
    "A staff that rests in the measure but plays two measures later: that is the resting-part note.",
    "--fix writes nothing for it."};

std::optional<Verdict> Judge(const FindingScene& scene) {
    const ScoreTime& time = scene.time;
    // The window is clamped to the score. Example: measure 2 gives 1-6, and measure 40 of 42 gives
    // 36-42.
    const int from = std::max(1, scene.finding.measure - kMeasuresAround);
    const int to = std::min(time.MeasureCount(), scene.finding.measure + kMeasuresAround);
    // The first measure with notes in the window ends the search, and the finding stays.
    for (int measure = from; measure <= to; ++measure)
        if (time.HasNotes(scene.finding.staff, measure)) return std::nullopt;
    return Verdict{Verdict::Intended,
                   "the staff has no notes in measures " + std::to_string(from) + "-" + std::to_string(to)};
}

}  // namespace

const Judgement UnusedStaff = {kPage, Judge};

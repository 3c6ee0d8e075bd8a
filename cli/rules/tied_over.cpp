// A fermata written on one note of a tie that crosses the barline holds in both measures.
#include "cli/rules/judgement.h"

namespace {

const RulePage kPage = {
    "tied-over",
    "The staff holds through a tied note whose fermata is written in the next or previous measure",
    "Takes a finding for intended when the staff has a fermata on a note tied over the barline, and that "
    "tied "
    "note sounds with the other staves' fermatas. Whether it sounds exactly as long as theirs is the "
    "misaligned-fermata rule's question.",
    "A held note that crosses a barline is one note: its fermata may be printed on either part of the tie. "
    "The staff already holds; another fermata in this measure would be a second one on the same note.",
    "The soprano's half note is tied into the next measure with its fermata on the tied quarter; the lower "
    "voices hold on the half notes of this measure.",
    "The soprano's fermata is on a note of the next measure that is not tied to anything sounding here.",
    "--fix writes nothing for it."};

std::optional<Verdict> Judge(const FindingScene& scene) {
    // HeldWith is asked for a hold of this staff among the other staves' holds. When there is
    // none, the finding goes on to the next judgement.
    const Hold* own = HeldWith(scene.time, scene.finding.staff, scene.others.holds);
    if (!own) return std::nullopt;
    // The verdict names the hold's own measure, which can be the measure before or after the
    // finding's.
    return Verdict{Verdict::Intended,
                   "its fermata in measure " + std::to_string(own->measure) +
                       " stands on a note tied over the barline, which holds with the others"};
}

}  // namespace

const Judgement TiedOver = {kPage, Judge};

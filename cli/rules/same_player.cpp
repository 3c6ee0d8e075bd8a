// A keyboard, organ or harp part is one player on several staves.
#include "cli/rules/judgement.h"

namespace {

const RulePage kPage = {
    "same-player",
    "The fermata is written once for all the staves of one player",
    "Takes a finding for intended when another staff of the same player's part holds in the measure: a "
    "piano's grand staff, an organ's manuals and pedals, a harp. When no staff of the part holds, the part "
    "is "
    "reported once, on the staff that sounds where the others hold, not once per staff.",
    "A pianist reads both staves at once and holds both hands at a fermata written over the grand staff. "
    "Editions write it once, above the upper staff; asking for a second one on the lower staff is noise.",
    "A song: the voice and the piano's upper staff hold in measure 12, the piano's lower staff has no "
    "fermata.",
    "A choir part on two staves (sopranos and altos above, tenors and basses below): other singers read each "
    "staff, so a staff without the fermata is still reported.",
    "--fix writes nothing for it."};

std::optional<Verdict> Judge(const FindingScene& scene) {
    const ScoreTime& time = scene.time;
    const int staff = scene.finding.staff, measure = scene.finding.measure;
    const int part = time.PartOf(staff);
    // A part whose staves are not read by one player is left to the other judgements.
    if (!time.OnePlayer(part)) return std::nullopt;
    const ModelPart& listed = time.Model().parts[static_cast<size_t>(part)];
    // Any hold on another staff of the same part in this measure means the fermata is written once
    // for the whole part.
    for (const Hold& hold : time.HoldsIn(measure))
        if (hold.staff != staff && hold.staff >= listed.firstStaff && hold.staff <= listed.lastStaff)
            return Verdict{Verdict::Intended, "the fermata of " + Quoted(listed.name) +
                                                  " is written on staff " + std::to_string(hold.staff) +
                                                  ", for the part's staves together"};
    // No staff of the part holds: the part is reported once, where it sounds.
    int first = 0, sounding = 0;
    // Otherwise one staff of the part keeps the finding. It is the first of this measure's
    // findings in the part whose staff sounds where the others hold, or else the first such
    // finding.
    for (const Finding& other : scene.findings) {
        if (other.measure != measure || other.staff < listed.firstStaff || other.staff > listed.lastStaff)
            continue;
        if (first == 0) first = other.staff;
        if (sounding == 0 && NoteSoundsAt(time, other.staff, scene.others.at, scene.others.moment.atEnd))
            sounding = other.staff;
    }
    const int reported = sounding != 0 ? sounding : first;
    // Only the chosen staff keeps its finding; every other staff of the part is taken for
    // intended. Example: staves 3 and 4 both lack the fermata and only 4 sounds, so staff 3 is
    // intended and staff 4 is reported.
    if (reported == 0 || reported == staff) return std::nullopt;
    return Verdict{Verdict::Intended, "the part " + Quoted(listed.name) + " is reported once, on staff " +
                                          std::to_string(reported)};
}

}  // namespace

const Judgement SamePlayer = {kPage, Judge};

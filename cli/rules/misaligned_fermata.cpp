/*
 * Reports staves whose fermata holds end at a different moment from most of the holds sounding
 * with them. FindMisalignedFermatas collects the holds of the compared staves over the measure
 * range. Groups, a union-find, joins every hold of one measure, and also holds of neighbouring
 * measures that HoldTogether accepts. JudgeGroup then picks the end that most units share. It
 * reports each other unit once, on its hold nearest that end, unless that hold starts with the
 * others on a plain triad. Findings are sorted by measure, then by staff.
 */
#include "cli/rules/misaligned_fermata.h"

#include <algorithm>
#include <map>
#include <numeric>

#include "cli/rules/rule_page.h"
#include "host/model/holds.h"

const RulePage MisalignedFermataRule = {
    "misaligned-fermata",
    "A fermata that does not hold as long as the others",
    "Groups the fermatas of a measure, with those of tied notes that sound with them across the barline, and "
    "compares where each staff's held note ends (a tied note ends with its tie). Where most staves stop "
    "holding is where the music stops; a staff whose fermata note ends elsewhere is reported, naming where "
    "the others hold. A staff that starts its fermata with the others on a plain major or minor chord and "
    "only "
    "moves on under the held chord is not reported.",
    "A fermata on the wrong note makes one player hold while the others move, or move while they hold: an "
    "alto holding the dissonance of a suspension instead of its resolution, three voices holding beat 1 "
    "where "
    "the soprano holds beat 3, a singer arriving an eighth after the piano has stopped.",
    "A chorale's alto has its fermata on the tied F of a suspension, 4f;] in Humdrum, while the other voices "
    "hold on the next beat, where the alto resolves to E without a fermata.",
    "A voice that arrives an eighth later on the held chord and holds to the same end; or a bass that holds "
    "the chord with the others and then moves under them.",
    "Reported only: --fix does not move a fermata, since no rule found here picks the right note every "
    "time."};

namespace {

// Keeps the groups of holds that sound together as one.
struct Groups {
    explicit Groups(size_t size) : parent(size) { std::iota(parent.begin(), parent.end(), size_t{0}); }
    size_t Find(size_t at) {
        while (parent[at] != at) at = parent[at] = parent[parent[at]];
        return at;
    }
    // Points a's root at b's root. Which root survives depends on argument order, but the members
    // of a group do not.
    void Join(size_t a, size_t b) { parent[Find(a)] = Find(b); }
    std::vector<size_t> parent;
};

// True when the pitch classes are two or three notes of one major or minor triad.
bool PlainChord(uint16_t classes) {
    // Only the twelve low bits are pitch classes; any higher bits are dropped before the test.
    classes &= 0xFFF;
    // No pitch class, or a single one, is not a chord.
    if (__builtin_popcount(classes) < 2) return false;
    for (int root = 0; root < 12; ++root)
        for (const int third : {3, 4}) {
            const uint16_t triad = static_cast<uint16_t>((1u << root) | (1u << ((root + third) % 12)) |
                                                         (1u << ((root + 7) % 12)));
            // This is a subset test: every given class must lie in the triad, so two notes of it
            // are enough.
            if ((classes & ~triad) == 0) return true;
        }
    return false;
}

// The interval is half-open: a hold no longer sounds at its own end.
bool SoundsAt(const Hold& hold, ScoreClock moment) { return hold.start <= moment && moment < hold.end; }

// A keyboard's staves are one player and count once; every other staff counts for itself.
int UnitOf(const ScoreTime& time, const Hold& hold) {
    const int part = time.PartOf(hold.staff);
    // A one-player part maps to -1 - part, so part 0 becomes -1 and part 2 becomes -3. These
    // negative keys never meet the staff numbers that other staves use.
    return time.OnePlayer(part) ? -1 - part : hold.staff;
}

Finding MisalignedFinding(const ScoreTime& time, const Hold& hold, const std::vector<const Hold*>& reference,
                          ScoreClock end) {
    const ScoreModel& model = time.Model();
    Finding finding;
    finding.measure = hold.measure;
    finding.staff = hold.staff;
    // Measure and staff are 1-based indexes into the model's lists. The number and the name are
    // filled only when the index is in range.
    if (hold.measure >= 1 && static_cast<size_t>(hold.measure) <= model.measureNumbers.size())
        finding.measureNumber = model.measureNumbers[static_cast<size_t>(hold.measure - 1)];
    if (hold.staff >= 1 && static_cast<size_t>(hold.staff) <= model.staffNames.size())
        finding.staffName = model.staffNames[static_cast<size_t>(hold.staff - 1)];
    finding.rule = MisalignedFermataRule.id;
    // The earliest onset among the reference holds gives the "from" phrase. When no onset comes
    // before the end, the phrase is left out.
    ScoreClock from = end;
    for (const Hold* other : reference) from = std::min(from, other->onset);
    finding.detail = "held until " + DescribeClock(time, hold.end, true) + ", where the other staves hold " +
                     (from < end ? "from " + DescribeClock(time, from) + " " : "") + "until " +
                     DescribeClock(time, end, true);
    return finding;
}

// The staves of one group whose fermata ends elsewhere than where most of them stop.
void JudgeGroup(const ScoreTime& time, const std::vector<const Hold*>& group,
                std::vector<Finding>& findings) {
    std::map<int, std::vector<const Hold*>> units;
    for (const Hold* hold : group) units[UnitOf(time, *hold)].push_back(hold);
    // A group whose holds all belong to one unit has nothing to compare with.
    if (units.size() < 2) return;
    // Each end maps to the set of units that hold until it, so a unit with two holds ending at one
    // moment counts once.
    std::map<ScoreClock, std::set<int>> ends;
    for (const auto& [unit, holds] : units)
        for (const Hold* hold : holds) ends[hold->end].insert(unit);
    // The end most units share; of equally shared ends the earliest (the map is in time order).
    auto common = ends.begin();
    // The strict comparison keeps the earlier end on a tie. Example: ends t1 {a, b} and t2 {c, d}
    // choose t1.
    for (auto at = ends.begin(); at != ends.end(); ++at)
        if (at->second.size() > common->second.size()) common = at;
    const ScoreClock end = common->first;
    std::vector<const Hold*> reference;
    // The latest start among the reference holds is the first moment at which all of them sound.
    ScoreClock together = 0;  // where every reference hold sounds
    for (const Hold* hold : group)
        if (hold->end == end) {
            reference.push_back(hold);
            together = std::max(together, hold->start);
        }
    uint16_t chord = 0;
    for (const Hold* hold : group)
        if (hold->entry >= 0 && SoundsAt(*hold, together)) chord |= time.Entry(hold->entry).pitchClasses;
    for (const auto& [unit, holds] : units) {
        // Units that hold until the common end are not reported.
        if (common->second.count(unit)) continue;
        const Hold* nearest =
            *std::min_element(holds.begin(), holds.end(), [&](const Hold* a, const Hold* b) {
                // Of a unit's holds, the one whose end lies closest to the common end is reported;
                // on equal distance the first one is kept.
                return std::llabs(a->end - end) < std::llabs(b->end - end);
            });
        // Held with the others from a plain chord, then moving under it.
        if (SoundsAt(*nearest, together) && PlainChord(chord)) continue;
        // Each out-of-time unit gives at most one finding.
        findings.push_back(MisalignedFinding(time, *nearest, reference, end));
    }
}

}  // namespace

std::vector<Finding> FindMisalignedFermatas(const ScoreTime& time, const std::set<int16_t>& staves,
                                            int firstMeasure, int lastMeasure) {
    std::vector<const Hold*> holds;
    // The range is clamped to 1 through MeasureCount. Holds are collected measure by measure, so
    // they come in measure order.
    for (int measure = std::max(firstMeasure, 1); measure <= std::min(lastMeasure, time.MeasureCount());
         ++measure)
        for (const Hold& hold : time.HoldsIn(measure))
            if (staves.count(hold.staff)) holds.push_back(&hold);
    // Holds of one measure belong together; so do holds of neighbouring measures whose tied
    // notes sound together over the barline.
    Groups groups(holds.size());
    for (size_t at = 0, first = 0; at < holds.size(); ++at) {
        // `first` is the index of the first hold in the current measure, and every later hold of
        // that measure is joined to it.
        if (holds[at]->measure != holds[first]->measure) first = at;
        if (at != first) groups.Join(at, first);
        // The loop walks back from first - 1 while the earlier hold lies in the same measure or
        // the one before. The post-decrement in the test makes index 0 the last one tried.
        for (size_t earlier = first; earlier-- > 0 && holds[earlier]->measure + 1 >= holds[at]->measure;)
            if (HoldTogether(*holds[earlier], *holds[at])) groups.Join(earlier, at);
    }
    std::map<size_t, std::vector<const Hold*>> grouped;
    // Groups are keyed by their root index, and the map visits them in that order.
    for (size_t at = 0; at < holds.size(); ++at) grouped[groups.Find(at)].push_back(holds[at]);
    std::vector<Finding> findings;
    for (const auto& [root, group] : grouped) JudgeGroup(time, group, findings);
    // The stable sort keeps each group's own order for findings of equal measure and staff.
    std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
        return a.measure != b.measure ? a.measure < b.measure : a.staff < b.staff;
    });
    return findings;
}

// The lists of rules and judgements, and what the judgements share.
#include <algorithm>

#include "cli/rules/judgement.h"

// The list is built once, on the first call, by copying each Judgement from kOrder. Each copy
// keeps the reference to its own page and its judge function.
std::span<const Judgement> Judgements() {
    // The order they are asked in: the surest first, the note last.
    static const Judgement* const kOrder[] = {&SamePlayer, &TiedOver,  &UnusedStaff,
                                              &Finished,   &CollaVoce, &RestingPart};
    static const std::vector<Judgement> judgements = [] {
        std::vector<Judgement> list;
        for (const Judgement* judgement : kOrder) list.push_back(*judgement);
        return list;
    }();
    return judgements;
}

// Rules come first, then the judgements' pages in ask order. These are the same RulePage objects
// each file defines, reached through the Judgement's reference.
const std::vector<const RulePage*>& RulePages() {
    static const std::vector<const RulePage*> pages = [] {
        std::vector<const RulePage*> list = {&MissingFermataRule, &MisalignedFermataRule};
        for (const Judgement& judgement : Judgements()) list.push_back(&judgement.page);
        return list;
    }();
    return pages;
}

// The search is linear, with an exact, case-sensitive comparison; the first page with a matching
// id wins.
const RulePage* FindRulePage(std::string_view id) {
    for (const RulePage* page : RulePages())
        if (id == page->id) return page;
    return nullptr;
}

std::string ExplainRule(const RulePage& page) {
    // A page is treated as a judgement whenever it is neither of the two rule pages, judged by
    // address.
    const bool judgement = &page != &MissingFermataRule && &page != &MisalignedFermataRule;
    return std::string(page.id) + ": " + page.summary + "\n\n" +
           (judgement ? "Judgement of findings" : "Rule") + ".\n\nWhat it does:\n  " + page.what +
           "\n\nWhy it matters:\n  " + page.why + "\n\nExample, " +
           (judgement ? "taken for intended" : "reported") + ":\n  " + page.fires + "\n\nExample, not " +
           (judgement ? "taken for intended" : "reported") + ":\n  " + page.quiet + "\n\nFix:\n  " +
           page.fix + "\n";
}

bool NoteSoundsAt(const ScoreTime& time, int staff, ScoreClock moment, bool upTo) {
    // With upTo, the measure is looked up at moment - 1, so a note that ends exactly on a barline
    // is searched for in the measure before it.
    const int measure = time.MeasureAt(upTo ? moment - 1 : moment);
    for (const int32_t index : time.EntriesOf(staff, measure)) {
        const ModelEntry& entry = time.Entry(index);
        if (entry.rest || entry.grace) continue;
        const ScoreClock onset = time.Onset(index), end = time.End(index);
        // With upTo, a note counts when it starts before the moment and lasts to it or past it;
        // otherwise the test is half-open. Example: a note from 0 to 480 at moment 480 counts only
        // with upTo.
        if (upTo ? onset < moment && moment <= end : onset <= moment && moment < end) return true;
    }
    return false;
}

std::vector<int> PlayersStaves(const ScoreTime& time, int staff) {
    const int part = time.PartOf(staff);
    // Otherwise the list holds every staff from firstStaff to lastStaff, both included.
    if (!time.OnePlayer(part)) return {staff};
    const ModelPart& listed = time.Model().parts[static_cast<size_t>(part)];
    std::vector<int> staves;
    for (int each = listed.firstStaff; each <= listed.lastStaff; ++each) staves.push_back(each);
    return staves;
}

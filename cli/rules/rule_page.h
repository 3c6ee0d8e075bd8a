// A rule of the check, or a judgement that takes a finding for intended, written as a page
// beside its code: what `holdsync --explain ID` prints, and what SARIF says of it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct RulePage {
    const char* id;
    const char* summary;  // one line
    const char* what;     // what it reports, or keeps out of the findings
    const char* why;      // why it matters to a musician
    const char* fires;    // an example it applies to
    const char* quiet;    // an example it does not apply to
    const char* fix;      // what --fix does with it
};

// The rules, in the order findings of one staff and measure are listed.
extern const RulePage MissingFermataRule;
extern const RulePage MisalignedFermataRule;

// Every page: the rules, then the judgements in the order they are asked.
const std::vector<const RulePage*>& RulePages();
// The page of a rule or judgement; null when none has the id.
const RulePage* FindRulePage(std::string_view id);
// The page as --explain prints it.
std::string ExplainRule(const RulePage& page);

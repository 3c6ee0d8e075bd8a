// Judgements of the command's findings: each knows one way a staff without a fermata, where
// the other staves hold, is what the composer or editor meant, or is no more than debatable.
// The tool asks them in turn; the first that answers decides. A new judgement is a file of
// its own and a line in the list (rules.cpp), never a change to the walk.
#pragma once

#include <optional>
#include <set>
#include <span>
#include <string>

#include "cli/plugin_run.h"
#include "cli/rules/rule_page.h"
#include "host/model/holds.h"
#include "host/model/import_context.h"

// What a judgement sees of one finding.
struct FindingScene {
    const ScoreTime& time;
    const Finding& finding;
    const OthersHold& others;           // how the other compared staves hold in the measure
    const std::set<int16_t>& staves;    // the staves the command compared
    std::span<const Finding> findings;  // every finding of the command, in its order
};

struct Verdict {
    enum Kind { Intended, Note } kind = Intended;
    std::string detail;  // the reason in words, for the reader
};

struct Judgement {
    const RulePage& page;
    std::optional<Verdict> (*judge)(const FindingScene& scene);
};

// The judgements in the order they are asked.
std::span<const Judgement> Judgements();

// Each judgement, in its own file.
extern const Judgement SamePlayer;
extern const Judgement TiedOver;
extern const Judgement UnusedStaff;
extern const Judgement Finished;
extern const Judgement CollaVoce;
extern const Judgement RestingPart;

// True when a staff has a note, not a rest or grace note, sounding at the moment (or, with
// `upTo`, sounding up to it).
bool NoteSoundsAt(const ScoreTime& time, int staff, ScoreClock moment, bool upTo = false);
// The staves of the staff's part when one player plays them all, else the staff alone.
std::vector<int> PlayersStaves(const ScoreTime& time, int staff);

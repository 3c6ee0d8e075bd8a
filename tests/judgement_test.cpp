// The judgement of findings, kind by kind, each on both sides: a fixture that the tool takes
// for intended (or reports as a note, or reports under its own rule) and one beside it that
// stays a finding. The plug-in's rule alone (--strict) reports what the command reports.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/cli_support.h"
#include "tests/judgement_support.h"

using namespace cli_test;
using namespace judgement_test;

namespace {

// What the tool made of a score: its findings as "measure/staff rule" (" note" added for a
// note), and its intended findings as "measure/staff reason".
struct Judged {
    // One entry per reported finding, in the order the report lists them, as "measure/staff rule";
    // a finding whose level is "note" gets " note" appended, e.g. "4/3 missing-fermata note".
    std::vector<std::string> findings;
    // One entry per intended finding, as "measure/staff reason", e.g. "1/3 same-player".
    std::vector<std::string> intended;
    // The defaulted equality compares both vectors element by element, so the order written in
    // kCases must match the order the tool reports in.
    bool operator==(const Judged&) const = default;
};

// Lets EXPECT_EQ print both sides of a failed comparison of Judged values.
std::ostream& operator<<(std::ostream& out, const Judged& judged) {
    out << "findings:";
    for (const std::string& finding : judged.findings) out << " [" << finding << "]";
    out << " intended:";
    for (const std::string& intended : judged.intended) out << " [" << intended << "]";
    return out;
}

class JudgementTest : public CliTest {
protected:
    // Runs the tool on the score with the given options placed before "--format json" and the
    // file, then reads the first file's entry of the JSON report. Any error listed for that file
    // fails the test and prints the whole output.
    Judged Judge(const std::string& score, const std::vector<std::string>& options = {}) {
        const std::string file = Write("score.musicxml", score);
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {"--format", "json", file});
        const ToolRun run = Holdsync(arguments);
        const nlohmann::json report = nlohmann::json::parse(run.out);
        const nlohmann::json& checked = report["files"][0];
        EXPECT_EQ(checked["errors"], nlohmann::json::array()) << run.out;
        Judged judged;
        // Builds the "measure/staff" prefix from the integer fields; the staff number counts
        // across parts, so beside a one-staff voice the piano's two staves are 2 and 3.
        auto cell = [](const nlohmann::json& finding) {
            return std::to_string(finding["measure"].get<int>()) + "/" +
                   std::to_string(finding["staff"].get<int>());
        };
        // A finding without a "rule" field yields an empty rule, leaving the entry as
        // "measure/staff " with a trailing space; the strict test below relies on this.
        for (const auto& finding : checked["findings"])
            judged.findings.push_back(cell(finding) + " " + finding.value("rule", "") +
                                      (finding.value("level", "") == "note" ? " note" : ""));
        // A report without an "intended" key falls back to an empty array and adds no entries,
        // while each intended entry must carry a string "reason".
        for (const auto& intended : checked.value("intended", nlohmann::json::array()))
            judged.intended.push_back(cell(intended) + " " + intended["reason"].get<std::string>());
        return judged;
    }
};

// One fixture: kind describes it, serves as the key for ScoreOf and is printed on failure; judged
// is the exact outcome expected without options.
struct Case {
    const char* kind;
    std::string score;
    Judged judged;
};

// Whole, half, quarter and eighth notes.
std::string W(const std::string& pitch, const std::string& marks = "") { return N(4, pitch, marks); }
// Half notes: 2 quarters, which N writes as duration 4 at two divisions to the quarter.
std::string H(const std::string& pitch, const std::string& marks = "") { return N(2, pitch, marks); }
std::string Q(const std::string& pitch, const std::string& marks = "") { return N(1, pitch, marks); }
// Eighth notes: 0.5 quarters become duration 1; N truncates to int, so anything shorter would get
// duration 0.
std::string E(const std::string& pitch, const std::string& marks = "") { return N(0.5, pitch, marks); }

// The measures, then one more.
std::vector<std::string> Held(std::vector<std::string> measures, const std::string& last,
                              const std::string& after = "") {
    // measures is taken by value, so the caller's vector is left alone. An empty after adds
    // nothing: Held(Repeat(W("C5"), 8), W("C5", "f")) gives nine measures with the fermata in
    // measure 9, matching "9/2".
    measures.push_back(last);
    if (!after.empty()) measures.push_back(after);
    return measures;
}

// Four voices of a chorale, a measure each.
std::string Chorale(const std::vector<std::string>& soprano, const std::vector<std::string>& alto,
                    const std::vector<std::string>& tenor, const std::vector<std::string>& bass) {
    // Four one-staff parts in 4/4, so soprano is staff 1 and bass staff 4.
    return Score({{"Soprano", soprano}, {"Alto", alto}, {"Tenor", tenor}, {"Bass", bass}});
}

// Cases come in pairs, one judged intended (or reported as a note, or under its own rule) and one
// beside it that stays a finding. A grand staff of one player counts as one part with two staves.
const Case kCases[] = {
    {"a grand staff with its fermata written once",
     Score(
         {{"Voice", {W("C5", "fl")}}, {"Piano", {W("E4", "f") + W("G4", "+") + Back(4) + W("C3", "2")}, 2}}),
     {{}, {"1/3 same-player"}}},
    {"a choir part on two staves: other singers read each staff",
     Score({{"Choir", {W("C5", "fl") + Back(4) + W("C3", "2l")}, 2}}),
     {{"1/2 missing-fermata"}, {}}},
    {"an empty hand staff beside the held one",
     Score({{"Voice", {W("C5", "fl")}}, {"Piano", {W("E4", "f") + Back(4) + W("rest", "2x")}, 2}}),
     {{}, {"1/3 same-player"}}},
    {"a keyboard holding nowhere is reported once, where it sounds",
     Score({{"Voice", {W("C5", "fl")}}, {"Piano", {W("E4") + Back(4) + W("C3", "2")}, 2}}),
     {{"1/2 missing-fermata"}, {"1/3 same-player"}}},
    {"an ossia staff far from its few notes",
     Score({{"Violin", Held(Repeat(W("C5"), 8), W("C5", "f"))},
            {"Ossia", {W("E5"), W("E5"), W("rest")}},
            {"Cello", Held(Repeat(W("C3"), 8), W("C3", "f"))}}),
     {{}, {"9/2 unused-staff"}}},
    {"an ossia staff with notes in the held measure",
     Score({{"Violin", Held(Repeat(W("C5"), 8), W("C5", "f"))},
            {"Ossia", Held(Repeat(W("rest"), 7), W("E5"), W("E5"))},
            {"Cello", Held(Repeat(W("C3"), 8), W("C3", "f"))}}),
     {{"9/2 missing-fermata"}, {}}},
    {"a voice that has finished before the held note ends",
     Score({{"Voice", {Q("C5", "l") + Q("D5", "l") + H("rest")}}, {"Piano", {H("C4") + H("E4", "f")}}}),
     {{}, {"1/1 finished"}}},
    {"a voice still singing under the held note",
     Score({{"Voice", {H("C5", "l") + H("D5", "l")}}, {"Piano", {H("C4") + H("E4", "f")}}}),
     {{"1/1 missing-fermata"}, {}}},
    {"an accompaniment moving on under the solo's fermata (colla voce)",
     Score({{"Voice", {H("C5", "l") + H("D5", "fl")}},
            {"Piano", {H("E4") + E("G4") + E("A4") + E("G4") + E("F4") + Back(4) + W("C3", "2")}, 2}}),
     {{}, {"1/2 colla-voce", "1/3 same-player"}}},
    {"a piano chord sounding through the voice's fermata",
     Score({{"Voice", {H("C5", "l") + H("D5", "fl")}},
            {"Piano", {W("E4") + W("G4", "+") + Back(4) + W("C3", "2")}, 2}}),
     {{"1/2 missing-fermata"}, {"1/3 same-player"}}},
    {"a part resting where the others hold, playing again later",
     Score({{"Flute", {W("C5"), W("C5"), W("C5"), W("C5", "f"), W("C5"), W("C5")}},
            {"Oboe", {W("A4"), W("A4"), W("A4"), W("A4", "f"), W("A4"), W("A4")}},
            {"Horn", {W("C4"), W("C4"), W("rest"), W("rest"), W("rest"), W("C4")}}}),
     {{"4/3 missing-fermata note"}, {}}},
    {"a part playing through the others' fermata",
     Score({{"Flute", {W("C5"), W("C5", "f")}},
            {"Oboe", {W("A4"), W("A4", "f")}},
            {"Horn", {W("C4"), W("C4")}}}),
     {{"2/3 missing-fermata"}, {}}},
    {"a suspension holding its dissonance instead of its resolution",
     Chorale({H("D5") + H("C5", "f")}, {Q("G4") + Q("F4", "[") + Q("F4", "]f") + Q("E4")},
             {H("B3") + H("G3", "f")}, {H("G2") + H("C3", "f")}),
     {{"1/2 misaligned-fermata"}, {}}},
    {"a suspension holding its resolution",
     Chorale({H("D5") + H("C5", "f")}, {Q("G4") + Q("F4", "[") + Q("F4", "]") + Q("E4", "f")},
             {H("B3") + H("G3", "f")}, {H("G2") + H("C3", "f")}),
     {{}, {}}},
    {"three voices holding beat 1 where the soprano holds beat 3",
     Chorale({H("C5") + H("E5", "f")}, {H("A4", "f") + H("G4")}, {H("E4", "f") + H("C4")},
             {H("A2", "f") + H("C3")}),
     {{"1/1 misaligned-fermata"}, {}}},
    {"every voice holding beat 3",
     Chorale({H("C5") + H("E5", "f")}, {H("A4") + H("G4", "f")}, {H("E4") + H("C4", "f")},
             {H("A2") + H("C3", "f")}),
     {{}, {}}},
    {"a bass moving on under the held chord",
     Chorale({H("C5") + H("E5", "f")}, {H("A4") + H("G4", "f")}, {H("E4") + H("C4", "f")},
             {H("A2") + Q("C3", "f") + Q("B2")}),
     {{}, {}}},
    {"a voice holding an eighth after the piano has stopped",
     Score({{"Voice", {H("C5", "l") + E("rest") + Q("D5", "fl") + E("rest")}},
            {"Piano",
             {H("E4") + Q("G4", "f") + Q("rest") + Back(4) + H("C3", "2") + Q("C3", "2f") + Q("rest", "2")},
             2}}),
     {{"1/1 misaligned-fermata"}, {}}},
    {"a voice arriving an eighth late on the held chord",
     Score({{"Voice", {H("C5", "l") + E("rest") + E("D5", "fl") + Q("rest")}},
            {"Piano",
             {H("E4") + Q("G4", "f") + Q("rest") + Back(4) + H("C3", "2") + Q("C3", "2f") + Q("rest", "2")},
             2}}),
     {{}, {}}},
    {"a fermata on the tied note across the barline",
     Chorale({H("C5") + H("E5", "["), Q("E5", "]f") + Q("rest") + H("rest")},
             {H("A4") + H("G4", "[f"), Q("G4", "]") + Q("rest") + H("rest")},
             {H("E4") + H("C4", "[f"), Q("C4", "]") + Q("rest") + H("rest")},
             {H("A2") + H("C3", "[f"), Q("C3", "]") + Q("rest") + H("rest")}),
     {{}, {"1/1 tied-over", "2/2 tied-over", "2/3 tied-over", "2/4 tied-over"}}},
    {"a fermata in the next measure on a note that is not tied",
     Chorale({H("C5") + H("E5"), Q("E5", "f") + Q("rest") + H("rest")},
             {H("A4") + H("G4", "f"), Q("G4") + Q("rest") + H("rest")},
             {H("E4") + H("C4", "f"), Q("C4") + Q("rest") + H("rest")},
             {H("A2") + H("C3", "f"), Q("C3") + Q("rest") + H("rest")}),
     {{"1/1 missing-fermata", "2/2 missing-fermata", "2/3 missing-fermata", "2/4 missing-fermata"}, {}}},
};

// Finds a fixture by its kind, comparing the whole string, so a fixture reused by a test below
// must keep its kind exactly as written.
const std::string& ScoreOf(const std::string& kind) {
    for (const Case& c : kCases)
        if (kind == c.kind) return c.score;
    // A kind with no fixture throws, failing the calling test instead of running it on an empty
    // score.
    throw std::invalid_argument("no fixture " + kind);
}

}  // namespace

TEST_F(JudgementTest, EachKindIsJudgedOnBothSides) {
    // Every fixture runs without options; the kind is printed to tell which one failed.
    for (const Case& c : kCases) EXPECT_EQ(Judge(c.score), c.judged) << c.kind;
}

// Under --strict, what the tool judged intended must come back as plain findings, and findings of
// other rules must disappear.
TEST_F(JudgementTest, StrictReportsEveryFindingOfThePluginAndNoOther) {
    for (const Case& c : kCases) {
        // The command's findings are the judged ones and the intended ones, of its own rule.
        Judged strict = Judge(c.score, {"--strict"});
        // Expected strict findings are the missing-fermata findings plus every intended one, each
        // cut to "measure/staff " with its trailing space. For "a keyboard holding nowhere..."
        // that is {"1/2 ", "1/3 "}.
        std::vector<std::string> expected;
        // Misaligned findings are dropped here, since only missing-fermata findings are kept, and
        // the " note" suffix goes with the cut.
        for (const std::string& finding : c.judged.findings)
            if (finding.find("missing-fermata") != std::string::npos)
                expected.push_back(finding.substr(0, finding.find(' ')) + " ");
        for (const std::string& intended : c.judged.intended)
            expected.push_back(intended.substr(0, intended.find(' ')) + " ");
        // Both sides are sorted, because findings and intended ones were gathered separately and
        // the strict run's order need not follow them.
        std::sort(expected.begin(), expected.end());
        std::sort(strict.findings.begin(), strict.findings.end());
        EXPECT_EQ(strict.findings, expected) << c.kind;
        // Nothing may be judged intended under --strict.
        EXPECT_TRUE(strict.intended.empty()) << c.kind;
    }
}

// Checks the plain text output rather than JSON: intended findings leave the exit status at 0 and
// are only counted unless --show-intended is given.
TEST_F(JudgementTest, IntendedFindingsAreListedOnAskingAndNeverCountedForTheExitStatus) {
    const std::string score = Write("song.musicxml", ScoreOf("a grand staff with its fermata written once"));
    // Without options, the summary line gives the intended count and names the flag that shows
    // them.
    const ToolRun quiet = Holdsync({score});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "no findings in 1 file; 1 judged intended, not shown: --show-intended\n");
    // With the flag, the intended finding is printed after the path and a line number of the
    // written file, giving its reason in parentheses and its rule in brackets. The summary then
    // drops the hint.
    const ToolRun shown = Holdsync({"--show-intended", score});
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(
        Lines(shown.out),
        (std::vector<std::string>{
            score +
                ":8: intended (same-player): measure 1 (number 1), staff 3 \"Piano (2)\": no fermata where "
                "other staves have one; the fermata of \"Piano\" is written on staff 2, for the part's "
                "staves together [missing-fermata]",
            "no findings in 1 file; 1 judged intended"}));
    // A note is listed, and does not fail the run either.
    const std::string resting =
        Write("resting.musicxml", ScoreOf("a part resting where the others hold, playing again later"));
    // Only the first output line is checked; the finding is printed with "note:" and still leaves
    // the status at 0.
    const ToolRun note = Holdsync({resting});
    EXPECT_EQ(note.status, 0);
    EXPECT_EQ(
        Lines(note.out)[0],
        resting +
            ":24: note: measure 4 (number 4), staff 3 \"Horn\": no fermata where other staves have "
            "one; the staff rests where the others hold and plays again in measure 6 [missing-fermata]");
}

// The alto's tied F4 lasts from 1 to 3 quarter notes and carries the fermata on its second half,
// from 2 to 3. The other voices hold half notes from 2 to 4, the end of the measure. The message
// names both spans, and a real finding makes the status 1.
TEST_F(JudgementTest, AFermataOutOfTimeNamesWhereTheOthersHold) {
    const std::string score = Write("suspension.musicxml",
                                    ScoreOf("a suspension holding its dissonance instead of its resolution"));
    const ToolRun run = Holdsync({score});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(
        Lines(run.out)[0],
        score +
            ":8: measure 1 (number 1), staff 2 \"Alto\": fermata out of time: held until 3 quarter notes "
            "into measure 1, where the other staves hold from 2 quarter notes into measure 1 until the end "
            "of measure 1 [misaligned-fermata]");
}

TEST_F(JudgementTest, EveryRuleAndJudgementHasItsPage) {
    for (const char* id : {"missing-fermata", "misaligned-fermata", "same-player", "tied-over",
                           "unused-staff", "finished", "colla-voce", "resting-part"}) {
        // For each rule and reason, --explain must exit 0 and start its output with "id: ", since
        // rfind at position 0 only matches a prefix.
        const ToolRun run = Holdsync({"--explain", id});
        EXPECT_EQ(run.status, 0) << id;
        EXPECT_EQ(run.out.rfind(std::string(id) + ": ", 0), 0u) << run.out;
        for (const char* heading : {"What it does:", "Why it matters:", "Example, ", "Example, not ", "Fix:"})
            EXPECT_NE(run.out.find(heading), std::string::npos) << id << ": " << heading;
    }
    // An unknown id exits with status 2, and the error output must list the known ids, starting
    // with the first three.
    const ToolRun unknown = Holdsync({"--explain", "no-such-rule"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("there are missing-fermata, misaligned-fermata, same-player"),
              std::string::npos)
        << unknown.err;
}

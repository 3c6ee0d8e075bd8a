// holdsync --fix: where each missing fermata is written, that nothing else in the file
// changes, archives, the copies checked again, the output, and copies that cannot be written.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/holdsync_app.h"
#include "host/musicxml/fermata_markup.h"
#include "tests/cli_support.h"
#include "tests/judgement_support.h"
#include "tests/musicxml_support.h"

using namespace musicxml_test;
using namespace cli_test;
namespace fs = std::filesystem;

namespace {

// Reads in binary, so line ends are compared exactly as written; a missing file reads as an empty
// string.
std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The search goes on after the text just inserted, so a replacement that contains `from` is not
// replaced again: Replaced("aa", "a", "ab") gives "abab".
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Fixtures mark what the tool must write: text between [[ and ]] is in the copy only, and
// {N} stands for a new <notations> with an upright fermata, {NI} with an inverted one, {F}
// for an upright fermata alone. A bare marker is short for one inside [[ and ]].
const std::string kNew = "<notations><fermata type=\"upright\"/></notations>";
// The same markup as kNew, with an inverted fermata, for {NI}.
const std::string kNewInverted = "<notations><fermata type=\"inverted\"/></notations>";
// A fermata without its own notations element, for a note that already has one.
const std::string kInside = "<fermata type=\"upright\"/>";

// Turns each marker into the markup the tool writes: {N} becomes kNew, {NI} becomes kNewInverted
// and {F} becomes kInside.
std::string Markers(std::string text) {
    return Replaced(Replaced(Replaced(text, "{NI}", kNewInverted), "{N}", kNew), "{F}", kInside);
}

// Builds the input score: every [[...]] span is dropped and every bare marker is removed.
// "a[[b]]c{N}" gives "ac".
std::string Unmarked(const std::string& marked) {
    std::string text;
    for (size_t at = 0; at < marked.size();) {
        const size_t open = marked.find("[[", at);
        text += marked.substr(at, open - at);
        if (open == std::string::npos) break;
        at = marked.find("]]", open) + 2;
    }
    return Replaced(Replaced(Replaced(text, "{NI}", ""), "{N}", ""), "{F}", "");
}

// Builds the copy the tool must write: the brackets go, what they held stays, and markers are
// expanded. "a[[b]]c{N}" gives "abc" followed by kNew.
std::string Expected(const std::string& marked) {
    return Markers(Replaced(Replaced(marked, "[[", ""), "]]", ""));
}

// The fermatas the other parts already have; they are part of the input and are not markers.
const std::string kHold = "<notations><fermata type=\"upright\"/></notations>";
const std::string kHoldInverted = "<notations><fermata type=\"inverted\"/></notations>";

std::string Voice(const std::string& voice) { return "<voice>" + voice + "</voice>"; }

// Parts of one measure each, in divisions of 1 to the quarter unless the music says otherwise.
std::string Score(const std::vector<std::string>& measures) {
    std::vector<std::pair<std::string, std::string>> list;
    std::string parts;
    // Part i+1 gets the id "P(i+1)" and the name "Part (i+1)", so findings name the staff as, for
    // example, staff 2 "Part 2"; each part holds one measure, numbered 1.
    for (size_t i = 0; i < measures.size(); ++i) {
        const std::string id = "P" + std::to_string(i + 1);
        list.push_back({id, "Part " + std::to_string(i + 1)});
        parts += "<part id=\"" + id + "\"><measure number=\"1\">" + measures[i] + "</measure></part>\n";
    }
    return Partwise(list, parts);
}

// One division per quarter, so a duration in these fixtures counts quarters.
const std::string kDivisions1 = "<attributes><divisions>1</divisions></attributes>";
// One division per quarter on a part with two staves, for the cases that need staff 1 and staff 2.
const std::string kPiano = "<attributes><divisions>1</divisions><staves>2</staves></attributes>";

using FixTest = CliTest;

}  // namespace

TEST_F(FixTest, EachRuleOfPlacementWritesTheFermataOnTheNoteSoundingWhereTheOthersHold) {
    struct Case {
        const char* rule;
        std::vector<std::string> measures;  // one per part, marked where the fermata must go
    };
    // Each case gives one measure per part: the holding parts carry kHold, and the part to fix
    // carries a marker. In the tuplet case the hold starts 2 divisions of 3 into the measure, the
    // same moment as the third note at 4 divisions of 6. In "the most common moment", two parts
    // hold at quarter 2 against one at 0, so the note starting at 2 takes the fermata; when the
    // count is one to one, the earliest moment, 0, wins.
    const Case cases[] = {
        {"a note starting at the moment",
         {kDivisions1 + Note(1) + Note(2, "D4", kHold) + Note(1),
          kDivisions1 + Note(1) + Note(1, "E4", "{N}") + Note(2)}},
        {"else the note sounding through it",
         {kDivisions1 + Note(1) + Note(2, "D4", kHold) + Note(1),
          kDivisions1 + Note(2, "C4", "{N}") + Note(2)}},
        {"a chord: its first note",
         {kDivisions1 + Note(4, "C5", kHold),
          kDivisions1 + Note(4, "C4", "{N}") +
              "<note><chord/><pitch><step>E</step><octave>4</octave></pitch>"
              "<duration>4</duration></note>"}},
        {"a rest",
         {kDivisions1 + Note(3) + Note(1, "C4", kHold), kDivisions1 + Note(3) + Note(1, "rest", "{N}")}},
        {"of several voices the first",
         {kDivisions1 + Note(4, "C5", kHold), kDivisions1 + Note(4, "G4", Voice("1") + "{N}") +
                                                  "<backup><duration>4</duration></backup>" +
                                                  Note(4, "C4", Voice("2"))}},
        {"a voice starting at the moment before one sounding through it",
         {kDivisions1 + Note(1) + Note(3, "C5", kHold),
          kDivisions1 + Note(4, "G4", Voice("1")) + "<backup><duration>4</duration></backup>" +
              Note(1, "C4", Voice("2")) + Note(3, "C4", Voice("2") + "{N}")}},
        {"the other staff of a part with two",
         {kPiano + Note(4, "C5", "<staff>1</staff>" + kHold) + "<backup><duration>4</duration></backup>" +
          Note(4, "C3", Voice("5") + "<staff>2</staff>{N}")}},
        {"a note crossing to the staff",
         {kDivisions1 + Note(4, "C5", kHold),
          kPiano + Note(4, "G4", Voice("1") + "<staff>1</staff>" + kHold) +
              "<backup><duration>4</duration></backup>" + Note(1, "C4", Voice("2") + "<staff>2</staff>{N}") +
              "<forward><duration>3</duration></forward>" + "<backup><duration>4</duration></backup>" +
              "<forward><duration>1</duration></forward>" + Note(3, "C3", Voice("5") + "<staff>2</staff>")}},
        {"grace notes before the moment are passed over",
         {kDivisions1 + Note(2) + Note(2, "D4", kHold),
          kDivisions1 + Note(2) + "<note><grace/><pitch><step>B</step><octave>3</octave></pitch></note>" +
              Note(2, "C4", "{N}")}},
        {"tuplets at the same moment in other divisions",
         {"<attributes><divisions>3</divisions></attributes>" + Note(2) + Note(2, "D4", kHold) + Note(2) +
              Note(6),
          "<attributes><divisions>6</divisions></attributes>" + Note(2) + Note(2) + Note(2, "C4", "{N}") +
              Note(2) + Note(2) + Note(2) + Note(12)}},
        {"backup and forward leave a gap in the first voice",
         {kDivisions1 + Note(4, "C5", kHold),
          kDivisions1 + "<forward><duration>2</duration></forward>" + Note(2, "G4", Voice("1")) +
              "<backup><duration>4</duration></backup>" + Note(4, "C4", Voice("2") + "{N}")}},
        {"a barline fermata: the note sounding up to the end",
         {kDivisions1 + Note(4) + "<barline location=\"right\"><fermata type=\"upright\"/></barline>",
          kDivisions1 + Note(1) + Note(1) + Note(2, "C4", "{N}")}},
        {"an inverted fermata",
         {kDivisions1 + Note(4, "C5", kHoldInverted), kDivisions1 + Note(4, "C4", "{NI}")}},
        {"the most common moment",
         {kDivisions1 + Note(1, "C5", kHold) + Note(3), kDivisions1 + Note(2) + Note(2, "C5", kHold),
          kDivisions1 + Note(2) + Note(2, "C5", kHold),
          kDivisions1 + Note(1) + Note(1) + Note(2, "C4", "{N}")}},
        {"of equally common moments the earliest",
         {kDivisions1 + Note(1, "C5", kHold) + Note(3), kDivisions1 + Note(2) + Note(2, "C5", kHold),
          kDivisions1 + Note(1, "C4", "{N}") + Note(1) + Note(2)}},
        {"inside an existing notations, after what it holds",
         {kDivisions1 + Note(4, "C5", kHold),
          kDivisions1 +
              Note(4, "C4", "\n  <notations>\n    <slur type=\"start\"/>[[\n    {F}]]\n  </notations>")}},
        {"a new notations before the lyric, on a line of its own",
         {kDivisions1 + Note(4, "C5", kHold),
          kDivisions1 +
              "<note>\n  <pitch><step>C</step><octave>4</octave></pitch>\n  <duration>4</duration>\n  "
              "[[{N}\n  ]]<lyric><text>la</text></lyric>\n</note>"}},
        {"a barline fermata at the left holds at the start",
         {kDivisions1 + "<barline location=\"left\"><fermata type=\"upright\"/></barline>" + Note(4),
          kDivisions1 + Note(2, "C4", "{N}") + Note(2)}},
        {"an empty notations stays as it is",
         {kDivisions1 + Note(4, "C5", kHold), kDivisions1 + Note(4, "C4", "{N}<notations/>")}},
        {"comments and attribute values holding markup characters",
         {kDivisions1 + Note(4, "C5", kHold),
          kDivisions1 +
              "<note default-x=\"1\"><!-- an old <note> --><pitch><step>C</step><octave>4</octave>"
              "</pitch><duration>4</duration><notehead color=\"#0>0\">normal</notehead>{N}<!-- </note> -->"
              "</note>"}},
        {"after the last child, with Windows line ends",
         {kDivisions1 + Note(4, "C5", kHold),
          kDivisions1 +
              "<note>\r\n\t<pitch><step>C</step><octave>4</octave></pitch>\r\n\t<duration>4</duration>"
              "\r\n\t<stem>up</stem>[[\r\n\t{N}]]\r\n</note>"}},
    };
    // Each case writes a fresh score.musicxml over the last one and checks the copy, the exit
    // status and the untouched input.
    for (const Case& c : cases) {
        const std::string marked = Score(c.measures);
        const std::string score = Write("score.musicxml", Unmarked(marked));
        // The plug-in's findings, each placed: what the judgement would keep out is placed the same.
        const ToolRun run =
            Holdsync({"--strict", "--fix", "--output-dir", (scratch / "out").string(), score});
        // Status 0 means every finding was placed and nothing remains.
        EXPECT_EQ(run.status, 0) << c.rule << "\n" << run.out;
        // The copy's name keeps the stem and extension with ".fixed" between them, inside the
        // output folder.
        EXPECT_EQ(ReadFile(scratch / "out" / "score.fixed.musicxml"), Expected(marked)) << c.rule;
        EXPECT_EQ(ReadFile(score), Unmarked(marked)) << c.rule << ": the input changed";
    }
}

TEST_F(FixTest, AFindingThatCannotBePlacedIsLeftAndReported) {
    const std::string score =
        Write("gap.musicxml", Score({kDivisions1 + Note(2) + Note(2, "C5", kHold),
                                     kDivisions1 + Note(2) + "<forward><duration>2</duration></forward>"}));
    // The part has finished, which the judgement takes for intended; the plug-in's rule alone
    // asks for a fermata where nothing sounds.
    const ToolRun run = Holdsync({"--strict", "--fix", score});
    // Status 1: one finding remains unfixed.
    EXPECT_EQ(run.status, 1);
    // Both report lines share this location prefix: the score's path and line, the measure, and
    // the staff with its name.
    const std::string cell = score + ":5: measure 1 (number 1), staff 2 \"Part 2\"";
    // Part 1 holds 2 quarters in, where part 2 has only a forward, so no note can take the fermata
    // and the reason gives that offset.
    EXPECT_EQ(run.out, cell + ": no fermata where other staves have one\n" + cell +
                           ": not fixed: nothing on the staff sounds where the other staves hold, 2 quarter "
                           "notes into the measure\n" +
                           score + ": no corrected copy written: it would change nothing; 1 remaining\n" +
                           "1 finding in 1 of 1 file; 0 fixed, 1 remaining\n");
    // Without --output-dir the copy would go beside the score, and because nothing was fixed none
    // is written.
    EXPECT_FALSE(fs::exists(scratch / "gap.fixed.musicxml")) << "a copy that would change nothing";
    // Without --strict the judgement counts the gap as intended, so nothing is reported, fixed or
    // left remaining.
    EXPECT_EQ(Holdsync({"--fix", score}).out,
              "no findings in 1 file; 1 judged intended, not shown: --show-intended; 0 fixed, 0 remaining\n");
}

TEST_F(FixTest, ArchivesChangeOnlyInTheirScore) {
    const std::string marked =
        Score({kDivisions1 + Note(4, "C5", kHold), kDivisions1 + Note(4, "C4", "{N}")});
    const std::string container =
        "<container><rootfiles><rootfile full-path=\"music/score.xml\"/></rootfiles></container>";
    // A 3000-byte entry that is not a score, to show that other entries pass through byte for
    // byte.
    const std::string picture(3000, '\x7f');
    // The mimetype entry goes first here, and the copy must keep it first.
    const std::string original = Zip({{"mimetype", "application/vnd.score.musicxml"},
                                      {"META-INF/container.xml", container},
                                      {"music/score.xml", Unmarked(marked)},
                                      {"music/cover.png", picture}});
    // The archive is found by scanning the set folder, not by being named on the command line.
    const std::string archive = Write("set/duo.mxl", original);
    const ToolRun run =
        Holdsync({"--fix", "--output-dir", (scratch / "out").string(), (scratch / "set").string()});
    EXPECT_EQ(run.status, 0) << run.out;
    // The archive itself must stay byte for byte as it was written.
    EXPECT_EQ(ReadFile(archive), original) << "the input changed";

    const std::string copy = ReadFile(scratch / "out" / "duo.fixed.mxl");
    zip_error_t error;
    zip_error_init(&error);
    // With 0 as the last argument libzip does not free the buffer, so `copy` must outlive `zip`.
    zip_source_t* source = zip_source_buffer_create(copy.data(), copy.size(), 0, &error);
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    ASSERT_NE(zip, nullptr);
    // A missing entry gives "(missing)", so a failed comparison shows the name instead of an empty
    // string.
    auto entry = [&](const char* name) {
        std::string bytes;
        zip_file_t* file = zip_fopen(zip, name, 0);
        if (!file) return std::string("(missing)");
        char chunk[4096];
        for (zip_int64_t got; (got = zip_fread(file, chunk, sizeof chunk)) > 0;) bytes.append(chunk, got);
        zip_fclose(file);
        return bytes;
    };
    // Exactly four entries: no entry added or dropped, and the mimetype entry still at index 0.
    EXPECT_EQ(zip_get_num_entries(zip, 0), 4);
    EXPECT_STREQ(zip_get_name(zip, 0, 0), "mimetype");
    EXPECT_EQ(entry("mimetype"), "application/vnd.score.musicxml");
    EXPECT_EQ(entry("META-INF/container.xml"), container);
    EXPECT_EQ(entry("music/cover.png"), picture);
    // Only the score entry differs from the input, and it differs by the expected fermata.
    EXPECT_EQ(entry("music/score.xml"), Expected(marked));
    // On success zip_open_from_source took ownership of the source, so closing the archive
    // releases the source as well.
    zip_close(zip);
    zip_error_fini(&error);
    // The output folder, checked on its own with default options, has no findings.
    EXPECT_EQ(Holdsync({(scratch / "out").string()}).status, 0) << "the copy checks clean";
}

TEST_F(FixTest, ExamplesAreCorrectedIntoCopiesThatDifferOnlyByFermatasAndCheckClean) {
    struct Case {
        std::vector<std::string> options;
        std::string summary;
        std::vector<std::string> copies;  // of the plain scores
        std::string again;                // the copies checked again
    };
    // The piano's lower staff is judged intended and left alone; --strict fixes it as the
    // plug-in reports it.
    const Case cases[] = {
        {{},
         "3 findings in 2 of 4 files; 1 judged intended, not shown: --show-intended; 3 fixed, 0 remaining\n",
         {"chorale-findings"},
         "no findings in 2 files\n"},
        {{"--strict"},
         "4 findings in 3 of 4 files; 4 fixed, 0 remaining\n",
         {"chorale-findings", "song-with-piano"},
         "no findings in 3 files\n"},
    };
    for (const Case& c : cases) {
        // The folder name carries the number of options ("out0", "out1"), so the two runs never
        // share copies.
        const fs::path out = scratch / ("out" + std::to_string(c.options.size()));
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--fix", "--output-dir", out.string(), "examples"});
        const ToolRun run = Holdsync(arguments);
        EXPECT_EQ(run.status, 0) << run.out;
        // The run's last line is its summary; it is compared with the newline put back.
        EXPECT_EQ(Lines(run.out).back() + "\n", c.summary);
        EXPECT_FALSE(fs::exists(out / "chorale-consistent.fixed.musicxml"))
            << "a score without findings is not copied";
        // Only --strict reports the piano's lower staff, so only that case copies song-with-piano.
        EXPECT_EQ(fs::exists(out / "song-with-piano.fixed.musicxml"), c.copies.size() == 2);
        // For each expected copy, every line of the copy is paired with the original line in the
        // same place, so the fix may add text inside lines but never add lines.
        for (const std::string& name : c.copies) {
            const std::string original = ReadFile(fs::path("examples") / (name + ".musicxml"));
            const std::string copy = ReadFile(out / (name + ".fixed.musicxml"));
            std::istringstream originalLines(original), copyLines(copy);
            int changed = 0;
            for (std::string before, after; std::getline(copyLines, after);) {
                ASSERT_TRUE(std::getline(originalLines, before));
                if (before == after) continue;
                ++changed;
                // A changed line must become its original again once one new notations, or a bare
                // fermata, is taken out.
                const bool onlyFermata =
                    Replaced(after, kNew, "") == before || Replaced(after, kInside, "") == before;
                EXPECT_TRUE(onlyFermata) << name << ":\n" << before << "\n" << after;
            }
            // Each copied score must have changed in at least one line.
            EXPECT_GE(changed, 1) << name;
        }
        // The copies are checked again with the same options and must give the summary in `again`.
        std::vector<std::string> again = c.options;
        again.push_back(out.string());
        const ToolRun checked = Holdsync(again);
        EXPECT_EQ(checked.status, 0) << checked.out;
        EXPECT_EQ(checked.out, c.again);
    }
}

TEST_F(FixTest, SelectionsLimitTheFixAndTheCheckOfTheCopy) {
    const std::string score = Write("chorale.musicxml", ReadFile("examples/chorale-findings.musicxml"));
    // Only measures 1 to 3 are checked and fixed; there is no --output-dir, so the copy goes
    // beside the input in scratch.
    const ToolRun run = Holdsync({"--fix", "--measures", "1-3", "--format", "json", score});
    EXPECT_EQ(run.status, 0) << run.out;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    const nlohmann::json& file = report["files"][0];
    EXPECT_EQ(file["copy"], (scratch / "chorale.fixed.musicxml").string());
    // "measure" counts measures from 1 in order, while "measure_number" is the score's own number,
    // so here they differ by one.
    EXPECT_EQ(file["fixed"], nlohmann::json::array({{{"rule", "missing-fermata"},
                                                     {"level", "warning"},
                                                     {"measure", 3},
                                                     {"measure_number", "2"},
                                                     {"staff", 4},
                                                     {"staff_name", "Bass"},
                                                     {"line", 106}}}));
    EXPECT_EQ(file["remaining"], nlohmann::json::array());
    EXPECT_EQ(report["summary"]["fixed"], 1);
    EXPECT_EQ(report["summary"]["remaining"], 0);
    // Measure 5 was outside the selection: the copy still lacks its fermata.
    const ToolRun whole = Holdsync({(scratch / "chorale.fixed.musicxml").string()});
    EXPECT_EQ(whole.status, 1);
    EXPECT_NE(whole.out.find("measure 5 (number 4), staff 2 \"Alto\""), std::string::npos) << whole.out;

    // Staves outside the selection do not vote: without staff 1 the hold is at beat 3.
    const std::string marked =
        Score({kDivisions1 + Note(1, "C5", kHold) + Note(3), kDivisions1 + Note(2) + Note(2, "C5", kHold),
               kDivisions1 + Note(1) + Note(1) + Note(2, "C4", "{N}")});
    // With all three staves voting, staff 1 holds at 0 and staff 2 at quarter 2, one to one, so
    // the earliest moment, 0, would win. With staves 2-3 only staff 2 votes, so the note starting
    // 2 quarters in takes the fermata.
    const std::string three = Write("three.musicxml", Unmarked(marked));
    EXPECT_EQ(Holdsync({"--fix", "--staves", "2-3", three}).status, 0);
    EXPECT_EQ(ReadFile(scratch / "three.fixed.musicxml"), Expected(marked));
}

TEST_F(FixTest, JsonListsTheCopyAndTheRemainingCellsWithTheirReasons) {
    const std::string clean = Write("a.musicxml", Score({kDivisions1 + Note(4), kDivisions1 + Note(4)}));
    const std::string gap =
        Write("b.musicxml", Score({kDivisions1 + Note(4, "C5", kHold),
                                   kDivisions1 + "<forward><duration>4</duration></forward>"}));
    // An empty staff is judged unused; the plug-in's rule alone reports it.
    const ToolRun run = Holdsync({"--strict", "--fix", "--format", "json", clean, gap});
    EXPECT_EQ(run.status, 1);
    const nlohmann::json report = nlohmann::json::parse(run.out);
    // A file without findings gets a null copy and an empty fixed list.
    EXPECT_EQ(report["files"][0]["copy"], nullptr);
    EXPECT_EQ(report["files"][0]["fixed"], nlohmann::json::array());
    // The gap file has a finding, but since nothing could be placed it gets no copy either.
    EXPECT_EQ(report["files"][1]["copy"], nullptr) << "a copy that would change nothing is not written";
    ASSERT_EQ(report["files"][1]["remaining"].size(), 1u);
    EXPECT_EQ(report["files"][1]["remaining"][0]["staff"], 2);
    // Part 1 holds at offset 0, so the reason says "at the start of the measure", not a number of
    // quarters.
    EXPECT_EQ(report["files"][1]["remaining"][0]["reason"],
              "nothing on the staff sounds where the other staves hold, at the start of the measure");
}

TEST_F(FixTest, ACopyThatCannotBeWrittenGivesOneErrorLineAndNoPartialFile) {
    const std::string marked =
        Score({kDivisions1 + Note(4, "C5", kHold), kDivisions1 + Note(4, "C4", "{N}")});
    const std::string first = Write("in/a.musicxml", Unmarked(marked));
    const std::string second = Write("in/b.musicxml", Unmarked(marked));
    const fs::path out = scratch / "out";
    fs::create_directories(out / "a.fixed.musicxml");  // a folder where the copy would go
    const ToolRun run = Holdsync({"--fix", "--output-dir", out.string(), first, second});
    // Status 2 marks an error, which here outweighs the fixed findings.
    EXPECT_EQ(run.status, 2);
    std::vector<std::string> errors;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        if (line.find(": error: ") != std::string::npos) errors.push_back(line);
    // The single error line ends with the system's own text for the failed write.
    EXPECT_EQ(errors, std::vector<std::string>{first + ": error: cannot write the corrected copy " +
                                               (out / "a.fixed.musicxml").string() + ": Is a directory"});
    // The error on a.musicxml did not stop the run: b's copy is complete.
    EXPECT_EQ(ReadFile(out / "b.fixed.musicxml"), Expected(marked)) << "the run went on";
    // Only the blocking directory and b's copy may be left, so an interrupted write must leave no
    // temporary file behind.
    std::vector<std::string> left;
    for (const auto& item : fs::directory_iterator(out)) left.push_back(item.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a.fixed.musicxml", "b.fixed.musicxml"}))
        << "no temporary file";
    // The summary counts the copy that could not be written.
    EXPECT_NE(run.out.find("1 corrected copy not written"), std::string::npos) << run.out;

    // A folder that is a file cannot take the copy either.
    Write("blocked", "a file");
    // The output folder path names an existing file, so the copy has nowhere to go.
    const ToolRun blocked = Holdsync({"--fix", "--output-dir", (scratch / "blocked").string(), first});
    EXPECT_EQ(blocked.status, 2);
    EXPECT_NE(blocked.out.find(first + ": error: cannot write the corrected copy "), std::string::npos);
}

// Nothing is written outside the output folder, nor through a symbolic link beside a score: a
// link where a subfolder, the copy or its temporary file goes gives that score one error line,
// what the link points to stays as it was, and the run goes on with the next score.
TEST_F(FixTest, CopiesAreNeverWrittenThroughASymbolicLink) {
    const std::string marked =
        Score({kDivisions1 + Note(4, "C5", kHold), kDivisions1 + Note(4, "C4", "{N}")});
    // Every reason in the table is followed by this text in the error line.
    const std::string through = "; copies are not written through symbolic links";
    // The temporary name is the copy's name with a leading dot and the process id plus ".tmp"
    // appended; with -j 1 that id is the test process's own.
    const std::string temporary = ".x.fixed.musicxml." + std::to_string(getpid()) + ".tmp";
    struct Case {
        const char* what;
        std::string link;  // where the link stands, in the output folder or beside the score
        bool outputDir;
        std::string reason;
    };
    // Each case puts one link in the way: a subfolder, the copy's name, the temporary name, or,
    // without --output-dir, the copy's name beside the score.
    const Case cases[] = {
        {"a linked subfolder", "out/sub", true,
         "the folder " + (scratch / "out/sub").string() + " is a symbolic link"},
        {"a linked copy name", "out/sub/x.fixed.musicxml", true, "a symbolic link stands at its name"},
        {"a linked temporary name", "out/sub/" + temporary, true,
         "a symbolic link stands at its temporary name " + temporary},
        {"a linked copy name beside the score", "in/sub/x.fixed.musicxml", false,
         "a symbolic link stands at its name"},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty scratch folder, so no link or copy from the previous case
        // is left.
        fs::remove_all(scratch);
        const std::string score = Write("in/sub/x.musicxml", Unmarked(marked));
        Write("in/sub/y.musicxml", Unmarked(marked));
        const std::string target = Write("elsewhere/target", "kept");
        fs::create_directories((scratch / c.link).parent_path());
        // The subfolder link points to the elsewhere folder, and every other link points to the
        // target file, so a write through any of them would show up there.
        fs::create_symlink(c.link == "out/sub" ? scratch / "elsewhere" : fs::path(target), scratch / c.link);
        // One process writes every copy: the test's own, whose temporary names it knows.
        std::vector<std::string> arguments = {"--fix", "-j", "1", (scratch / "in").string()};
        // --output-dir goes right after --fix; without it the copies go beside the scores in
        // in/sub.
        if (c.outputDir)
            arguments.insert(arguments.begin() + 1, {"--output-dir", (scratch / "out").string()});
        const ToolRun run = Holdsync(arguments);
        const fs::path copies = scratch / (c.outputDir ? "out/sub" : "in/sub");
        EXPECT_EQ(run.status, 2) << c.what;
        EXPECT_NE(run.out.find(score + ": error: cannot write the corrected copy " +
                               (copies / "x.fixed.musicxml").string() + ": " + c.reason + through + "\n"),
                  std::string::npos)
            << c.what << "\n"
            << run.out;
        // The elsewhere folder must hold only target, still with its text "kept": nothing was
        // created or written through the link.
        std::vector<std::string> elsewhere;
        for (const auto& item : fs::directory_iterator(scratch / "elsewhere"))
            elsewhere.push_back(item.path().filename().string());
        EXPECT_EQ(elsewhere, std::vector<std::string>{"target"}) << c.what;
        EXPECT_EQ(ReadFile(target), "kept") << c.what;
        // When out/sub itself is the link, y's copy would go through it too, so y is checked only
        // in the other cases.
        if (c.link != "out/sub") {
            EXPECT_EQ(ReadFile(copies / "y.fixed.musicxml"), Expected(marked))
                << c.what << ": the run went on";
        }
    }
}

// A worker that dies while it writes a copy (here at the limit on the size of the files it may
// write) leaves its temporary file behind: the tool, which knows the name, removes it. The
// other scores' copies are written.
TEST_F(FixTest, AWorkerThatDiesWhileWritingACopyLeavesNoTemporaryFile) {
    const std::string marked =
        Score({kDivisions1 + Note(4, "C5", kHold), kDivisions1 + Note(4, "C4", "{N}")});
    Write("in/a.musicxml", Unmarked(marked));
    // A long comment makes the copy larger than the limit.
    const std::string large =
        Write("in/b.musicxml", Unmarked(marked) + "<!--" + std::string(256 << 10, '-') + "-->\n");
    Write("in/c.musicxml", Unmarked(marked));
    const fs::path out = scratch / "out";
    // The real tool runs in a shell with its report sent to a file, so the limit binds the tool
    // and its workers and not this test; the report must stay under the limit too.
    const std::string command = std::string(HOLDSYNC_CLI_PATH) + " --fix -j 2 --output-dir " + out.string() +
                                " " + (scratch / "in").string() + " >" + (scratch / "report").string();
    const pid_t child = fork();
    if (child == 0) {
        // A write past 65536 bytes raises SIGXFSZ, whose default action ends the writing process;
        // children inherit the limit.
        const rlimit limit{64 << 10, 64 << 10};
        setrlimit(RLIMIT_FSIZE, &limit);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails; _exit leaves without running the test process's exit
        // handlers in the child.
        _exit(126);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Exit status 2: the tool itself finished and reported the error, while only the worker died.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    const std::string report = ReadFile(scratch / "report");
    EXPECT_NE(report.find(large + ": error: the worker process checking the file stopped: killed by signal " +
                          std::to_string(SIGXFSZ)),
              std::string::npos)
        << report;
    // Only a's and c's copies remain: no copy of b and no temporary file.
    std::vector<std::string> left;
    for (const auto& item : fs::directory_iterator(out)) left.push_back(item.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a.fixed.musicxml", "c.fixed.musicxml"}));
}

TEST_F(FixTest, CopiesNeverTakeThePlaceOfAnInputOrOfEachOther) {
    const std::string marked =
        Score({kDivisions1 + Note(4, "C5", kHold), kDivisions1 + Note(4, "C4", "{N}")});
    const std::string first = Write("one/s.musicxml", Unmarked(marked));
    const std::string second = Write("two/s.musicxml", Unmarked(marked));
    const std::string out = (scratch / "out").string();
    const ToolRun run = Holdsync({"--fix", "--output-dir", out, first, second});
    EXPECT_EQ(run.status, 2);
    // Both inputs are named s.musicxml, so both copies would land at out/s.fixed.musicxml; the
    // second is refused and named against the first.
    EXPECT_NE(run.out.find(second + ": error: the corrected copy " + out +
                           "/s.fixed.musicxml would replace that of " + first),
              std::string::npos)
        << run.out;

    // first's copy would be three/s.fixed.musicxml, which is itself an input of the same run.
    const std::string input = Write("three/s.fixed.musicxml", Unmarked(marked));
    const ToolRun own = Holdsync({"--fix", "--output-dir", (scratch / "three").string(), first, input});
    EXPECT_EQ(own.status, 2);
    EXPECT_NE(
        own.out.find(first + ": error: the corrected copy " + input + " would replace a score of this run"),
        std::string::npos)
        << own.out;
    // The input that the copy would have replaced must stay untouched.
    EXPECT_EQ(ReadFile(input), Unmarked(marked));
}

TEST_F(FixTest, OptionsThatDoNotGoTogether) {
    const std::string score = Write("s.musicxml", Score({kDivisions1 + Note(4)}));
    // --output-dir without --fix is a usage error.
    EXPECT_EQ(Holdsync({"--output-dir", "x", score}).status, 2);
    // --fix together with --demo is a usage error.
    EXPECT_EQ(Holdsync({"--fix", "--demo"}).status, 2);
    // Fixing a score without findings succeeds and writes no copy.
    EXPECT_EQ(Holdsync({"--fix", score}).status, 0);
    EXPECT_FALSE(fs::exists(scratch / "s.fixed.musicxml"));
}

TEST_F(FixTest, TimewiseScoresAreCorrectedInTheirOwnLayout) {
    // Measure 2 holds in part P1 at quarter 0, so P2's first note there takes the fermata; the
    // score keeps its timewise layout in the copy.
    const std::string marked =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-timewise version=\"4.0\">\n<part-list>"
        "<score-part id=\"P1\"><part-name>A</part-name></score-part>"
        "<score-part id=\"P2\"><part-name>B</part-name></score-part></part-list>\n"
        "<measure number=\"1\"><part id=\"P1\">" +
        kDivisions1 + Note(4) + "</part><part id=\"P2\">" + kDivisions1 + Note(4) +
        "</part></measure>\n<measure number=\"2\"><part id=\"P1\">" + Note(2, "C5", kHold) + Note(2, "C5") +
        "</part><part id=\"P2\">" + Note(2, "C4", "{N}") + Note(2) + "</part></measure>\n</score-timewise>\n";
    const std::string score = Write("timewise.xml", Unmarked(marked));
    const ToolRun run = Holdsync({"--fix", score});
    EXPECT_EQ(run.status, 0) << run.out;
    // The copy keeps the input's .xml extension.
    EXPECT_EQ(ReadFile(scratch / "timewise.fixed.xml"), Expected(marked));
}

TEST_F(FixTest, ScoresInAnotherEncodingAreCheckedButNotCorrected) {
    // Only the encoding declaration changes; the bytes are the same as in the UTF-8 scores.
    const std::string score = Write(
        "latin.xml",
        Replaced(Score({kDivisions1 + Note(4, "C5", kHold), kDivisions1 + Note(4)}), "UTF-8", "ISO-8859-1"));
    const ToolRun run = Holdsync({"--fix", score});
    // The check still runs, but the refusal to correct is an error, giving status 2.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find(score + ": error: cannot correct the score: its text is not stored as UTF-8\n"),
              std::string::npos)
        << run.out;
    EXPECT_FALSE(fs::exists(scratch / "latin.fixed.xml"));
}

// In **kern the fermata goes into the chosen token after each note's pitch and accidentals,
// before its beam and tie signs; in MEI it is an attribute of the note's, chord's or rest's
// start tag. Text between [[ and ]] is in the copy only. The plug-in's findings are each
// placed, as in the MusicXML cases: the final rests the judgement would take for intended too.
TEST_F(FixTest, KernAndMeiCopiesDifferOnlyByTheirFermatasAndCheckClean) {
    struct Case {
        const char* name;
        std::string marked;
    };
    // In the kern case the two notes in one bass token are one finding with a fermata on each, so
    // five insertions make four findings; in the MEI case the four insertions (a note, a chord, a
    // rest and a measure rest) are the four findings.
    const Case cases[] = {
        {"chorale.krn",
         "!!!OTL: A chorale\n"
         "**kern\t**kern\t**dynam\t**kern\n"
         "*I\"Bass\t*I\"Alto\t*\t*I\"Soprano\n"
         "*M4/4\t*M4/4\t*\t*M4/4\n"
         "=1\t=1\t=1\t=1\n"
         "4C\t4e\tp\t4cc\n"
         "4D[[;]]\t4f#[[;]]L\t.\t4dd;\n"
         ".\t8gJ\t.\t.\n"
         "2E\t2g\t.\t2ee\n"
         "=2\t=2\t=2\t=2\n"
         "1C[[;]] 1G-[[;]]\t1r[[;]]\t.\t1cc;\n"
         "==\t==\t==\t==\n"
         "*-\t*-\t*-\t*-\n"},
        {"chorale.mei",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<mei xmlns=\"http://www.music-encoding.org/ns/mei\" meiversion=\"4.0.1\">\n"
         "<music><body><mdiv><score>\n"
         "<scoreDef meter.count=\"4\" meter.unit=\"4\"><staffGrp>\n"
         "<staffDef n=\"1\" label=\"Soprano\"/><staffDef n=\"2\" label=\"Alto\"/><staffDef n=\"3\" "
         "label=\"Bass\"/>\n"
         "</staffGrp></scoreDef>\n"
         "<section>\n"
         "<measure n=\"1\">\n"
         "<staff n=\"1\"><layer n=\"1\"><note pname=\"c\" oct=\"5\" dur=\"4\"/><note xml:id=\"s2\" "
         "pname=\"d\" "
         "oct=\"5\" dur=\"4\"/><note pname=\"e\" oct=\"5\" dur=\"2\"/></layer></staff>\n"
         "<staff n=\"2\"><layer n=\"1\"><note pname=\"e\" oct=\"4\" dur=\"4\"/><beam><note pname=\"f\" "
         "oct=\"4\" accid=\"s\" dur=\"8\"[[ fermata=\"above\"]]/><note pname=\"g\" oct=\"4\" "
         "dur=\"8\"/></beam><note pname=\"g\" oct=\"4\" dur=\"2\"/></layer></staff>\n"
         "<staff n=\"3\"><layer n=\"1\"><note pname=\"c\" oct=\"3\" dur=\"4\"/><chord\n"
         "    dur=\"4\"[[ fermata=\"above\"]]><note pname=\"d\" oct=\"3\"/><note pname=\"a\" "
         "oct=\"3\"/></chord><note "
         "pname=\"e\" oct=\"3\" dur=\"2\"/></layer></staff>\n"
         "<fermata staff=\"1\" startid=\"#s2\"/>\n"
         "</measure>\n"
         "<measure n=\"2\">\n"
         "<staff n=\"1\"><layer n=\"1\"><note pname=\"c\" oct=\"5\" dur=\"1\"/></layer></staff>\n"
         "<staff n=\"2\"><layer n=\"1\"><rest dur=\"1\"[[ fermata=\"above\"]] /></layer></staff>\n"
         "<staff n=\"3\"><layer n=\"1\"><mRest[[ fermata=\"above\"]]/></layer></staff>\n"
         "<fermata staff=\"1\" tstamp=\"1\"/>\n"
         "</measure>\n"
         "</section>\n"
         "</score></mdiv></body></music>\n"
         "</mei>\n"},
    };
    for (const Case& c : cases) {
        const std::string score = Write(c.name, Unmarked(c.marked));
        const ToolRun run = Holdsync({"--strict", "--fix", "--format", "json", score});
        EXPECT_EQ(run.status, 0) << c.name << "\n" << run.out;
        const nlohmann::json report = nlohmann::json::parse(run.out);
        EXPECT_EQ(report["summary"]["fixed"], 4) << c.name;
        EXPECT_EQ(report["summary"]["remaining"], 0) << c.name;
        // The copy goes beside the input, named stem + ".fixed" + extension, such as
        // chorale.fixed.krn.
        const fs::path copy =
            scratch / (fs::path(c.name).stem().string() + ".fixed" + fs::path(c.name).extension().string());
        EXPECT_EQ(report["files"][0]["copy"], copy.string());
        EXPECT_EQ(ReadFile(copy), Expected(c.marked)) << c.name;
        EXPECT_EQ(ReadFile(score), Unmarked(c.marked)) << c.name << ": the input changed";
        // Checked again under --strict, the copy has no findings left.
        EXPECT_EQ(Holdsync({"--strict", copy.string()}).out, "no findings in 1 file\n") << c.name;
    }
}

TEST(FermataMarkup, CutOrBrokenNotesAreReadAsNothingAndNeverPastTheirText) {
    // The note holds '>' and '/' inside an attribute value, a comment, a CDATA section and a
    // processing instruction, each of which a scan must step over without reading it as a tag.
    const std::string note =
        "<note a='>/'><!-- c --><pitch><step>C</step></pitch><![CDATA[<x>]]><?pi <y>?>"
        "<notations><slur/></notations></note>";
    ASSERT_TRUE(FermataInsertion(note, 0, 'U').has_value());
    // Every proper prefix of the note, including the empty one, must give no insertion, so a cut
    // note is never read past its end.
    for (size_t length = 0; length < note.size(); ++length)
        EXPECT_FALSE(FermataInsertion(note.substr(0, length), 0, 'U').has_value()) << length;
    struct Case {
        std::string text;
        size_t at;
    };
    // Broken cases: mismatched nesting, the wrong element name, an empty element, a lone end tag,
    // a start position that is not at a tag, and a position past the end.
    const Case broken[] = {
        {"<note><pitch></note></pitch>", 0},
        {"<notes><pitch/></notes>", 0},
        {"<note/>", 0},
        {"</note>", 0},
        {"x<note></note>", 0},
        {"<note></note>", 99},
    };
    for (const Case& c : broken) EXPECT_FALSE(FermataInsertion(c.text, c.at, 'U').has_value()) << c.text;
}

TEST_F(FixTest, AFermataTiedOverTheBarlineGetsNoSecondFermataNorAFalseAllClear) {
    using judgement_test::N;
    // The lambda gives each voice a two-measure line; the soprano gets its flag strings on the
    // second measure's note, the other voices on the first's.
    const auto tied = [](const std::string& pitch, const std::string& held, bool soprano) {
        return std::vector<std::string>{N(2, pitch) + N(2, held, soprano ? "[" : "[f"),
                                        N(1, held, soprano ? "]f" : "]") + N(1, "rest") + N(2, "rest")};
    };
    const std::string score =
        Write("tied.musicxml", judgement_test::Score({{"Soprano", tied("C5", "E5", true)},
                                                      {"Alto", tied("A4", "G4", false)},
                                                      {"Tenor", tied("E4", "C4", false)},
                                                      {"Bass", tied("A2", "C3", false)}}));
    // The plug-in's rule alone sees four gaps; every one of them holds through its tie.
    const ToolRun strict = Holdsync({"--strict", "--fix", "--format", "json", score});
    // Status 1 with no copy: all four findings remain, because each staff already holds through
    // its tied note.
    EXPECT_EQ(strict.status, 1);
    const nlohmann::json file = nlohmann::json::parse(strict.out)["files"][0];
    EXPECT_EQ(file["copy"], nullptr);
    EXPECT_EQ(file["fixed"], nlohmann::json::array());
    ASSERT_EQ(file["remaining"].size(), 4u);
    // The first remaining finding is the soprano's, whose fermata is in measure 2; the second
    // cites measure 1.
    EXPECT_EQ(
        file["remaining"][0]["reason"],
        "the staff holds with the others already: its fermata in measure 2 stands on a note tied over the "
        "barline");
    EXPECT_EQ(
        file["remaining"][1]["reason"],
        "the staff holds with the others already: its fermata in measure 1 stands on a note tied over the "
        "barline");
    EXPECT_FALSE(fs::exists(scratch / "tied.fixed.musicxml"));
    // Judged, they are intended: nothing to fix, and nothing said to be fixed.
    const ToolRun judged = Holdsync({"--fix", score});
    EXPECT_EQ(judged.status, 0);
    EXPECT_EQ(judged.out,
              "no findings in 1 file; 4 judged intended, not shown: --show-intended; 0 fixed, 0 remaining\n");
}

TEST_F(FixTest, FermatasAreNotWrittenWhereANotationProgramWouldDrawThemOutOfLine) {
    using judgement_test::Back;
    using judgement_test::N;
    struct Case {
        const char* placement;
        std::string part;  // the second part's measure, beside a flute holding a whole note
        int staves;
        int staff;           // the finding's staff
        std::string placed;  // the note that takes the fermata, with it; "" when none may
        std::string reason;
    };
    // An empty `placed` means no note may take the fermata and `reason` is the expected remaining
    // reason; otherwise `reason` is empty and `placed` must appear in the copy.
    const Case cases[] = {
        {"an invisible rest alone", N(4, "rest", "x"), 1, 2, "",
         "only an invisible rest sounds on the staff where the other staves hold, at the start of the "
         "measure"},
        {"a visible voice beside the invisible rest", N(4, "rest", "x") + Back(4) + N(4, "A4", "v"), 1, 2,
         N(4, "A4", "vf"), ""},
        {"a cue-sized note alone", N(4, "A4", "c"), 1, 2, "",
         "only a cue-sized note sounds on the staff where the other staves hold, at the start of the "
         "measure"},
        {"a voice of normal size beside the cue", N(4, "A4", "c") + Back(4) + N(4, "F4", "v"), 1, 2,
         N(4, "F4", "vf"), ""},
        {"a note crossing from the upper staff alone", N(1, "C4", "d") + N(1, "E4") + N(2, "G4"), 2, 3, "",
         "only a note crossing from another staff sounds on the staff where the other staves hold, at the "
         "start "
         "of the measure"},
        {"the lower staff's own voice beside the crossing note",
         N(1, "C4", "d") + N(1, "E4") + N(2, "G4") + Back(4) + N(4, "C3", "2"), 2, 3, N(4, "C3", "2f"), ""},
    };
    // The flute holds on staff 1, and the piano's staves follow it, so a two-staff piano's lower
    // staff is staff 3.
    for (const Case& c : cases) {
        const std::string score =
            Write("out-of-line.musicxml",
                  judgement_test::Score({{"Flute", {N(4, "C5", "f")}}, {"Piano", {c.part}, c.staves}}));
        // The previous case's copy is removed, so a stale copy cannot satisfy the search below.
        fs::remove(scratch / "out-of-line.fixed.musicxml");
        const ToolRun run = Holdsync({"--strict", "--fix", "--format", "json", score});
        const nlohmann::json file = nlohmann::json::parse(run.out)["files"][0];
        std::string reason;
        // The reason stays empty unless a remaining finding is on the case's staff.
        for (const auto& left : file["remaining"])
            if (left["staff"] == c.staff) reason = left["reason"];
        EXPECT_EQ(reason, c.reason) << c.placement;
        if (c.placed.empty()) continue;
        const std::string copy = ReadFile(scratch / "out-of-line.fixed.musicxml");
        EXPECT_NE(copy.find(c.placed), std::string::npos) << c.placement << "\n" << copy;
    }
}

// The command-line tool: exit statuses, output formats, selections, error lines for bad
// input, progress, and the findings on the examples and the demo score.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/holdsync_app.h"
#include "cli/outcome_wire.h"
#include "cli/plugin_run.h"
#include "cli/workers.h"
#include "tests/cli_support.h"
#include "tests/musicxml_support.h"

using namespace musicxml_test;
using namespace cli_test;
namespace fs = std::filesystem;

// ReadFinding turns the text of a message box back into a measure, a measure number, a staff and a
// staff name. The cases pin down the edges of that reading: the staff name runs from after the
// first "Staff N: " to the end of the text, a measure number may be empty or not a number, and a
// text whose number is never closed, or that reports no inconsistency, gives no finding.
TEST(CliFindings, AreReadBackFromTheMessageText) {
    // One message text, whether a finding should be read from it, and the four fields expected
    // when it is.
    struct Case {
        std::string text;
        bool read;
        int measure;
        std::string number;
        int staff;
        std::string name;
    };
    // In the third case the number "A4b" is kept as text, the staff is the 1 of the first "Staff
    // 1: ", and the name is all of "x)\n\nStaff 9: y", so a later Staff line starts no second
    // staff. The fourth case ends inside "(Measure number: 4" and reads as nothing.
    const Case cases[] = {
        {"This measure has no fermata:\nMeasure 12\n(Measure number: 12)\n\nStaff 2: Alto", true, 12, "12", 2,
         "Alto"},
        {"This measure has no fermata:\nMeasure 3\n(Measure number: )\n\nStaff 10: ", true, 3, "", 10, ""},
        {"This measure has no fermata:\nMeasure 4\n(Measure number: A4b)\n\nStaff 1: x)\n\nStaff 9: y", true,
         4, "A4b", 1, "x)\n\nStaff 9: y"},
        {"This measure has no fermata:\nMeasure 4\n(Measure number: 4", false, 0, "", 0, ""},
        {"No fermata inconsistencies were found.", false, 0, "", 0, ""},
    };
    for (const Case& c : cases) {
        const std::optional<Finding> finding = ReadFinding(c.text);
        // An ASSERT ends the whole test at the first case whose outcome differs, so no field is
        // checked on an absent finding and no later case runs.
        ASSERT_EQ(finding.has_value(), c.read) << c.text;
        // A text that was rightly not read has no fields left to compare.
        if (!finding) continue;
        EXPECT_EQ(finding->measure, c.measure);
        EXPECT_EQ(finding->measureNumber, c.number);
        EXPECT_EQ(finding->staff, c.staff);
        EXPECT_EQ(finding->staffName, c.name);
    }
}

// Each input after the first is bad in its own way. Every one gets one error line on standard
// output, in the order the inputs are named, and the run goes on to the rest. Standard error stays
// empty, and the status is 2 because some files could not be checked.
TEST_F(CliTest, EveryBadInputGivesOneErrorLineAndTheRunGoesOn) {
    const std::string good = Write("a-good.musicxml", Consistent());
    // Never written, so opening it fails with the system's "No such file or directory".
    const std::string missing = (scratch / "b-missing.musicxml").string();
    const std::string loop = (scratch / "c-loop.xml").string();
    // A link that points at itself, so opening it fails with the system's error for too many
    // levels of links.
    fs::create_symlink(loop, loop);
    const std::string page = Write("d-page.xml", "<html><body>not a score</body></html>");
    const std::string broken =
        Write("e-broken.musicxml", "<score-partwise>\n<part-list>\n</score-partwise>\n");
    // A valid archive whose container names no rootfile and which holds no .musicxml or .xml
    // entry.
    const std::string empty = Write("f-empty.mxl", Zip({{"META-INF/container.xml", "<container/>"}}));
    // The entry declares 0x7FFFFFFF bytes, the 2147483647 in the expected line. That is above the
    // 134217728-byte limit, so the archive is refused on the size it declares.
    const std::string bomb = Write("g-bomb.mxl", ZipDeclaring("score.musicxml", Consistent(), 0x7FFFFFFF));
    // A well-formed score with an empty part-list fails for its lack of parts, not as XML.
    const std::string noParts = Write("h-noparts.xml", "<score-partwise><part-list/></score-partwise>");
    // A folder holding none of the searched extensions is an error of its own, not an empty
    // success.
    const std::string nothing = (scratch / "i-folder").string();
    fs::create_directories(nothing);

    // One good file and eight bad ones: the summary counts the one checked file apart from the
    // eight that could not be checked.
    const ToolRun run = Holdsync({good, missing, loop, page, broken, empty, bomb, noParts, nothing});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(
        Lines(run.out),
        (std::vector<std::string>{
            missing + ": error: cannot open the file: No such file or directory",
            loop + ": error: cannot open the file: Too many levels of symbolic links",
            page + ": error: not MusicXML: the document is <html>, not <score-partwise> or <score-timewise>",
            broken + ": error: malformed XML at line 3, column 3: Start-end tags mismatch",
            empty +
                ": error: no score in the archive (no rootfile in META-INF/container.xml, no .musicxml or "
                ".xml file)",
            bomb +
                ": error: the archive's entry score.musicxml would expand to 2147483647 bytes, more than the "
                "limit of 134217728",
            noParts + ": error: the score has no parts",
            nothing + ": error: no .musicxml, .xml, .mxl, .krn or .mei files in the folder",
            "no findings in 1 file, 8 files could not be checked",
        }));
}

// A consistent score gives status 0 and only the summary line. Each wrong argument list gives
// status 2, with its message somewhere in standard error, and --help alone gives 0.
TEST_F(CliTest, ExitStatusIsZeroForConsistentScoresAndTwoForWrongArguments) {
    const std::string good = Write("good.musicxml", Consistent());
    const ToolRun clean = Holdsync({good});
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.out, "no findings in 1 file\n");

    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // Messages are matched as parts of the error text, so the font case checks only the start of
    // the list of choices. A range from 0, a reversed range like 5-2 and a word all give the same
    // range message. "maestro" is refused while "Maestro" is a choice, so font names must match
    // case exactly.
    const Case cases[] = {
        {{}, "name at least one score or folder, or --demo"},
        {{"--demo", good}, "checks the demo score alone; name no files with it"},
        {{"--web", good}, "prints where the web page is; give it alone"},
        {{"--measures", "0-3", good}, "expected A-B or A"},
        {{"--staves", "5-2", good}, "expected A-B or A"},
        {{"--measures", "x", good}, "expected A-B or A"},
        {{"--format", "xml", good}, "xml not in {text,json,sarif,boxes,html}"},
        {{"--music-font", "maestro", good}, "maestro not in {Maestro,Maestro Wide,EngraverFontSet,Jazz,"},
        {{"--frobnicate", good}, "The following argument was not expected: --frobnicate"},
    };
    // The status is checked before the message, and the whole error text is printed if the message
    // is not found in it.
    for (const Case& c : cases) {
        const ToolRun run = Holdsync(c.arguments);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // Help exits with 0, unlike every wrong argument list above.
    EXPECT_EQ(Holdsync({"--help"}).status, 0);
}

// The expected lines show that subfolders are searched, that "b.MXL" is taken as an archive
// despite its upper-case extension, and that "notes.txt" is skipped. They also show that the
// container.xml under META-INF is not reported as a score. The files are listed by path, so
// "a/one.musicxml" comes before "b.MXL".
TEST_F(CliTest, FoldersAreSearchedRecursivelyForTheThreeExtensionsInNameOrder) {
    Write("set/b.MXL", "not a zip");
    Write("set/a/one.musicxml", "<x/>");
    Write("set/a/META-INF/container.xml", "<container/>");
    Write("set/c.xml", "<y/>");
    Write("set/notes.txt", "<z/>");
    const ToolRun run = Holdsync({(scratch / "set").string()});
    // Only error lines are kept, and the scratch folder's path is cut from each. For example,
    // "<scratch>/set/c.xml: error: ..." becomes "/set/c.xml: error: ...", so the expectation does
    // not depend on the temporary folder or the process id.
    std::string files;
    for (const std::string& line : Lines(run.out))
        if (line.find(": error: ") != std::string::npos) files += line.substr(scratch.string().size()) + "\n";
    EXPECT_EQ(
        files,
        "/set/a/one.musicxml: error: not MusicXML: the document is <x>, not <score-partwise> or "
        "<score-timewise>\n"
        "/set/b.MXL: error: not a compressed MusicXML (.mxl) archive: it is not a zip file\n"
        "/set/c.xml: error: not MusicXML: the document is <y>, not <score-partwise> or <score-timewise>\n");
}

TEST_F(CliTest, JsonGivesFindingsWarningsAndErrorsPerFile) {
    const std::string good = Write("good.musicxml", Consistent());
    // Part P1 has two measures and P2 only one, which gives the padding warning and no finding.
    const std::string padded = Write(
        "padded.musicxml", Partwise({{"P1", "A"}, {"P2", "B"}},
                                    "<part id=\"P1\"><measure number=\"1\"/><measure number=\"2\"/></part>"
                                    "<part id=\"P2\"><measure number=\"1\"/></part>"));
    // The missing file alone sets status 2, even though neither existing file has a finding.
    const ToolRun run = Holdsync({"--format", "json", good, padded, (scratch / "missing.xml").string()});
    EXPECT_EQ(run.status, 2);
    const nlohmann::json report = nlohmann::json::parse(run.out);
    // Files keep the order in which they were named, so the indexes below are good, padded and
    // missing.
    ASSERT_EQ(report["files"].size(), 3u);
    EXPECT_EQ(report["files"][0]["file"], good);
    EXPECT_EQ(report["files"][0]["findings"], nlohmann::json::array());
    EXPECT_EQ(report["files"][1]["warnings"],
              nlohmann::json::array({"part \"B\" has 1 measures, padded with empty measures to 2"}));
    EXPECT_EQ(report["files"][2]["errors"],
              nlohmann::json::array({"cannot open the file: No such file or directory"}));
    EXPECT_EQ(report["files"][0]["intended"], nlohmann::json::array());
    // The padding warning is not a finding, so findings stays 0. The unopened file still counts
    // among the 3 files.
    EXPECT_EQ(report["summary"], nlohmann::json({{"files", 3},
                                                 {"findings", 0},
                                                 {"files_with_findings", 0},
                                                 {"files_with_errors", 1},
                                                 {"notes", 0},
                                                 {"intended", 0}}));
}

// The in-process runs compare progress on and off. Standard output must be the same either way,
// and with progress off standard error is empty.
TEST_F(CliTest, ProgressGoesToTheTerminalOnlyAndNeverToTheReport) {
    const std::string first = Write("one.musicxml", Consistent());
    const std::string second = Write("two.musicxml", Consistent());
    const ToolRun quiet = Holdsync({first, second});
    EXPECT_EQ(quiet.err, "");
    const ToolRun shown = Holdsync({"-j", "1", first, second}, true);
    EXPECT_EQ(shown.out, quiet.out);
    // With one worker the line is cleared and redrawn as "[done/total] file" before each file. The
    // count is 0 while the first file is checked and 1 while the second is, and a final clear
    // leaves the terminal line empty.
    EXPECT_EQ(shown.err, "\r\033[K[0/2] " + first + "\r\033[K\r\033[K[1/2] " + second + "\r\033[K\r\033[K");
    // With workers, the count is of the files all of them have finished, next to the file
    // most recently started.
    const ToolRun workers = Holdsync({"-j", "2", first, second}, true);
    EXPECT_EQ(workers.out, quiet.out);
    // Both "[0/2]" lines appear before any count rises, so both files were handed out before
    // either finished. The count then goes to 1 and 2, still next to the second, most recently
    // started name.
    EXPECT_EQ(workers.err, "\r\033[K[0/2] " + first + "\r\033[K[0/2] " + second + "\r\033[K[1/2] " + second +
                               "\r\033[K[2/2] " + second + "\r\033[K");

    // The tool itself writes nothing to a standard error that is not a terminal.
    const std::string command = std::string(HOLDSYNC_CLI_PATH) + " " + first + " " + second + " >" +
                                (scratch / "out").string() + " 2>" + (scratch / "err").string();
    const int status = std::system(command.c_str());
    // std::system returns a wait status, so the exit code is read with WIFEXITED and WEXITSTATUS.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(fs::file_size(scratch / "err"), 0u);
    EXPECT_EQ(fs::file_size(scratch / "out"), quiet.out.size());
}

TEST_F(CliTest, ExamplesGiveTheExpectedFindings) {
    // The piano's fermata is written once, on its upper staff: the tool takes the lower
    // staff's finding for intended, where the plug-in (and --strict) reports it.
    const std::string piano = "examples/song-with-piano.musicxml:43: ";
    // The piano's cell is shared by the --show-intended line and the --strict line below.
    const std::string pianoCell = "measure 2 (number 2), staff 3 \"Piano (2)\"";
    const std::vector<std::string> findings = {
        "examples/chorale-findings.musicxml:106: measure 3 (number 2), staff 4 \"Bass\"",
        "examples/chorale-findings.musicxml:61: measure 5 (number 4), staff 2 \"Alto\"",
        "examples/duet.mxl:48: measure 4 (number 4), staff 2 \"Clarinet in B\u266d\""};
    const ToolRun run = Holdsync({"examples"});
    // Status 1 means findings and no errors. The piano finding is counted in the summary only as
    // judged intended.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Lines(run.out),
              (std::vector<std::string>{
                  findings[0] + kFinding, findings[1] + kFinding, findings[2] + kFinding,
                  "3 findings in 2 of 4 files; 1 judged intended, not shown: --show-intended"}));
    // With --show-intended the piano line is the fourth, after the three findings of files that
    // come earlier in name order. It carries the reason and the detail before the rule.
    EXPECT_EQ(Lines(Holdsync({"--show-intended", "examples"}).out)[3],
              piano + "intended (same-player): " + pianoCell +
                  ": no fermata where other staves have one; the fermata of \"Piano\" is written on staff 2, "
                  "for the part's staves together [missing-fermata]");
    // --strict drops the rule tag and the judgement, so the piano cell is reported like any other
    // finding and its file is counted among the three with findings.
    const ToolRun strict = Holdsync({"--strict", "examples"});
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(Lines(strict.out),
              (std::vector<std::string>{findings[0] + kStrictFinding, findings[1] + kStrictFinding,
                                        findings[2] + kStrictFinding, piano + pianoCell + kStrictFinding,
                                        "4 findings in 3 of 4 files"}));
    // The same findings whichever of the six fonts the fermatas are drawn in.
    EXPECT_EQ(Holdsync({"--music-font", "Broadway Copyist", "examples"}).out, run.out);
}

TEST_F(CliTest, ExamplesInJsonAndAsMessageBoxes) {
    const nlohmann::json report = nlohmann::json::parse(Holdsync({"--format", "json", "examples"}).out);
    ASSERT_EQ(report["files"].size(), 4u);
    EXPECT_EQ(report["files"][0]["findings"], nlohmann::json::array());
    EXPECT_EQ(report["files"][1]["findings"][0], nlohmann::json({{"rule", "missing-fermata"},
                                                                 {"level", "warning"},
                                                                 {"measure", 3},
                                                                 {"measure_number", "2"},
                                                                 {"staff", 4},
                                                                 {"staff_name", "Bass"},
                                                                 {"line", 106}}));
    EXPECT_EQ(report["files"][3]["findings"], nlohmann::json::array());
    // A judged finding carries the same fields as a finding, plus a detail sentence and a reason.
    EXPECT_EQ(report["files"][3]["intended"],
              nlohmann::json::array({{{"rule", "missing-fermata"},
                                      {"level", "warning"},
                                      {"measure", 2},
                                      {"measure_number", "2"},
                                      {"staff", 3},
                                      {"staff_name", "Piano (2)"},
                                      {"line", 43},
                                      {"detail",
                                       "the fermata of \"Piano\" is written on staff 2, for the part's "
                                       "staves together"},
                                      {"reason", "same-player"}}}));
    EXPECT_EQ(report["files"][2]["score_entry"], "duet.musicxml");
    EXPECT_EQ(report["files"][2]["findings"][0]["line"], 48);
    EXPECT_EQ(report["summary"], nlohmann::json({{"files", 4},
                                                 {"findings", 3},
                                                 {"files_with_findings", 2},
                                                 {"files_with_errors", 0},
                                                 {"notes", 0},
                                                 {"intended", 1}}));

    // --strict: the plug-in's findings as they stand, without rules, levels or judgement.
    const nlohmann::json strict =
        nlohmann::json::parse(Holdsync({"--strict", "--format", "json", "examples"}).out);
    // In strict JSON only the cell and the line are left, and the piano cell moves from intended
    // to findings.
    EXPECT_EQ(strict["files"][3]["findings"], nlohmann::json::array({{{"measure", 2},
                                                                      {"measure_number", "2"},
                                                                      {"staff", 3},
                                                                      {"staff_name", "Piano (2)"},
                                                                      {"line", 43}}}));
    // The intended key is absent, not an empty array.
    EXPECT_FALSE(strict["files"][3].contains("intended"));
    EXPECT_EQ(strict["summary"]["findings"], 4);

    // Each box is printed under its file's name, with a title underlined by as many dashes as it
    // has characters: 11 for "Fermatas OK" and 15 for "Missing Fermata". A blank line follows each
    // box.
    const ToolRun boxes =
        Holdsync({"--format", "boxes", "examples/chorale-consistent.musicxml", "examples/duet.mxl"});
    EXPECT_EQ(boxes.status, 1);
    EXPECT_EQ(
        boxes.out,
        "examples/chorale-consistent.musicxml:\n"
        "Fermatas OK\n-----------\nNo fermata inconsistencies were found.\n\n"
        "examples/duet.mxl:\n"
        "Missing Fermata\n---------------\nThis measure has no fermata:\nMeasure 4\n(Measure number: 4)\n\n"
        "Staff 2: Clarinet in B\u266d\n\n"
        "1 finding in 1 of 2 files\n");
}

// chorale-findings has findings at measure 3 on staff 4 and at measure 5 on staff 2. Each case
// lists the measures still found under a selection, in report order.
TEST_F(CliTest, SelectionsLimitTheMeasuresAndStavesScanned) {
    const std::string file = "examples/chorale-findings.musicxml";
    struct Case {
        std::vector<std::string> options;
        std::vector<int> measures;  // of the findings, in order
    };
    const Case cases[] = {
        {{}, {3, 5}},
        {{"--measures", "1-3"}, {3}},
        {{"--measures", "4-99"}, {5}},
        {{"--staves", "1-3"}, {5}},
        {{"--staves", "2"}, {}},
        {{"--measures", "5", "--staves", "1-2"}, {5}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--format", "json", file});
        const ToolRun run = Holdsync(arguments);
        const nlohmann::json report = nlohmann::json::parse(run.out);
        std::vector<int> measures;
        for (const auto& finding : report["files"][0]["findings"]) measures.push_back(finding["measure"]);
        EXPECT_EQ(measures, c.measures) << ::testing::PrintToString(c.options);
        // The status follows the findings: 1 if any remain under the selection, 0 if none do.
        EXPECT_EQ(run.status, c.measures.empty() ? 0 : 1);
    }
    // Measures 9-12 lie past the score's 5. This is only a warning naming the score's size, and
    // the status stays 0.
    const ToolRun outside = Holdsync({"--measures", "9-12", file});
    EXPECT_EQ(outside.status, 0);
    EXPECT_EQ(Lines(outside.out)[0],
              file + ": warning: the selection holds none of the score's 5 measures and 4 staves");
}

// --demo needs no file and prints message boxes by default. Measure 8 has the number 3, so the
// measure index and the printed number differ.
TEST_F(CliTest, DemoPrintsEachMessageBoxThenASummary) {
    const ToolRun run = Holdsync({"--demo"});
    EXPECT_EQ(run.status, 1);
    const std::string header = "Missing Fermata\n---------------\nThis measure has no fermata:\n";
    EXPECT_EQ(run.out, header + "Measure 3\n(Measure number: 2)\n\nStaff 2: Viola\n\n" + header +
                           "Measure 3\n(Measure number: 2)\n\nStaff 3: Violoncello\n\n" + header +
                           "Measure 8\n(Measure number: 3)\n\nStaff 3: Violoncello\n\n" +
                           "3 findings in the demo score\n");
    // In text format the demo is named "demo" and its lines use the finding's wording without the
    // rule tag.
    const ToolRun text = Holdsync({"--demo", "--format", "text"});
    EXPECT_EQ(Lines(text.out)[0], "demo: measure 3 (number 2), staff 2 \"Viola\"" + kStrictFinding);
}

// A folder with findings, warnings and errors (in a subfolder too) gives the same report,
// summary and exit status whether its files are checked here or in worker processes.
TEST_F(CliTest, WorkersGiveTheReportOfASerialRun) {
    // The examples are copied flat into the scratch folder, beside a file that gets a padding
    // warning, a non-score page and a truncated score in a subfolder. These give findings, a
    // warning and errors in one run.
    for (const auto& entry : fs::directory_iterator("examples"))
        fs::copy_file(entry.path(), scratch / entry.path().filename());
    Write("padded.musicxml", Partwise({{"P1", "A"}, {"P2", "B"}},
                                      "<part id=\"P1\"><measure number=\"1\"/><measure number=\"2\"/></part>"
                                      "<part id=\"P2\"><measure number=\"1\"/></part>"));
    Write("page.xml", "<html/>");
    Write("sub/broken.musicxml", "<score-partwise>");
    for (const char* format : {"text", "json", "boxes"}) {
        // The one-worker run of each format is the reference. Its status is 2 because of the two
        // bad files.
        const ToolRun serial = Holdsync({"--format", format, "-j", "1", scratch.string()});
        EXPECT_EQ(serial.status, 2);
        if (std::string(format) == "text") {
            EXPECT_NE(serial.out.find(kFinding), std::string::npos);
            EXPECT_NE(serial.out.find(": warning: "), std::string::npos);
        }
        // Any worker count must reproduce the reference output and status byte for byte, with
        // nothing on standard error.
        for (const char* jobs : {"2", "3", "16"}) {
            const ToolRun parallel = Holdsync({"--format", format, "--jobs", jobs, scratch.string()});
            EXPECT_EQ(parallel.out, serial.out) << format << " -j " << jobs;
            EXPECT_EQ(parallel.status, serial.status) << format << " -j " << jobs;
            EXPECT_EQ(parallel.err, "");
        }
    }
    // A job count of 0 is refused as a wrong argument.
    EXPECT_EQ(Holdsync({"-j", "0", scratch.string()}).status, 2);
}

// Workers hand back every field of an outcome byte for byte, in the order of the files; a
// worker that dies on a file gives that file one error, and the others are still checked.
TEST(CliWorkers, AWorkerThatDiesOnAFileGivesThatFileOneErrorAndTheRunGoesOn) {
    // The check runs in the worker processes. "b" kills its worker with an uncatchable signal, "d"
    // ends it with _exit(3), and the other files return an outcome with every kind of field
    // filled.
    const std::vector<Input> inputs = {{"a", "", "a"}, {"b", "", "b"}, {"c", "", "c"},
                                       {"d", "", "d"}, {"e", "", "e"}, {"f", "", "f"}};
    auto check = [](const Input& input) {
        if (input.path == "b") raise(SIGKILL);
        if (input.path == "d") _exit(3);
        FileOutcome outcome;
        outcome.file = input.path;
        // The window pointer is never dereferenced. It is compared after the round trip, so it
        // travels as its numeric value.
        outcome.boxes.push_back(
            {reinterpret_cast<void*>(0x0BAD0000), "This measure has no fermata", "Missing Fermata", 0});
        // Names need not be UTF-8; the judgement's fields travel too.
        outcome.findings.push_back({7, "7a", 2, "Alto \xff\xfe", 0, "missing-fermata", true, "rests"});
        outcome.intended.push_back(
            {{9, "9", 3, "Piano (2)", 40, "missing-fermata", false, "once"}, "same-player"});
        outcome.warnings.push_back("warned about " + input.path);
        if (input.path == "f") outcome.errors.push_back("failed");
        // Only "c" carries a fix, so one run sends outcomes both with and without one.
        if (input.path == "c")
            outcome.fix =
                FixOutcome{"c.fixed",
                           {{7, "7a", 2, "Alto", 12, "missing-fermata", false, ""}},
                           {{{8, "8", 1, "S", 3, "misaligned-fermata", false, "held until"}, "no note"}},
                           ""};
        return outcome;
    };
    std::vector<FileOutcome> delivered;
    size_t lastDone = 0;
    std::map<std::string, int> undone;  // the files workers died on, with their process ids
    // The callbacks receive each outcome, the done count for progress, and each file whose worker
    // died together with that worker's process id.
    CheckInWorkers(
        inputs, 2, check, [&](const FileOutcome& outcome) { delivered.push_back(outcome); },
        [&](size_t done, const std::string&) { lastDone = done; },
        [&](const Input& input, int worker) { undone[input.path] = worker; });
    ASSERT_EQ(delivered.size(), inputs.size());
    EXPECT_EQ(lastDone, inputs.size());
    // Exactly the two files that ended their workers are reported as undone.
    ASSERT_EQ(undone.size(), 2u);
    for (const auto& [file, worker] : undone) {
        EXPECT_TRUE(file == "b" || file == "d") << file;
        // The reported id is a child process, never the test's own.
        EXPECT_TRUE(worker > 0 && worker != getpid()) << file;
    }
    // A signal is reported by its number and name, and an exit by its status.
    const std::map<std::string, std::string> died = {
        {"b", "the worker process checking the file stopped: killed by signal 9 (Killed)"},
        {"d", "the worker process checking the file stopped: it exited with status 3"}};
    for (size_t i = 0; i < inputs.size(); ++i) {
        const FileOutcome& outcome = delivered[i];
        EXPECT_EQ(outcome.file, inputs[i].path);
        if (died.count(outcome.file)) {
            EXPECT_EQ(outcome.errors, std::vector<std::string>{died.at(outcome.file)});
            EXPECT_TRUE(outcome.findings.empty() && outcome.boxes.empty() && outcome.warnings.empty());
            // This skip matters: calling check below for "b" or "d" would kill or end the test
            // process itself.
            continue;
        }
        // The outcome is rebuilt in this process, and comparing encodings compares every field at
        // once.
        const FileOutcome expected = check(inputs[i]);
        EXPECT_EQ(EncodeOutcome(outcome), EncodeOutcome(expected)) << outcome.file;
        EXPECT_EQ(outcome.findings[0].staffName, "Alto \xff\xfe");
        EXPECT_TRUE(outcome.findings[0].note);
        EXPECT_EQ(outcome.intended[0].reason, "same-player");
        EXPECT_EQ(outcome.boxes[0].window, reinterpret_cast<void*>(0x0BAD0000));
    }
}

// A worker is sent its next file before it has finished the one it is on; when it dies, the
// file it had waiting is checked by another worker as usual, and only the file it died on
// gets the error. Each case: the number of workers and the file that kills its worker.
TEST(CliWorkers, AFileWaitingForAWorkerThatDiesIsCheckedByAnother) {
    // With one worker the only worker dies and the remaining files are still checked. The other
    // cases put the fatal file first, later, or at a worker count that does not divide the files
    // evenly.
    const std::vector<Input> inputs = {
        {"a", "", "a"}, {"b", "", "b"}, {"c", "", "c"}, {"d", "", "d"}, {"e", "", "e"}};
    const struct {
        int jobs;
        std::string fatal;
    } cases[] = {{1, "a"}, {1, "d"}, {2, "a"}, {2, "b"}, {3, "c"}};
    for (const auto& [jobs, fatal] : cases) {
        auto check = [&fatal](const Input& input) {
            if (input.path == fatal) raise(SIGKILL);
            FileOutcome outcome;
            outcome.file = input.path;
            outcome.warnings.push_back("checked " + input.path);
            return outcome;
        };
        std::vector<FileOutcome> delivered;
        size_t lastDone = 0;
        // No died callback is given here, and the run still delivers an outcome for every file.
        CheckInWorkers(
            inputs, jobs, check, [&](const FileOutcome& outcome) { delivered.push_back(outcome); },
            [&](size_t done, const std::string&) { lastDone = done; });
        ASSERT_EQ(delivered.size(), inputs.size()) << jobs << " " << fatal;
        EXPECT_EQ(lastDone, inputs.size());
        for (size_t i = 0; i < inputs.size(); ++i) {
            const FileOutcome& outcome = delivered[i];
            EXPECT_EQ(outcome.file, inputs[i].path);
            // Only the fatal file has the death error and no warning. Every other file, including
            // any that was queued on the dead worker, has its normal warning and no error.
            if (outcome.file == fatal) {
                EXPECT_EQ(outcome.errors,
                          std::vector<std::string>{
                              "the worker process checking the file stopped: killed by signal 9 (Killed)"});
                EXPECT_TRUE(outcome.warnings.empty());
            } else {
                EXPECT_TRUE(outcome.errors.empty()) << jobs << " " << fatal << ": " << outcome.file;
                EXPECT_EQ(outcome.warnings, std::vector<std::string>{"checked " + outcome.file});
            }
        }
    }
}

// On quick files a worker holds many at once; when it dies, every file it had waiting is
// checked by another worker, each once, and the outcomes still come in the files' order.
TEST(CliWorkers, QuickFilesQueuedForAWorkerThatDiesAreCheckedByAnother) {
    std::vector<std::string> names;
    // The 400 inputs are named "0" to "399" and are never read; each check only names its file.
    for (int i = 0; i < 400; ++i) names.push_back(std::to_string(i));
    const std::vector<Input> inputs = NamedInputs(names);
    const std::vector<FileOutcome> delivered = CheckedInWorkers(inputs, 2, [](const Input& input) {
        // File "250" dies after many files are already queued on each worker.
        if (input.path == "250") raise(SIGKILL);
        return Named(input);
    });
    ASSERT_EQ(delivered.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(delivered[i].file, inputs[i].path);
        // Exactly one error, and only for "250". Every file arrives once, in the order of the
        // inputs.
        EXPECT_EQ(delivered[i].errors.size(), inputs[i].path == "250" ? 1u : 0u) << inputs[i].path;
    }
}

// An outcome comes back from its bytes field for field, names that are not UTF-8, a window
// handle and the excerpts a report draws included; bytes cut short anywhere, or with more
// after them, are no outcome.
TEST(CliWorkers, OutcomesComeBackWholeFromTheirBytesAndNeverFromBytesCutShort) {
    // Every field is set, including bytes that are not UTF-8, a negative measure, an empty warning
    // string and an excerpt that carries only an error.
    FileOutcome outcome;
    outcome.file = "dir/caf\xe9.mxl";
    outcome.entry = "score.musicxml";
    outcome.boxes.push_back({reinterpret_cast<void*>(0x0BAD0000), "text\n\xff", "Missing Fermata", 7});
    outcome.findings.push_back({-3, "3a", 2, "Alto \xff", 40, "missing-fermata", true, "rests"});
    outcome.intended.push_back(
        {{4, "4", 3, "Piano (2)", 41, "missing-fermata", false, "once"}, "same-player"});
    outcome.warnings = {"w1", ""};
    outcome.errors = {"e1"};
    outcome.fix = FixOutcome{"copy",
                             {{1, "1", 1, "S", 2, "missing-fermata", false, ""}},
                             {{{2, "2", 3, "T", 0, "misaligned-fermata", false, "held until"}, "no note"}},
                             "error"};
    outcome.excerpts = {{5, 4, 6, "<score-partwise>\n\xfe", ""}, {1, 1, 2, "", "cannot be read"}};
    // The second pass clears the fix, so an outcome is encoded both with and without one.
    for (const bool withFix : {true, false}) {
        if (!withFix) outcome.fix.reset();
        const std::string bytes = EncodeOutcome(outcome);
        const std::optional<FileOutcome> back = DecodeOutcome(bytes);
        ASSERT_TRUE(back.has_value());
        // Encoding the decoded outcome again must give the same bytes, which checks every field at
        // once.
        EXPECT_EQ(EncodeOutcome(*back), bytes);
        EXPECT_EQ(back->boxes[0].window, reinterpret_cast<void*>(0x0BAD0000));
        EXPECT_EQ(back->findings[0].measure, -3);
        EXPECT_EQ(back->findings[0].staffName, "Alto \xff");
        EXPECT_TRUE(back->findings[0].note);
        EXPECT_EQ(back->intended[0].reason, "same-player");
        EXPECT_EQ(back->excerpts[0].text, "<score-partwise>\n\xfe");
        EXPECT_EQ(back->excerpts[0].first, 4);
        EXPECT_EQ(back->excerpts[1].error, "cannot be read");
        EXPECT_EQ(back->fix.has_value(), withFix);
        if (withFix) {
            EXPECT_EQ(back->fix->remaining[0].reason, "no note");
        }
        // Every shorter prefix, from empty to one byte short, must fail to decode. For n bytes
        // that is n cuts, so the decoder accepts no outcome cut short at any field.
        for (size_t cut = 0; cut < bytes.size(); ++cut)
            EXPECT_FALSE(DecodeOutcome(std::string_view(bytes).substr(0, cut)).has_value()) << cut;
        // One byte more than the encoding also fails, so the decoder requires the bytes to be used
        // up exactly.
        EXPECT_FALSE(DecodeOutcome(bytes + '\0').has_value());
    }
}

// The score fixtures (tests/data/scores), which the format differential test also converts,
// each show a judgement or rule on both sides: what each one reports and takes for intended.
TEST_F(CliTest, ScoreFixturesShowEachJudgementOnBothSides) {
    // Each file's stem maps to sorted cells of the form "measure/staff label". The label is the
    // rule, "note" for a finding at note level, or the reason for a finding judged intended. For
    // example, "1/2 colla-voce" is an intended cell and "2/2 missing-fermata" a reported one.
    const std::map<std::string, std::vector<std::string>> expected = {
        {"barline-fermata", {"2/2 missing-fermata"}},
        {"beat-one-against-three", {"1/1 misaligned-fermata"}},
        {"choir-two-staves", {"1/2 missing-fermata"}},
        {"colla-voce", {"1/2 colla-voce", "1/3 same-player", "2/2 missing-fermata", "2/3 same-player"}},
        {"eighth-late", {"1/1 misaligned-fermata"}},
        {"finished-voice", {"1/1 missing-fermata", "2/1 finished"}},
        {"keyboard-written-once", {"2/3 same-player", "3/2 missing-fermata", "3/3 same-player"}},
        {"notation-details", {"3/2 missing-fermata"}},
        {"resting-part", {"2/2 note", "4/2 missing-fermata"}},
        {"suspension", {"1/2 misaligned-fermata"}},
        {"tie-across-barline", {"1/1 tied-over", "2/2 tied-over", "2/3 tied-over", "2/4 tied-over"}},
        {"unused-staff", {"8/2 unused-staff", "8/3 missing-fermata"}},
    };
    const nlohmann::json report =
        nlohmann::json::parse(Holdsync({"--format", "json", "tests/data/scores"}).out);
    std::map<std::string, std::vector<std::string>> found;
    for (const auto& file : report["files"]) {
        // The stem drops the folder and the extension, so "tests/data/scores/suspension.musicxml"
        // becomes "suspension". Files that share a stem would share one list.
        std::vector<std::string>& cells = found[fs::path(file["file"].get<std::string>()).stem().string()];
        for (const auto& finding : file["findings"])
            cells.push_back(
                std::to_string(finding["measure"].get<int>()) + "/" +
                std::to_string(finding["staff"].get<int>()) + " " +
                (finding["level"] == "note" ? std::string("note") : finding["rule"].get<std::string>()));
        for (const auto& judged : file["intended"])
            cells.push_back(std::to_string(judged["measure"].get<int>()) + "/" +
                            std::to_string(judged["staff"].get<int>()) + " " +
                            judged["reason"].get<std::string>());
        // Cells are sorted as strings, so the order within a file is not checked, and the expected
        // lists are written in that sorted order.
        std::sort(cells.begin(), cells.end());
    }
    // Comparing the whole map also fails on any fixture file that is missing or not listed here.
    EXPECT_EQ(found, expected);
}

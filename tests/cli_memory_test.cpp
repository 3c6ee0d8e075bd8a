// The tool where memory runs out: a score too large for the memory the tool may have gives
// that file one error line, in every output format, with --fix and in worker processes, and
// the run goes on; nothing aborts. And the pieces that make it so: the plug-in's command,
// whose result does not count when memory ran out in it, and workers that run out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/plugin_run.h"
#include "cli/workers.h"
#include "host/allocation_failures.h"
#include "tests/cli_support.h"

using namespace cli_test;

namespace {

// The most address space the tool is given: many times what it needs for a small score,
// and far less than the large score's import takes (some 5 times its 30 MB).
constexpr rlim_t kAddressSpace = rlim_t{96} << 20;

std::string ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Runs the tool in a child process whose address space is limited.
ToolRun HoldsyncWithin(rlim_t addressSpace, const std::vector<std::string>& arguments,
                       const fs::path& scratch) {
    const std::string tool = HOLDSYNC_LIMITED_CLI_PATH;
    const fs::path out = scratch / "out", err = scratch / "err";
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const rlimit limit{addressSpace, addressSpace};
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (setrlimit(RLIMIT_AS, &limit) != 0 || outFd < 0 || errFd < 0 || dup2(outFd, 1) < 0 ||
            dup2(errFd, 2) < 0)
            _exit(125);
        execv(tool.c_str(), argv.data());
        _exit(126);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ReadAll(out), ReadAll(err)};
}

// A part-wise score of four parts of quarter notes, about 30 MB.
std::string LargeScore() {
    std::string measures;
    for (int m = 1; m <= 20000; ++m)
        measures += "<measure number=\"" + std::to_string(m) + "\">" +
                    (m == 1 ? "<attributes><divisions>1</divisions></attributes>" : "") + Note(1) + Note(1) +
                    Note(1) + Note(1) + "</measure>\n";
    std::string parts;
    std::vector<std::pair<std::string, std::string>> list;
    for (const std::string id : {"P1", "P2", "P3", "P4"}) {
        list.push_back({id, "Voice " + id});
        parts += "<part id=\"" + id + "\">\n" + measures + "</part>\n";
    }
    return Partwise(list, parts);
}

// Two staves, a fermata on the first only: one finding.
std::string Gap() {
    return Partwise(
        {{"P1", "Soprano"}, {"P2", "Alto"}},
        "<part id=\"P1\"><measure number=\"1\">" + Note(1, "C5", "<notations><fermata/></notations>") +
            "</measure></part><part id=\"P2\"><measure number=\"1\">" + Note(1) + "</measure></part>");
}

void RunOutOfMemory() { throw std::bad_alloc(); }
// Memory that runs out where nothing can catch it ends the process (std::terminate).
void RunOutOfMemoryInANoexceptFunction() noexcept { RunOutOfMemory(); }

}  // namespace

// Each format and mode: the large score gets its one error, the small ones before and after
// it their findings, and the status is 2; nothing is written to standard error.
TEST_F(CliTest, AScoreTooLargeForTheMemoryGivesThatFileOneErrorAndTheRunGoesOn) {
    if (std::string(HOLDSYNC_LIMITED_CLI_PATH).empty())
        GTEST_SKIP() << "an emulated tool's memory cannot be limited: the emulator reserves the whole "
                        "of its guest's address space at start";
    const std::string first = Write("a.musicxml", Gap());
    const std::string large = Write("b-large.musicxml", LargeScore());
    const std::string last = Write("c.musicxml", Gap());
    const std::string line = large + ": error: not enough memory to import the score";
    auto textLines = [&](const ToolRun& run) {
        const std::vector<std::string> lines = Lines(run.out);
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << run.out;
        EXPECT_EQ(
            std::count_if(lines.begin(), lines.end(),
                          [](const std::string& text) { return text.find(kFinding) != std::string::npos; }),
            2)
            << run.out;
    };
    struct Case {
        std::vector<std::string> options;
        std::function<void(const ToolRun&)> expect;
    };
    const Case cases[] = {
        {{"--format", "text"}, textLines},
        {{"--format", "text", "-j", "2"}, textLines},
        {{"--format", "boxes"},
         [&](const ToolRun& run) {
             EXPECT_NE(run.out.find(line + "\n"), std::string::npos) << run.out;
             EXPECT_NE(run.out.find("Missing Fermata"), std::string::npos);
         }},
        {{"--format", "json"},
         [&](const ToolRun& run) {
             const nlohmann::json report = nlohmann::json::parse(run.out);
             EXPECT_EQ(report["files"][1]["errors"],
                       nlohmann::json::array({"not enough memory to import the score"}));
             EXPECT_EQ(report["summary"]["findings"], 2);
         }},
        {{"--format", "sarif"},
         [&](const ToolRun& run) {
             const nlohmann::json log = nlohmann::json::parse(run.out);
             EXPECT_EQ(log["runs"][0]["results"].size(), 2u);
             EXPECT_EQ(log["runs"][0]["invocations"][0]["toolExecutionNotifications"][0]["message"]["text"],
                       "not enough memory to import the score");
         }},
        {{"--format", "html"},
         [&](const ToolRun& run) {
             EXPECT_NE(
                 run.out.find("<span class=\"kind\">error:</span> not enough memory to import the score"),
                 std::string::npos);
             EXPECT_EQ(run.out.rfind("</html>\n"), run.out.size() - 8);
         }},
        {{"--fix", "--output-dir", (scratch / "fixed").string()},
         [&](const ToolRun& run) {
             textLines(run);
             EXPECT_TRUE(fs::exists(scratch / "fixed" / "a.fixed.musicxml"));
             EXPECT_TRUE(fs::exists(scratch / "fixed" / "c.fixed.musicxml"));
         }},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {first, large, last});
        const ToolRun run = HoldsyncWithin(kAddressSpace, arguments, scratch);
        SCOPED_TRACE(::testing::PrintToString(c.options));
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "");
        c.expect(run);
    }
}

// A failed allocation inside the command, whether the plug-in takes it as a record that is
// not there or it ends the command, leaves nothing of what the command showed: the file has
// that one error. A command that shows neither a finding nor the all-clear has not checked
// the score, which is an error too.
TEST(CliMemory, ACommandWithoutAResultGivesAnErrorNotAnAllClear) {
    struct Case {
        const char* what;
        std::function<int16_t()> load;  // the host's answer to every record load
        int staves, measures;
        std::string error;
    };
    const Case cases[] = {
        {"a load that fails for memory",
         [] {
             NoteAllocationFailure();
             return int16_t{0};
         },
         2, 2, "not enough memory to check the score"},
        {"a host call that fails for memory",
         []() -> int16_t {
             NoteAllocationFailure();
             throw std::bad_alloc();
         },
         2, 2, "not enough memory to check the score"},
        {"a document larger than any score", nullptr, 33, 32767,
         "the plug-in's command ended without checking the score: it showed neither a finding nor the "
         "all-clear"},
    };
    PluginRunner runner;
    for (const Case& c : cases) {
        HostDocument document;
        for (int staff = 0; staff < c.staves; ++staff) document.AddStaff("Staff");
        document.SetMeasureCount(static_cast<int16_t>(c.measures));
        SimulatedHost::Current()->loadEDataOverride = nullptr;
        if (c.load)
            SimulatedHost::Current()->loadEDataOverride = [&c](uint32_t, RecordKey*, void*, uint32_t*,
                                                               uint32_t) { return c.load(); };
        const CommandRun run = runner.Run(document, nullptr);
        EXPECT_EQ(run.errors, std::vector<std::string>{c.error}) << c.what;
        EXPECT_TRUE(run.findings.empty()) << c.what;
    }
    // The same runner goes on to check the next document as usual.
    SimulatedHost::Current()->loadEDataOverride = nullptr;
    HostDocument plain;
    plain.AddStaff("Solo");
    plain.SetMeasureCount(1);
    const CommandRun run = runner.Run(plain, nullptr);
    EXPECT_TRUE(run.errors.empty());
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].caption, AllClearCaption);
}

// A worker whose memory runs out on a file gives that file its error, whether it could still
// say so itself or ended where nothing could catch it; the other files are checked.
TEST(CliMemory, AWorkerThatRunsOutOfMemoryIsReportedAsSuch) {
    const std::vector<Input> inputs = NamedInputs({"a", "b", "c", "d"});
    const std::vector<FileOutcome> delivered = CheckedInWorkers(inputs, 2, [](const Input& input) {
        if (input.path == "b") RunOutOfMemory();
        if (input.path == "c") RunOutOfMemoryInANoexceptFunction();
        return Named(input);
    });
    ASSERT_EQ(delivered.size(), inputs.size());
    const std::vector<std::vector<std::string>> errors = {
        {},
        {"not enough memory to check the file"},
        {"not enough memory to check the file: its worker process ran out"},
        {}};
    for (size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(delivered[i].file, inputs[i].path);
        EXPECT_EQ(delivered[i].errors, errors[i]) << inputs[i].path;
    }
}

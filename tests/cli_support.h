// Helpers for tests of the command-line tool: the tool run in-process with its output kept,
// from the source folder, in a fresh scratch folder for the files a test writes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/holdsync_app.h"
#include "cli/workers.h"
#include "tests/musicxml_support.h"

namespace cli_test {

namespace fs = std::filesystem;
using namespace musicxml_test;

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

inline ToolRun Holdsync(std::vector<std::string> arguments, bool progress = false) {
    arguments.insert(arguments.begin(), "holdsync");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    std::ostringstream out, err;
    const int status = RunHoldsync(static_cast<int>(argv.size()), argv.data(), out, err, progress);
    return {status, out.str(), err.str()};
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// A finding of the plug-in's rule as the tool reports it, and as --strict reports it.
inline const std::string kFinding = ": no fermata where other staves have one [missing-fermata]";
inline const std::string kStrictFinding = ": no fermata where other staves have one";

// Inputs of the names, as a folder search would give them (nothing is read: the checks of
// worker tests make their outcomes up).
inline std::vector<Input> NamedInputs(const std::vector<std::string>& names) {
    std::vector<Input> inputs;
    for (const std::string& name : names) inputs.push_back({name, "", name});
    return inputs;
}

// What the workers hand on for the inputs, in the order they hand it on.
inline std::vector<FileOutcome> CheckedInWorkers(const std::vector<Input>& inputs, int jobs,
                                                 const CheckInput& check) {
    std::vector<FileOutcome> delivered;
    CheckInWorkers(
        inputs, jobs, check, [&](const FileOutcome& outcome) { delivered.push_back(outcome); }, nullptr);
    return delivered;
}

// An outcome that only names its file.
inline FileOutcome Named(const Input& input) {
    FileOutcome outcome;
    outcome.file = input.path;
    return outcome;
}

// Runs from the source folder, in a fresh scratch folder for the files a test writes.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        _previous = fs::current_path();
        fs::current_path(HOLDSYNC_SOURCE_DIR);
        scratch = fs::path(::testing::TempDir()) / ("holdsync_cli_" + std::to_string(getpid()));
        fs::remove_all(scratch);
        fs::create_directories(scratch);
    }
    void TearDown() override {
        fs::remove_all(scratch);
        fs::current_path(_previous);
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const fs::path path = scratch / name;
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(WriteFile(path.string(), bytes));
        return path.string();
    }
    std::string Consistent() {
        return Partwise({{"P1", "Solo"}},
                        "<part id=\"P1\"><measure number=\"1\"><note><rest/><duration>1</duration>"
                        "</note></measure></part>");
    }

    fs::path scratch;

private:
    fs::path _previous;
};

}  // namespace cli_test

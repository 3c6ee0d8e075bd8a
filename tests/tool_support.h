// Helpers for tests of the command-line tool: running it in-process, and a fresh scratch
// folder for the files a test writes, with the source folder as the current one.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/holdsync_app.h"
#include "tests/musicxml_support.h"

namespace tool_test {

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

// Runs from the source folder, in a fresh scratch folder for the files a test writes.
class ScratchTest : public ::testing::Test {
protected:
    void SetUp() override {
        _previous = std::filesystem::current_path();
        std::filesystem::current_path(HOLDSYNC_SOURCE_DIR);
        scratch = std::filesystem::path(::testing::TempDir()) / ("holdsync_tool_" + std::to_string(getpid()));
        std::filesystem::remove_all(scratch);
        std::filesystem::create_directories(scratch);
    }
    void TearDown() override {
        std::filesystem::remove_all(scratch);
        std::filesystem::current_path(_previous);
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = scratch / name;
        std::filesystem::create_directories(path.parent_path());
        EXPECT_TRUE(musicxml_test::WriteFile(path.string(), bytes));
        return path.string();
    }

    std::filesystem::path scratch;

private:
    std::filesystem::path _previous;
};

}  // namespace tool_test

// The Humdrum **kern and MEI front ends held to the MusicXML one through a converter written
// elsewhere: every example and score fixture, converted by the engraving library in this test
// run (convert.mjs), gives the tool the same findings, intended findings and judgements, and
// the importers the same model of the music, as the MusicXML it came from. What the converter
// is known to lose is taken out of the original first, case by case, each with its reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/holdsync_app.h"
#include "cli/score_formats.h"
#include "tests/model_support.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// What the converter loses, as a change to the original MusicXML that loses the same.
struct Loss {
    const char* what;
    const char* reason;
    std::string (*apply)(const std::string& musicxml);
};

std::string WithoutBarlineFermatas(const std::string& musicxml) {
    static const std::regex fermata(
        "(<barline[^>]*>(?:(?!</barline>)[\\s\\S])*?)<fermata[^>]*?(?:/>|>[^<]*</fermata>)");
    std::string text = musicxml;
    for (std::string next;
         (next = std::regex_replace(text, fermata, "$1", std::regex_constants::format_first_only)) != text;)
        text = next;
    return text;
}

std::string NumberedFromOne(const std::string& musicxml) {
    // Each part's measures are numbered 1, 2, 3 ... again.
    std::string text = musicxml;
    int next = 1;
    for (size_t at = 0; (at = text.find('<', at)) != std::string::npos; ++at) {
        if (text.compare(at, 6, "<part ") == 0) next = 1;
        if (text.compare(at, 9, "<measure ") != 0) continue;
        const size_t number = text.find("number=\"", at);
        const size_t close = number == std::string::npos ? number : text.find('"', number + 8);
        if (close == std::string::npos || number > text.find('>', at)) continue;
        text.replace(number + 8, close - number - 8, std::to_string(next++));
    }
    return text;
}

const Loss kBarlineFermatas = {
    "fermatas on barlines",
    "the converter drops a <fermata> inside <barline>: neither its **kern (which writes a barline fermata as "
    "=;) nor its MEI (a <fermata> at the measure's last time stamp) has it",
    WithoutBarlineFermatas};
const Loss kPickupNumber = {
    "the pickup's number",
    "the converter writes the first barline as =1 before the pickup and leaves the others unnumbered, so "
    "the pickup numbered 0 becomes measure 1 and every later number one more",
    NumberedFromOne};

struct KnownLosses {
    const char* score;
    std::vector<const Loss*> losses;
};
const KnownLosses kKnown[] = {
    {"chorale-findings", {&kPickupNumber}},
    {"chorale-consistent", {&kPickupNumber, &kBarlineFermatas}},
    {"duet", {&kBarlineFermatas}},
    {"barline-fermata", {&kBarlineFermatas}},
};

// The converted scores, and the originals they came from.
std::vector<fs::path> Originals() {
    std::vector<fs::path> originals;
    for (const char* folder : {"examples", "tests/data/scores"})
        for (const auto& entry : fs::directory_iterator(fs::path(HOLDSYNC_SOURCE_DIR) / folder))
            if (entry.path().extension() != ".krn" && entry.path().extension() != ".mei")
                originals.push_back(entry.path());
    std::sort(originals.begin(), originals.end());
    return originals;
}

// True when `copy` is `original` with nothing but insertions of the given texts: without every
// one of them, the two are the same.
bool OnlyInserted(const std::string& original, const std::string& copy,
                  const std::vector<std::string>& texts) {
    auto without = [&](std::string text) {
        for (const std::string& inserted : texts)
            for (size_t at = text.find(inserted); at != std::string::npos; at = text.find(inserted, at))
                text.erase(at, inserted.size());
        return text;
    };
    return copy.size() > original.size() && without(copy) == without(original);
}

// What --fix makes of a file: the fixed and remaining cells (the lines are each format's own),
// and the copy's text.
nlohmann::json Fixed(const std::string& path, const fs::path& output, std::string& copy) {
    std::vector<const char*> argv = {"holdsync", "--fix", "--output-dir", output.c_str(),
                                     "--format", "json",  path.c_str()};
    std::ostringstream out, err;
    RunHoldsync(static_cast<int>(argv.size()), argv.data(), out, err, false);
    nlohmann::json file = nlohmann::json::parse(out.str())["files"][0];
    nlohmann::json cells;
    for (const char* list : {"fixed", "remaining"})
        for (auto& finding : file[list]) {
            finding.erase("line");
            cells[list].push_back(finding);
        }
    copy = file["copy"].is_string() ? ReadFile(file["copy"].get<std::string>()) : "";
    return cells;
}

// The findings of a file as the tool reports them in JSON, without the lines (the formats
// place them differently).
nlohmann::json Findings(const std::string& path) {
    std::vector<const char*> argv = {"holdsync", "--show-intended", "--format", "json", path.c_str()};
    std::ostringstream out, err;
    RunHoldsync(static_cast<int>(argv.size()), argv.data(), out, err, false);
    nlohmann::json file = nlohmann::json::parse(out.str())["files"][0];
    for (const char* list : {"findings", "intended"})
        for (auto& finding : file[list]) finding.erase("line");
    file.erase("file");
    return file;
}

// The model as the importer of the file's format fills it, without places in the text. The
// lines are sorted: MEI is read measure by measure, the others part by part, and the order
// means nothing to the clock.
std::string Model(const std::string& path) {
    HostDocument document;
    ScoreModel model;
    ImportOptions options;
    options.model = &model;
    const ScoreImport imported = FormatOf(path).importFile(path, document, options);
    if (!imported.ok) return "not read: " + imported.error;
    std::istringstream lines(model_test::DescribeModel(model, false));
    std::vector<std::string> sorted;
    for (std::string line; std::getline(lines, line);) {
        // The converter keeps no fermata's type: **kern writes every fermata as ;, and the MEI it
        // makes from that places a fermata below a lower voice and above every other, whatever
        // its type. The inverted fermatas of duet, song-with-piano and notation-details come
        // out upright in one copy or both.
        if (line.starts_with("entry ") || line.starts_with("barline "))
            for (char& c : line)
                if (c == 'u') c = 'U';
        sorted.push_back(line);
    }
    std::sort(sorted.begin(), sorted.end());
    std::string text;
    for (const std::string& line : sorted) text += line + "\n";
    return text;
}

std::string Lines(const std::string& a, const std::string& b) {
    // The lines of `a` not in `b`, for a failure's message.
    std::istringstream in(a);
    std::set<std::string> others;
    std::istringstream other(b);
    for (std::string line; std::getline(other, line);) others.insert(line);
    std::string missing;
    for (std::string line; std::getline(in, line);)
        if (!others.count(line)) missing += "  " + line + "\n";
    return missing;
}

class FormatDifferentialTest : public ::testing::Test {
protected:
    fs::path converted = HOLDSYNC_CONVERTED_DIR;
    fs::path scratch = fs::path(::testing::TempDir()) / ("holdsync_differential_" + std::to_string(getpid()));
    void SetUp() override { fs::create_directories(scratch); }
    void TearDown() override { fs::remove_all(scratch); }

    // The original with what the converter is known to lose taken out, as MusicXML text.
    std::string Expected(const fs::path& original) {
        const std::string name = original.stem().string();
        std::string text = original.extension() == ".mxl" ? ExtractedScore(original) : ReadFile(original);
        for (const KnownLosses& known : kKnown)
            if (name == known.score)
                for (const Loss* loss : known.losses) text = loss->apply(text);
        const fs::path path = scratch / (name + ".musicxml");
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    std::string ExtractedScore(const fs::path& archive) {
        std::string bytes = ReadFile(archive), text, entry, error;
        FormatOf(archive.string()).textOf(bytes, ImportLimits{}, text, entry, error);
        return text;
    }
};

}  // namespace

TEST_F(FormatDifferentialTest, ConvertedScoresGiveTheFindingsOfTheirOriginals) {
    const std::vector<fs::path> originals = Originals();
    ASSERT_GE(originals.size(), 10u);
    for (const fs::path& original : originals) {
        const std::string expected = Expected(original);
        const nlohmann::json findings = Findings(expected);
        for (const char* extension : {".krn", ".mei"}) {
            const fs::path copy = converted / (original.stem().string() + extension);
            ASSERT_TRUE(fs::exists(copy)) << copy << " was not made";
            EXPECT_EQ(Findings(copy.string()), findings) << copy;
        }
    }
}

TEST_F(FormatDifferentialTest, ConvertedScoresGiveTheModelOfTheirOriginals) {
    for (const fs::path& original : Originals()) {
        const std::string expected = Model(Expected(original));
        for (const char* extension : {".krn", ".mei"}) {
            const fs::path copy = converted / (original.stem().string() + extension);
            const std::string model = Model(copy.string());
            EXPECT_EQ(model, expected) << copy << "\nonly in the original:\n"
                                       << Lines(expected, model) << "only in the copy:\n"
                                       << Lines(model, expected);
        }
    }
}

TEST_F(FormatDifferentialTest, ConvertedScoresAreFixedAsTheirOriginalsWithNothingButFermatasWritten) {
    int copies = 0;
    for (const fs::path& original : Originals()) {
        std::string written;
        const nlohmann::json expected = Fixed(Expected(original), scratch / "fixed", written);
        for (const char* extension : {".krn", ".mei"}) {
            const fs::path converted_copy = converted / (original.stem().string() + extension);
            std::string copy;
            EXPECT_EQ(Fixed(converted_copy.string(), scratch / "fixed", copy), expected) << converted_copy;
            EXPECT_EQ(copy.empty(), written.empty()) << converted_copy;
            if (copy.empty()) continue;
            ++copies;
            EXPECT_TRUE(OnlyInserted(ReadFile(converted_copy), copy,
                                     {";", " fermata=\"above\"", " fermata=\"below\""}))
                << converted_copy;
        }
    }
    EXPECT_GE(copies, 8);
}

TEST_F(FormatDifferentialTest, EachKnownLossIsOneTheConvertedScoresShow) {
    // A loss the converter no longer shows would hide a fault of the importers: without it taken
    // out, the original's model is not the copies'.
    for (const KnownLosses& known : kKnown) {
        fs::path original;
        for (const fs::path& path : Originals())
            if (path.stem() == known.score) original = path;
        ASSERT_FALSE(original.empty()) << known.score;
        const std::string whole =
            original.extension() == ".mxl" ? ExtractedScore(original) : ReadFile(original);
        const fs::path path = scratch / "whole.musicxml";
        std::ofstream(path, std::ios::binary) << whole;
        for (const char* extension : {".krn", ".mei"})
            EXPECT_NE(Model(path.string()),
                      Model((converted / (known.score + std::string(extension))).string()))
                << known.score << extension;
    }
}

// The model of the music in time: what the importer fills, and the clock built over it. Tie
// chains across barlines, voices that cross to another staff, where measures start, and the
// names and numbers the judged findings take from the model, which must be those the
// plug-in shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/plugin_run.h"
#include "host/model/holds.h"
#include "host/musicxml/musicxml.h"
#include "tests/judgement_support.h"

using namespace judgement_test;

namespace {

struct Imported {
    HostDocument document;
    ScoreModel model;
    ScoreImport result;
};

void Import(const std::string& bytes, const std::string& name, Imported& imported) {
    ImportOptions options;
    options.model = &imported.model;
    imported.result = ImportMusicXmlBytes(bytes, name, imported.document, options);
}

// Each entry of a staff in a measure as "onset-end chain start-chain end", in quarter notes
// from the start of the score.
std::vector<std::string> Chains(const ScoreTime& time, int staff, int measure) {
    std::vector<std::string> chains;
    auto q = [](ScoreClock units) { return std::to_string(units / kModelUnitsPerQuarter); };
    for (const int32_t index : time.EntriesOf(staff, measure))
        chains.push_back(q(time.Onset(index)) + "-" + q(time.End(index)) + " " + q(time.ChainStart(index)) +
                         "-" + q(time.ChainEnd(index)));
    return chains;
}

}  // namespace

TEST(ScoreModel, TiesJoinNotesOfOneStaffAcrossBarlinesByPitch) {
    Imported imported;
    // Soprano: a half note tied to a whole note tied to a quarter. Alto: a tie whose next note
    // has another pitch, which joins nothing. Bass: a chord whose upper note alone is tied.
    Import(
        Score({{"Soprano", {N(2, "C5") + N(2, "E5", "["), N(4, "E5", "]["), N(1, "E5", "]") + N(3, "rest")}},
               {"Alto", {N(2, "A4") + N(2, "G4", "["), N(4, "A4", "]"), N(4, "rest")}},
               {"Bass", {N(4, "C3") + N(4, "G3", "+["), N(4, "G3", "]") + N(4, "C3", "+"), N(4, "rest")}}}),
        "ties.musicxml", imported);
    ASSERT_TRUE(imported.result.ok) << imported.result.error;
    const ScoreTime time(imported.model);
    EXPECT_EQ(time.MeasureStart(2), 4 * kModelUnitsPerQuarter);
    EXPECT_EQ(time.MeasureAt(4 * kModelUnitsPerQuarter), 2);
    EXPECT_EQ(Chains(time, 1, 1), (std::vector<std::string>{"0-2 0-2", "2-4 2-9"}));
    EXPECT_EQ(Chains(time, 1, 2), (std::vector<std::string>{"4-8 2-9"}));
    EXPECT_EQ(Chains(time, 1, 3), (std::vector<std::string>{"8-9 2-9", "9-12 9-12"}));
    EXPECT_EQ(Chains(time, 2, 2), (std::vector<std::string>{"4-8 4-8"}));
    EXPECT_EQ(Chains(time, 3, 1), (std::vector<std::string>{"0-4 0-8"}));
    EXPECT_EQ(DescribeClock(time, 9 * kModelUnitsPerQuarter), "1 quarter note into measure 3");
    EXPECT_EQ(DescribeClock(time, 8 * kModelUnitsPerQuarter, true), "the end of measure 2");
    EXPECT_EQ(DescribeClock(time, 8 * kModelUnitsPerQuarter), "the start of measure 3");
}

TEST(ScoreModel, AVoiceCrossesToTheStaffItVisitsAndPartsKnowTheirPlayers) {
    Imported imported;
    Import(Score({{"Voice", {N(4, "C5", "l")}},
                  {"Piano", {N(1, "C4", "d") + N(1, "E4") + N(2, "G4") + Back(4) + N(4, "C3", "2")}, 2},
                  {"Choir", {N(4, "C5", "l") + Back(4) + N(4, "C3", "2")}, 2}}),
           "crossing.musicxml", imported);
    ASSERT_TRUE(imported.result.ok) << imported.result.error;
    const ScoreTime time(imported.model);
    std::vector<std::string> crossing;
    for (const int32_t index : time.EntriesOf(3, 1))
        crossing.push_back(time.CrossesStaff(index) ? "crosses" : "own");
    EXPECT_EQ(crossing, (std::vector<std::string>{"crosses", "own"}));
    EXPECT_FALSE(time.OnePlayer(time.PartOf(1))) << "one staff";
    EXPECT_TRUE(time.OnePlayer(time.PartOf(2)));
    EXPECT_EQ(time.PartOf(3), time.PartOf(2));
    EXPECT_FALSE(time.OnePlayer(time.PartOf(4))) << "a choir";
}

TEST(ScoreModel, PartsArePlayedByOnePlayerByTheirInstrument) {
    struct Case {
        ModelPart part;
        bool one;
    };
    const Case cases[] = {
        {{"Piano", "", 0, false, 1, 2}, true},
        {{"Pno.", "", 0, false, 1, 2}, true},
        {{"Orgel", "", 0, false, 1, 3}, true},
        {{"Harp", "", 0, false, 1, 2}, true},
        {{"P1", "", 1, false, 1, 2}, true},  // General MIDI's piano
        {{"Unnamed", "", 0, false, 1, 2}, true},
        {{"Piano", "", 0, false, 1, 1}, false},  // one staff: one unit whoever plays it
        {{"Piano", "", 0, true, 1, 2}, false},   // sung
        {{"Choir", "", 0, false, 1, 2}, false},
        {{"Violins", "", 0, false, 1, 2}, false},
        {{"Soprano, Alto", "", 0, false, 1, 2}, false},
        {{"P1", "", 53, false, 1, 2}, false},  // General MIDI's choir
    };
    for (const Case& c : cases) EXPECT_EQ(PlayedByOnePlayer(c.part), c.one) << c.part.name;
}

TEST(ScoreModel, NamesAndNumbersAreThoseThePluginShows) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const char* folder : {"examples", "tests/fuzz/corpus/musicxml"})
        for (const auto& item : fs::directory_iterator(fs::path(HOLDSYNC_SOURCE_DIR) / folder))
            files.push_back(item.path());
    PluginRunner runner;
    int compared = 0;
    for (const fs::path& path : files) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        Imported imported;
        Import(bytes, path.filename().string(), imported);
        if (!imported.result.ok) continue;
        // Every cell of the document, as the plug-in names it in a finding.
        for (const Finding& finding : runner.Run(imported.document, nullptr).findings) {
            ASSERT_LE(finding.staff, static_cast<int>(imported.model.staffNames.size())) << path;
            ASSERT_LE(finding.measure, static_cast<int>(imported.model.measureNumbers.size())) << path;
            EXPECT_EQ(imported.model.staffNames[finding.staff - 1], finding.staffName) << path;
            EXPECT_EQ(imported.model.measureNumbers[finding.measure - 1], finding.measureNumber) << path;
            ++compared;
        }
    }
    EXPECT_GE(compared, 4);
}

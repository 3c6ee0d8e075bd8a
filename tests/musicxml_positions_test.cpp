// Where the importer finds each staff's music in the score's text: lines of offsets, the
// element of every cell in partwise, timewise and compressed scores, and the texts whose
// offsets cannot be trusted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/musicxml/musicxml.h"
#include "tests/musicxml_support.h"

using namespace musicxml_test;

namespace {

// "line@text" for a position: the line and the first 20 bytes of the text from its offset.
std::string At(const std::string& text, const TextPosition& position) {
    if (position.offset < 0) return std::to_string(position.line) + "@-";
    return std::to_string(position.line) + "@" + text.substr(static_cast<size_t>(position.offset), 20);
}

// A piano part of two staves and a one-staff part, written over several lines.
const std::string kScore = Partwise({{"P1", "Piano"}, {"P2", "Voice"}},
                                    "<part id=\"P1\">\n"
                                    "  <measure number=\"1\"><attributes><staves>2</staves></attributes>\n"
                                    "  </measure>\n"
                                    "  <measure\n number=\"2\"/>\n"
                                    "</part>\n"
                                    "<part id=\"P2\"><measure number=\"1\"/></part>");

}  // namespace

TEST(MusicxmlPositions, LinesOfOffsetsAreFoundInOnePassInAnyOrder) {
    const std::string text = "a\nbc\n\nd";
    EXPECT_EQ(LinesOfOffsets(text, {6, 0, 2, 1, 5, 4, -1, 7, 99, 3}),
              (std::vector<int32_t>{4, 1, 2, 1, 3, 2, 0, 0, 0, 2}));
    EXPECT_EQ(LinesOfOffsets("", {0}), (std::vector<int32_t>{0}));
}

TEST(MusicxmlPositions, EachCellPointsAtItsPartsMeasureElement) {
    HostDocument document;
    const ScoreImport result = ImportMusicXmlBytes(kScore, "score.musicxml", document);
    ASSERT_TRUE(result.ok) << result.error;
    const ScorePositions& positions = result.positions;
    EXPECT_EQ(positions.Entry(), "");
    std::vector<std::string> cells;
    for (int staff = 0; staff <= 4; ++staff)
        for (int measure = 0; measure <= 3; ++measure)
            cells.push_back(At(kScore, positions.Of(measure, staff)));
    const std::string none = "0@-";
    const std::string m1 = "5@<measure number=\"1\">", m2 = "7@<measure\n number=\"2\"",
                      m3 = "10@<measure number=\"1\"/";
    EXPECT_EQ(cells, (std::vector<std::string>{none, none, none, none,  // staff 0
                                               none, m1,   m2,   none,  // Piano (1)
                                               none, m1,   m2,   none,  // Piano (2)
                                               none, m3,   none, none,  // Voice: padded measure 2
                                               none, none, none, none}));
}

TEST(MusicxmlPositions, TimewiseScoresPointAtTheMeasuresPartElement) {
    const std::string timewise =
        "<score-timewise><part-list><score-part id=\"A\"/><score-part id=\"B\"/></part-list>\n"
        "<measure number=\"1\">\n<part id=\"A\"/>\n<part id=\"B\"/></measure>\n"
        "<measure number=\"2\"><part id=\"B\"/>\n<part id=\"A\"/></measure></score-timewise>";
    HostDocument document;
    const ScoreImport result = ImportMusicXmlBytes(timewise, "t.xml", document);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(At(timewise, result.positions.Of(1, 1)), "3@<part id=\"A\"/>\n<part");
    EXPECT_EQ(At(timewise, result.positions.Of(1, 2)), "4@<part id=\"B\"/></meas");
    EXPECT_EQ(At(timewise, result.positions.Of(2, 1)), "6@<part id=\"A\"/></meas");
    EXPECT_EQ(At(timewise, result.positions.Of(2, 2)), "5@<part id=\"B\"/>\n<part");
}

TEST(MusicxmlPositions, ArchivesNameTheScoreEntryAndLinesCountInIt) {
    HostDocument document;
    const ScoreImport result = ImportMusicXmlBytes(
        Zip({{"readme.txt", "x\ny\nz\n"}, {"scores/song.musicxml", kScore}}), "s.mxl", document);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.positions.Entry(), "scores/song.musicxml");
    EXPECT_EQ(At(kScore, result.positions.Of(2, 2)), "7@<measure\n number=\"2\"");
}

TEST(MusicxmlPositions, AByteOrderMarkCountsAndOtherEncodingsGiveNoPosition) {
    const std::string marked = "\xEF\xBB\xBF" + kScore;
    HostDocument document;
    const ScoreImport utf8 = ImportMusicXmlBytes(marked, "bom.xml", document);
    ASSERT_TRUE(utf8.ok);
    EXPECT_EQ(At(marked, utf8.positions.Of(1, 3)), "10@<measure number=\"1\"/");

    // In UTF-16 the parser's offsets are into a converted copy, not into the file's bytes.
    std::string wide = "\xFF\xFE";
    for (char c : kScore) wide += std::string{c, '\0'};
    HostDocument other;
    const ScoreImport utf16 = ImportMusicXmlBytes(wide, "wide.xml", other);
    ASSERT_TRUE(utf16.ok) << utf16.error;
    EXPECT_EQ(other.StaffCount(), 3);
    EXPECT_EQ(utf16.positions.Of(1, 1).offset, -1);
    EXPECT_EQ(utf16.positions.Of(1, 1).line, 0);
}

// A large score is parsed in its own bytes and its tree released as it is read (forced here
// for small ones): the positions are those of the text as it was, line breaks that end names
// included, from the bytes, from an archive and from a file.
TEST(MusicxmlPositions, ALargeScoreParsedInItsOwnBytesKeepsItsPositions) {
    ImportOptions large;
    large.releaseTreeAbove = 0;
    const std::string path = ::testing::TempDir() + "holdsync_positions.musicxml";
    ASSERT_TRUE(WriteFile(path, kScore));
    HostDocument reference;
    const ScoreImport expected = ImportMusicXmlBytes(kScore, "score.musicxml", reference);
    ASSERT_TRUE(expected.ok);
    HostDocument fromBytes, fromArchive, fromFile;
    const ScoreImport imports[] = {
        ImportMusicXmlBytes(kScore, "score.musicxml", fromBytes, large),
        ImportMusicXmlBytes(Zip({{"score.musicxml", kScore}}), "s.mxl", fromArchive, large),
        ImportMusicXmlFile(path, fromFile, large)};
    remove(path.c_str());
    for (const ScoreImport& result : imports) {
        ASSERT_TRUE(result.ok) << result.error;
        for (int staff = 1; staff <= 3; ++staff)
            for (int measure = 1; measure <= 2; ++measure) {
                EXPECT_EQ(result.positions.Of(measure, staff).line,
                          expected.positions.Of(measure, staff).line)
                    << measure << "/" << staff;
                EXPECT_EQ(result.positions.Of(measure, staff).offset,
                          expected.positions.Of(measure, staff).offset);
            }
    }
    EXPECT_EQ(imports[0].positions.Of(2, 2).line, 7);
}

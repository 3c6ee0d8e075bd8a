// A large part-wise score is parsed a part at a time: where its text is taken apart, which
// texts are left to be parsed whole, and that either way the import makes the same document.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/musicxml/musicxml.h"
#include "host/musicxml/score_pieces.h"
#include "tests/model_support.h"
#include "tests/musicxml_support.h"

using namespace musicxml_test;

namespace {

// The pieces as "head|part|part...", each part as its text; "whole" when the text is not
// taken apart.
std::string Pieces(const std::string& text) {
    ScorePieces pieces;
    if (!FindScorePieces(text, pieces)) return "whole";
    std::string shown = text.substr(0, pieces.head);
    for (const TextSpan& part : pieces.parts) shown += "|" + text.substr(part.begin, part.end - part.begin);
    return shown;
}

// Everything an import tells and puts into a document, as text: its outcome, staves and
// measure numbers, every entry with its marks, every expression, where each staff's music
// of each measure stands, and the model the rules and corrections work from.
std::string Fingerprint(const std::string& bytes, const std::string& name, size_t inPiecesAbove) {
    ImportOptions options;
    options.releaseTreeAbove = inPiecesAbove;
    ScoreModel model;
    options.model = &model;
    HostDocument document;
    const ScoreImport result = ImportMusicXmlBytes(bytes, name, document, options);
    std::ostringstream out;
    out << result.ok << " " << result.error << "\n";
    for (const std::string& warning : result.warnings) out << "warning " << warning << "\n";
    for (const std::string& region : Regions(document)) out << "region " << region << "\n";
    for (int16_t staff = 1; staff <= document.StaffCount(); ++staff)
        out << "staff " << StaffName(document, staff) << "\n";
    for (int16_t measure = 1; measure <= document.MeasureCount(); ++measure) {
        for (const std::string& expression : Expressions(document, measure))
            out << "expression " << expression << "\n";
        for (int16_t staff = 1; staff <= document.StaffCount(); ++staff) {
            const TextPosition at = result.positions.Of(measure, staff);
            out << measure << "/" << staff << " at " << at.offset << ":" << at.line << "\n";
            for (int16_t layer = 0; layer < 4; ++layer) {
                const CellLayer* cell = document.FindCellLayer(staff, measure, layer);
                if (!cell) continue;
                for (const EXENTRY& entry : cell->entries) {
                    out << " entry " << layer << " " << entry.entryNumber << " " << entry.position << " "
                        << entry.duration << " " << entry.noteCount << " " << entry.flags << " "
                        << entry.flags2;
                    for (int note = 0; note < entry.noteCount && note < EXENTRY_MAX_NOTES; ++note)
                        out << " " << entry.notes[note].displacement;
                    for (const std::string& mark : Articulations(document, entry.entryNumber))
                        out << " " << mark;
                    out << "\n";
                }
            }
        }
    }
    out << model_test::DescribeModel(model);
    return out.str();
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

const std::string kTwoParts = Partwise({{"P1", "Soprano"}, {"P2", "Bass"}},
                                       "<part id=\"P1\"><measure number=\"1\"/></part>\n"
                                       "<part id=\"P2\"><measure number=\"1\"/></part>");

}  // namespace

TEST(MusicxmlPieces, APartwiseScoreIsTakenApartAtItsParts) {
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"4.0\">\n<part-list>"
        "<score-part id=\"P1\"><part-name>Soprano</part-name></score-part>"
        "<score-part id=\"P2\"><part-name>Bass</part-name></score-part></part-list>\n";
    EXPECT_EQ(Pieces(kTwoParts), head + "|<part id=\"P1\"><measure number=\"1\"/></part>" +
                                     "|<part id=\"P2\"><measure number=\"1\"/></part>");

    struct Case {
        const char* text;
        const char* pieces;
    };
    const Case cases[] = {
        // What may stand around the parts and inside them without misleading the search.
        {"\xEF\xBB\xBF<!DOCTYPE score-partwise PUBLIC \"-//x//EN\" \"partwise.dtd\"><!-- a > b -->"
         "<score-partwise><part-list/><part id=\"a>b\"><x a='</part>'/><!-- </part> --><![CDATA[</part>]]>"
         "<?pi </part>?></part>\n<!-- between -->\n<part id='2'/></score-partwise><!-- after -->\n",
         "\xEF\xBB\xBF<!DOCTYPE score-partwise PUBLIC \"-//x//EN\" \"partwise.dtd\"><!-- a > b -->"
         "<score-partwise><part-list/>|<part id=\"a>b\"><x a='</part>'/><!-- </part> --><![CDATA[</part>]]>"
         "<?pi </part>?></part>|<part id='2'/>"},
        {"<score-partwise><part><part><part-name/></part></part ></score-partwise >",
         "<score-partwise>|<part><part><part-name/></part></part >"},
        {"<?xml version='1.0' encoding='utf-8'?><score-partwise><part/></score-partwise>",
         "<?xml version='1.0' encoding='utf-8'?><score-partwise>|<part/>"},
        // What is parsed whole.
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><score-partwise><part/></score-partwise>", "whole"},
        {"<!DOCTYPE s [<!ENTITY e \"x\">]><score-partwise><part/></score-partwise>", "whole"},
        {"<score-timewise><measure/></score-timewise>", "whole"},
        {"<score-partwise><part-list/></score-partwise>", "whole"},
        {"<score-partwise/>", "whole"},
        {"<score-partwise><part/><part-list/></score-partwise>", "whole"},
        {"<score-partwise><part/>text<part/></score-partwise>", "whole"},
        {"<score-partwise><part/><?pi?><part/></score-partwise>", "whole"},
        {"<score-partwise><part/></score-partwise><part/>", "whole"},
        {"<score-partwise><part/></score-timewise>", "whole"},
        {"<score-partwise><part><measure></part></score-partwise>", "whole"},
        {"<score-partwise><part a=\"</score-partwise>", "whole"},
        {"<score-partwise><part/>", "whole"},
        {"", "whole"},
        {"<", "whole"},
        {"\xFF\xFE<\0s\0", "whole"},
    };
    for (const Case& c : cases) EXPECT_EQ(Pieces(c.text), c.pieces) << c.text;
    // A part of more than half the text is not worth its copy: the score is parsed whole.
    ScorePieces halves;
    halves.parts = {{10, 60}, {60, 100}};
    EXPECT_TRUE(PiecesSaveMemory(halves, 100));
    halves.parts = {{10, 61}, {61, 100}};
    EXPECT_FALSE(PiecesSaveMemory(halves, 100));
    // The parser stops at a zero byte, even in a comment that the search passes over.
    EXPECT_EQ(Pieces(std::string("<score-partwise><part/><!-- \0 --><part/></score-partwise>", 57)), "whole");
}

// Every score the tests and examples hold, read whole and in pieces: the same document, the
// same warnings or error, the same places in the text.
TEST(MusicxmlPieces, AScoreReadInPiecesGivesWhatItGivesReadWhole) {
    std::vector<std::pair<std::string, std::string>> scores;
    for (const char* folder : {"examples", "tests/fuzz/corpus/musicxml"})
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(HOLDSYNC_SOURCE_DIR) + "/" + folder))
            scores.emplace_back(entry.path().filename(), ReadAll(entry.path()));
    ASSERT_GE(scores.size(), 10u);
    // A malformation inside a part is found when the part is parsed alone; the whole parse
    // then tells where it is.
    scores.emplace_back("broken.musicxml",
                        Partwise({{"P1", "A"}, {"P2", "B"}},
                                 "<part id=\"P1\"><measure number=\"1\"/></part>\n"
                                 "<part id=\"P2\">\n<measure number=\"1\">\n</measur></part>"));
    scores.emplace_back("crlf.musicxml",
                        "\xEF\xBB\xBF" + std::string(kTwoParts).replace(kTwoParts.find('\n'), 1, "\r\n"));
    int read = 0, inPieces = 0;  // scores read, and read in pieces when large
    for (const auto& [name, bytes] : scores) {
        SCOPED_TRACE(name);
        const std::string whole = Fingerprint(bytes, name, SIZE_MAX);
        EXPECT_EQ(Fingerprint(bytes, name, 0), whole);
        read += whole.starts_with("1 ");
        ScorePieces pieces;
        inPieces += FindScorePieces(bytes, pieces) && PiecesSaveMemory(pieces, bytes.size());
    }
    EXPECT_GE(read, 8);
    EXPECT_GE(inPieces, 4);
}

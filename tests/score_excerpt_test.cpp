// Excerpts cut out of scores for the HTML report, in every format the tool reads: each is a
// score of its format that reads alone, holds the measure with one either side on every staff,
// restates what is in force where it begins (a key, time or clef changed before it, a **kern
// spine split before it, an MEI definition changed before it), and marks the right measure at
// the start and the end of a score. Each is read back by the format's own importer and checked
// by the plug-in's command: its findings are the score's in those measures.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli/plugin_run.h"
#include "cli/score_formats.h"

namespace {

constexpr int kMeasures = 6;

// The fixtures: two staves of six measures, the upper holding alone in measures 1, 5 and 6, in
// every format, with what changes before those measures written in each file.
std::string Fixture(const std::string& name) {
    std::ifstream file(std::string(HOLDSYNC_SOURCE_DIR) + "/tests/data/excerpts/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

struct Case {
    const char* name;  // the fixture's file name
    int measure;
    int first, last;                    // the measures the excerpt holds
    std::vector<std::string> contains;  // markup it must hold, each once
    std::vector<std::string> lacks;
};

// The cells the plug-in's command reports in the measures of a score, as "measure/staff",
// measures counted from `first`.
std::set<std::string> Findings(const ScoreFormat& format, const std::string& text, int first, int last,
                               int& measures, int& staves) {
    HostDocument document;
    const ScoreImport imported = format.importBytes(text, "", document, {});
    EXPECT_TRUE(imported.ok) << imported.error << "\n" << text;
    measures = document.MeasureCount();
    staves = document.StaffCount();
    PluginRunner runner;
    std::set<std::string> cells;
    for (const Finding& finding : runner.Run(document, nullptr).findings)
        if (finding.measure >= first && finding.measure <= last)
            cells.insert(std::to_string(finding.measure - first + 1) + "/" + std::to_string(finding.staff));
    return cells;
}

const std::string kBassInForce =
    "<part id=\"P2\">\n<measure "
    "number=\"4\"><attributes><divisions>1</divisions><key><fifths>3</fifths></key>"
    "<time><beats>3</beats><beat-type>4</beat-type></time><clef><sign>F</sign><line>4</line></clef>"
    "</attributes><note>";
// The attributes a measure begins with are those in force: they are not written twice.
const std::string kBassAtStart =
    "<measure number=\"1\"><attributes><divisions>1</divisions><key><fifths>0</fifths></key><time><beats>4"
    "</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes><note>";
const std::string kFlatsInForce =
    "<measure number=\"5\"><attributes><divisions>1</divisions><key><fifths>-2</fifths></key><time><beats>3"
    "</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes><note>";

}  // namespace

TEST(ScoreExcerpt, EachFormatCutsAScoreOfItsOwnWithWhatIsInForce) {
    const Case cases[] = {
        {"six-bars.musicxml",
         1,
         1,
         2,
         {"<work-title>Six bars</work-title>", "<part id=\"P2\">\n" + kBassAtStart},
         {"<measure number=\"3\""}},
        {"six-bars.musicxml",
         5,
         4,
         6,
         {kBassInForce, "<part-name>Bass</part-name>"},
         {"<fifths>7</fifths>", "<fifths>0</fifths>"}},
        {"six-bars.musicxml", 6, 5, 6, {kFlatsInForce}, {"<fifths>3</fifths>"}},
        // A time-wise score's excerpt is part-wise, the layout the engraving library draws.
        {"six-bars-timewise.musicxml",
         5,
         4,
         6,
         {kBassInForce, "<score-partwise version=\"4.0\">"},
         {"<fifths>7</fifths>", "timewise"}},
        {"six-bars-timewise.musicxml",
         6,
         5,
         6,
         {"<part id=\"P1\">\n" + kFlatsInForce},
         {"<fifths>3</fifths>"}},
        // A pickup is the first measure: the excerpt begins with its first line of music.
        {"six-bars.krn",
         1,
         1,
         2,
         {"!!!COM: Nobody\n",
          "**kern\t**kern\n*I\"Bass\t*I\"Soprano\n*clefF4\t*clefG2\n*k[]\t*k[]\n*M4/4\t*M4/4\n1C\t1c;\n"
          "=1\t=1\n1C\t1c\n=2\t=2\n*-\t*-\n"},
         {"*^"}},
        {"six-bars.krn", 5, 4, 6, {"*k[f#c#g#]\t*k[f#c#g#]\n*M3/4\t*M3/4\n=3\t=3\n*\t*^\n"}, {"*k[]"}},
        {"six-bars.krn",
         6,
         5,
         6,
         {"**kern\t**kern\n*I\"Bass\t*I\"Soprano\n*clefF4\t*clefG2\n*k[f#c#g#]\t*k[f#c#g#]\n*M3/4\t*M3/4\n"
          "*\t*^\n=4\t=4\t=4\n",
          "==\t==\t==\n*-\t*-\t*-\n!!!RDF**kern: i = editorial\n"},
         {"*k[]"}},
        {"six-bars.mei",
         1,
         1,
         2,
         {"<title>Six bars</title>", "key.sig=\"0\"", "<clef shape=\"F\""},
         {"<measure n=\"3\""}},
        {"six-bars.mei",
         5,
         4,
         6,
         {"<score>\n<scoreDef meter.count=\"3\" meter.unit=\"4\" key.sig=\"3s\"><staffGrp><staffDef n=\"1\" "
          "lines=\"5\" "
          "clef.shape=\"G\" clef.line=\"2\" label=\"Soprano\"/><staffDef n=\"2\" lines=\"5\" label=\"Bass\" "
          "clef.shape=\"F\" clef.line=\"4\"/></staffGrp></scoreDef>\n<section>\n<measure n=\"4\">",
          "</measure>\n<scoreDef key.sig=\"2f\"/>\n<measure n=\"6\">",
          "</section>\n</score>\n</mdiv>\n</body>\n</music>\n</mei>\n"},
         {"key.sig=\"0\""}},
        {"six-bars.mei", 6, 5, 6, {"key.sig=\"3s\"", "<scoreDef key.sig=\"2f\"/>\n<measure n=\"6\">"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " measure " + std::to_string(c.measure));
        const ScoreFormat& format = FormatOf(c.name);
        const std::string score = Fixture(c.name);
        HostDocument document;
        const ScoreImport imported = format.importBytes(score, c.name, document, {});
        ASSERT_TRUE(imported.ok) << imported.error;
        const std::vector<ScoreExcerpt> excerpts = format.excerpts(score, imported.positions, {c.measure});
        ASSERT_EQ(excerpts.size(), 1u);
        const ScoreExcerpt& excerpt = excerpts[0];
        ASSERT_EQ(excerpt.error, "");
        EXPECT_EQ(excerpt.measure, c.measure);
        EXPECT_EQ(excerpt.first, c.first);
        EXPECT_EQ(excerpt.last, c.last);
        for (const std::string& markup : c.contains) {
            const size_t found = excerpt.text.find(markup);
            EXPECT_NE(found, std::string::npos) << markup << "\nin\n" << excerpt.text;
            if (found != std::string::npos) {
                EXPECT_EQ(excerpt.text.find(markup, found + 1), std::string::npos) << markup;
            }
        }
        for (const std::string& markup : c.lacks)
            EXPECT_EQ(excerpt.text.find(markup), std::string::npos) << markup << "\nin\n" << excerpt.text;
        // Read alone, it has the measures and staves drawn, and the score's findings in them.
        int measures = 0, staves = 0, unused = 0;
        EXPECT_EQ(Findings(format, excerpt.text, 1, kMeasures, measures, staves),
                  Findings(format, score, c.first, c.last, unused, unused));
        EXPECT_EQ(measures, c.last - c.first + 1);
        EXPECT_EQ(staves, 2);
    }
}

// Excerpts are cut for many measures in one pass over the text, each as if cut alone; a
// measure the score lacks, or a score whose text is not UTF-8, gives each its reason.
TEST(ScoreExcerpt, ManyMeasuresAtOnceEachAsIfAlone) {
    for (const char* name :
         {"six-bars.musicxml", "six-bars-timewise.musicxml", "six-bars.krn", "six-bars.mei"}) {
        SCOPED_TRACE(name);
        const ScoreFormat& format = FormatOf(name);
        const std::string score = Fixture(name);
        HostDocument document;
        const ScoreImport imported = format.importBytes(score, name, document, {});
        ASSERT_TRUE(imported.ok) << imported.error;
        const std::vector<ScoreExcerpt> together =
            format.excerpts(score, imported.positions, {6, 2, 7, 1, 4, 5, 2, 0});
        std::vector<int> measures;
        for (const ScoreExcerpt& excerpt : together) {
            measures.push_back(excerpt.measure);
            if (excerpt.measure < 1 || excerpt.measure > kMeasures) {
                EXPECT_EQ(excerpt.error, "the score has no measure " + std::to_string(excerpt.measure));
                continue;
            }
            const std::vector<ScoreExcerpt> alone =
                format.excerpts(score, imported.positions, {excerpt.measure});
            ASSERT_EQ(alone.size(), 1u);
            EXPECT_EQ(excerpt.text, alone[0].text) << excerpt.measure;
            EXPECT_EQ(excerpt.error, "");
        }
        EXPECT_EQ(measures, (std::vector<int>{0, 1, 2, 4, 5, 6, 7}));
    }
    // The model's places count in the file's bytes only when it is UTF-8.
    std::string latin = Fixture("six-bars.musicxml");
    latin.replace(latin.find("UTF-8"), 5, "ISO-8859-1");
    latin.replace(latin.find("Bass"), 4, "Ba\xdf");
    HostDocument document;
    const ScoreImport imported = FormatOf("l.musicxml").importBytes(latin, "l.musicxml", document, {});
    ASSERT_TRUE(imported.ok) << imported.error;
    const std::vector<ScoreExcerpt> excerpts =
        FormatOf("l.musicxml").excerpts(latin, imported.positions, {2});
    ASSERT_EQ(excerpts.size(), 1u);
    EXPECT_EQ(excerpts[0].text, "");
    EXPECT_EQ(excerpts[0].error,
              "the score's text is not stored as UTF-8, so its measures cannot be found in it");
}

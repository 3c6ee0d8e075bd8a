// The HTML report as the tool writes it: one page with a section per file, an element per
// finding that carries its file, measure and staff, the excerpts inside the page and safe in
// it, a page that grows with the findings and not the scores, written file by file, nothing
// referred to outside the page, and a plain page when there is nothing to draw.
// The browser test (tests/browser) opens such pages and checks what they draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/escape.h"
#include "cli/html_assets.h"
#include "cli/report_html.h"
#include "tests/cli_support.h"

using namespace cli_test;

namespace {

struct FindingElement {
    std::string file, measure, staff, score;  // the score: that of the finding's measure group
    std::string rule;
};

// The finding elements' attributes, in page order, each in its measure's group.
std::vector<FindingElement> FindingElements(const std::string& page) {
    static const std::regex element(
        "<section class=\"measure-group\" data-file=\"[^\"]*\" data-measure=\"[^\"]*\" "
        "data-score=\"([^\"]*)\">"
        "|<li class=\"finding\" data-file=\"([^\"]*)\" data-rule=\"([^\"]*)\" data-level=\"[^\"]*\" "
        "data-measure=\"([^\"]*)\" data-staff=\"([^\"]*)\"");
    std::vector<FindingElement> found;
    std::string score;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), element); it != std::sregex_iterator();
         ++it) {
        if ((*it)[1].matched)
            score = (*it)[1];
        else
            found.push_back({(*it)[2], (*it)[4], (*it)[5], score, (*it)[3]});
    }
    return found;
}

// The text of the excerpt the page carries under the id, read as the page's script reads it,
// and the place among its measures of the measure it marks.
std::string ExcerptInPage(const std::string& page, const std::string& id, int* marked = nullptr) {
    const std::regex open("<script type=\"application/json\" id=\"" + id + "\" data-marked=\"([0-9]+)\">");
    std::smatch found;
    if (id.empty() || !std::regex_search(page, found, open)) return "";
    if (marked) *marked = std::stoi(found[1]);
    const size_t start = static_cast<size_t>(found.position(0) + found.length(0));
    return nlohmann::json::parse(page.substr(start, page.find("</script>", start) - start))
        .get<std::string>();
}

// The page without its scripts: its markup.
std::string Markup(const std::string& page) {
    std::string markup;
    for (size_t at = 0; at < page.size();) {
        const size_t script = std::min(page.find("<script", at), page.size());
        markup += page.substr(at, script - at);
        const size_t end = page.find("</script>", script);
        at = end == std::string::npos ? page.size() : end + 9;
    }
    return markup;
}

class HtmlReportTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        ASSERT_TRUE(HtmlReportAvailable()) << "built without the engraving library: run scripts/setup.sh";
    }
    // Two staves, a fermata on the first only, in the measure given; the score says `text`.
    std::string Gap(int measures, int gapAt, const std::string& text = "") {
        std::string parts;
        for (const char* part : {"P1", "P2"}) {
            parts += std::string("<part id=\"") + part + "\">";
            for (int m = 1; m <= measures; ++m) {
                const bool hold = m == gapAt && std::string(part) == "P1";
                parts += "<measure number=\"" + std::to_string(m) + "\">" +
                         (m == 1 ? "<attributes><divisions>1</divisions></attributes>" : "") +
                         Note(4, "C5", hold ? "<notations><fermata/></notations>" : "") + "</measure>";
            }
            parts += "</part>";
        }
        return Partwise({{"P1", "Upper" + text}, {"P2", "Lower"}}, parts);
    }
};

}  // namespace

TEST_F(HtmlReportTest, EachFindingIsAnElementWithItsFileMeasureAndStaffAsTheJsonHasThem) {
    const ToolRun html = Holdsync({"--format", "html", "examples/"});
    const ToolRun json = Holdsync({"--format", "json", "examples/"});
    EXPECT_EQ(html.status, json.status);
    std::vector<FindingElement> expected;
    const nlohmann::json report = nlohmann::json::parse(json.out);
    for (const auto& file : report["files"])
        for (const auto& finding : file["findings"])
            expected.push_back({file["file"], std::to_string(finding["measure"].get<int>()),
                                std::to_string(finding["staff"].get<int>()), "", finding["rule"]});
    const std::vector<FindingElement> found = FindingElements(html.out);
    ASSERT_EQ(found.size(), expected.size());
    ASSERT_FALSE(found.empty());
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].file, expected[i].file);
        EXPECT_EQ(found[i].measure, expected[i].measure);
        EXPECT_EQ(found[i].staff, expected[i].staff);
        EXPECT_EQ(found[i].rule, expected[i].rule);
        // The excerpt is in the page as MusicXML, taken out of the archive for .mxl: the
        // measure with one either side, marked in the middle, or first at the score's start.
        int marked = -1;
        const std::string excerpt = ExcerptInPage(html.out, found[i].score, &marked);
        EXPECT_NE(excerpt.find("<score-partwise"), std::string::npos) << found[i].file;
        const int measure = std::stoi(found[i].measure);
        EXPECT_EQ(marked, measure == 1 ? 0 : 1) << found[i].file;
        EXPECT_NE(excerpt.find("<measure number=\""), std::string::npos);
    }
    EXPECT_NE(html.out.find("<p class=\"summary\">3 findings in 2 of 4 files; 1 judged intended</p>"),
              std::string::npos);
    // The finding judged intended is in its own measure's group, collapsed with the others.
    EXPECT_NE(
        html.out.find("<details class=\"intended-measures\"><summary>1 measure with findings judged intended "
                      "only</summary>\n<section class=\"measure-group\" data-file=\"examples/song-with-piano."
                      "musicxml\" data-measure=\"2\""),
        std::string::npos);
    EXPECT_NE(html.out.find("<li class=\"intended-finding\" data-file=\"examples/song-with-piano.musicxml\" "
                            "data-rule=\"missing-fermata\" data-level=\"intended\" data-measure=\"2\" "
                            "data-staff=\"3\" data-staff-name=\"Piano (2)\" data-reason=\"same-player\">"),
              std::string::npos);
}

TEST_F(HtmlReportTest, ThePageRefersToNothingOutsideItself) {
    const ToolRun run = Holdsync({"--format", "html", "examples/"});
    const std::string markup = Markup(run.out);
    EXPECT_EQ(markup.find("<link"), std::string::npos);
    EXPECT_EQ(markup.find("src="), std::string::npos);
    EXPECT_EQ(markup.find("url("), std::string::npos);
    EXPECT_EQ(std::regex_search(markup, std::regex("href=\"[^#]")), false);
    // The browser refuses any fetch the page might still try.
    EXPECT_NE(markup.find("Content-Security-Policy\" content=\"default-src 'none';"), std::string::npos);
    // The engraving library and the page's script are inside, once each.
    EXPECT_GT(run.out.size(), size_t{1} << 20);
    EXPECT_EQ(run.out.rfind("</html>\n"), run.out.size() - 8);
}

TEST_F(HtmlReportTest, NamesAndScoresCannotBreakOutOfThePage) {
    // A folder name and a part name that are markup, and a score that closes a script.
    const std::string file =
        Write("a&b <i>\"x\"</i>/gap.musicxml", Gap(2, 1, "<![CDATA[ </script><b>bold</b> & more]]>"));
    const ToolRun run = Holdsync({"--format", "html", file});
    EXPECT_EQ(run.status, 1);
    const std::vector<FindingElement> found = FindingElements(run.out);
    ASSERT_EQ(found.size(), 1u);
    const std::string shown = "a&amp;b &lt;i&gt;&quot;x&quot;&lt;/i&gt;/gap.musicxml";
    ASSERT_GT(found[0].file.size(), shown.size());
    EXPECT_EQ(found[0].file.substr(found[0].file.size() - shown.size()), shown);
    EXPECT_EQ(run.out.find("<i>"), std::string::npos);
    EXPECT_EQ(run.out.find("<b>bold"), std::string::npos);
    EXPECT_NE(ExcerptInPage(run.out, found[0].score)
                  .find("<part-name>Upper<![CDATA[ </script><b>bold</b> & more]]>"),
              std::string::npos);
}

// Names that are not UTF-8 read in the page as the JSON report gives them, and the page
// holds nothing but UTF-8, whatever the names: a file with a finding, one without, one that
// could not be checked.
TEST_F(HtmlReportTest, NamesThatAreNotUtf8ReadAsTheJsonGivesThem) {
    std::string score = Gap(2, 1);
    score.replace(score.find("Lower"), 5, "Lower \xff");
    const std::string gap = Write("caf\xe9 \xe2\x82.musicxml", score);
    const std::string quiet = Write("quiet \xfe.musicxml", Gap(2, 0));
    const std::string broken = Write("broken \xc0.musicxml", "<score-partwise>");
    const ToolRun html = Holdsync({"--format", "html", gap, quiet, broken});
    const nlohmann::json json = nlohmann::json::parse(Holdsync({"--format", "json", gap, quiet, broken}).out);
    EXPECT_TRUE(IsUtf8(html.out));
    const std::vector<FindingElement> found = FindingElements(html.out);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].file, json["files"][0]["file"].get<std::string>());
    EXPECT_NE(found[0].file.find("caf\ufffd \ufffd.musicxml"), std::string::npos);
    const std::string staff = json["files"][0]["findings"][0]["staff_name"];
    EXPECT_EQ(staff, "Lower \ufffd");
    EXPECT_NE(html.out.find("data-staff-name=\"" + staff + "\""), std::string::npos);
    for (int file : {1, 2})
        EXPECT_NE(html.out.find(json["files"][file]["file"].get<std::string>()), std::string::npos) << file;
}

TEST_F(HtmlReportTest, WithoutFindingsThePageSaysSoAndCarriesNoLibrary) {
    const std::string clean = Write("clean.musicxml", Gap(2, 0));
    const std::string broken = Write("broken.musicxml", "<score-partwise>");
    struct Case {
        std::vector<std::string> files;
        int status;
        std::string says;
    };
    const Case cases[] = {
        {{clean}, 0, "<p class=\"all-clear\">No fermata inconsistencies were found.</p>"},
        {{clean, broken},
         2,
         "<p class=\"all-clear\">No fermata inconsistencies were found in the files that could be "
         "checked.</p>"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"--format", "html"};
        arguments.insert(arguments.end(), c.files.begin(), c.files.end());
        const ToolRun run = Holdsync(arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("<article"), std::string::npos);
        EXPECT_LT(run.out.size(), size_t{64} << 10);
    }
    const ToolRun failed = Holdsync({"--format", "html", clean, broken});
    EXPECT_NE(failed.out.find("<section class=\"file failed\" id=\"file-2\">"), std::string::npos);
    EXPECT_TRUE(std::regex_search(failed.out,
                                  std::regex("<ul class=\"errors\"><li><span class=\"kind\">error:</span> "
                                             "malformed XML")));
    EXPECT_NE(failed.out.find("Could not be checked: <a href=\"#file-2\">"), std::string::npos);
}

TEST_F(HtmlReportTest, TheDemoScoreHasNoFileToDraw) {
    const ToolRun run = Holdsync({"--demo", "--format", "html"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("html draws the findings in score files"), std::string::npos) << run.err;
}

// The page grows with the findings, not with the scores: a large score with one finding gives a
// page of the engraving library, the page's own script and style, and one excerpt of three
// measures.
TEST_F(HtmlReportTest, APageOverALargeScoreHoldsAnExcerptNotTheScore) {
    const std::string score = Gap(16000, 8000);
    ASSERT_GT(score.size(), size_t{3} << 20);
    const ToolRun run = Holdsync({"--format", "html", Write("large.musicxml", score)});
    EXPECT_EQ(run.status, 1);
    const std::vector<FindingElement> found = FindingElements(run.out);
    ASSERT_EQ(found.size(), 1u);
    const std::string excerpt = ExcerptInPage(run.out, found[0].score);
    for (const char* measure : {"7999", "8000", "8001"})
        EXPECT_NE(excerpt.find(std::string("<measure number=\"") + measure + "\">"), std::string::npos)
            << measure;
    EXPECT_EQ(std::regex_search(excerpt, std::regex("<measure number=\"(7998|8002)\"")), false);
    const size_t carried = EngraverScript().size() + ReportPageScript().size() + ReportPageStyle().size();
    EXPECT_LT(run.out.size(), carried + (16 << 10));
}

// The page is written as the run goes: its head at the start, each file's section with its
// excerpts when the file is added, a run of files with nothing to say as one collapsed list,
// and the summary at the end (which the page shows at its head).
TEST_F(HtmlReportTest, ThePageIsWrittenFileByFile) {
    std::ostringstream page;
    HtmlReport report(page, true);
    EXPECT_NE(page.str().find("<h1>Fermatas across staves</h1>\n</header>\n<main>\n"), std::string::npos);
    FileOutcome drawn;
    drawn.file = "drawn.musicxml";
    drawn.findings.push_back({2, "2", 1, "Upper", 0, "missing-fermata", false, ""});
    drawn.findings.push_back({3, "3", 1, "Upper", 0, "missing-fermata", false, ""});
    drawn.excerpts = {{2, 1, 3, "<score-partwise/>", ""}, {3, 2, 3, "", "its markup cannot be read"}};
    report.Add(drawn);
    int marked = -1;
    EXPECT_EQ(ExcerptInPage(page.str(), "excerpt-1-2", &marked), "<score-partwise/>");
    EXPECT_EQ(marked, 1);
    EXPECT_NE(
        page.str().find("<li><span class=\"kind\">error:</span> measure 3 cannot be drawn: its markup cannot "
                        "be read</li>"),
        std::string::npos);
    EXPECT_EQ(page.str().find("data-score=\"excerpt-1-3\""), std::string::npos);
    EXPECT_NE(page.str().rfind("</section>\n"), std::string::npos);
    for (const char* name : {"quiet-1.musicxml", "quiet-2.musicxml"}) {
        FileOutcome quiet;
        quiet.file = name;
        report.Add(quiet);
    }
    EXPECT_NE(page.str().find("<li>quiet-1.musicxml</li><li>quiet-2.musicxml</li>"), std::string::npos);
    const size_t sections = page.str().size();
    report.Finish("2 findings in 1 of 3 files", 2, 0, 0);
    EXPECT_GT(page.str().find("<p class=\"summary\">2 findings in 1 of 3 files</p>"), sections);
    EXPECT_NE(page.str().find("</ul></details>\n</main>\n"), std::string::npos);
}

TEST(ScriptText, NothingInsideAScriptEndsItsElement) {
    const struct {
        std::string text, written;
    } cases[] = {
        {"", ""},
        {"a = \"</script>\";", "a = \"<\\/script>\";"},
        {"</SCRIPT></Script >", "<\\/SCRIPT><\\/Script >"},
        {"</div></scrip", "</div></scrip"},  // too short to be the end tag at the end of the text
        {"<</script", "<<\\/script"},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        WriteScriptText(out, c.text);
        EXPECT_EQ(out.str(), c.written) << c.text;
    }
}

TEST(ScriptText, WrittenInBlocksAsIfWhole) {
    // An end tag at every place relative to the blocks' ends.
    std::string text;
    for (int i = 0; i < 24; ++i) text += std::string(static_cast<size_t>(i % 11), 'x') + "</script<";
    std::ostringstream whole;
    WriteScriptText(whole, text);
    for (size_t block : {1, 8, 9, 13, 64}) {
        std::ostringstream out;
        std::vector<const char*> ends;
        WriteScriptText(
            out, text, [&](const char* end) { ends.push_back(end); }, block);
        EXPECT_EQ(out.str(), whole.str()) << block;
        ASSERT_FALSE(ends.empty());
        EXPECT_EQ(ends.back(), text.data() + text.size()) << block;
        EXPECT_TRUE(std::is_sorted(ends.begin(), ends.end())) << block;
    }
}

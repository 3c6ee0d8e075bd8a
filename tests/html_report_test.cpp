// The HTML report as the tool writes it: one page with a section per file, an element per
// finding that carries its file, measure and staff, the scores inside the page and safe in
// it, nothing referred to outside the page, and a plain page when there is nothing to draw.
// The browser test (tests/browser) opens such pages and checks what they draw.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "cli/escape.h"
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

// The text of the score the page carries under the id, read as the page's script reads it.
std::string ScoreInPage(const std::string& page, const std::string& id) {
    const std::string open = "<script type=\"application/json\" id=\"" + id + "\">";
    const size_t start = page.find(open);
    if (start == std::string::npos) return "";
    const size_t end = page.find("</script>", start);
    return nlohmann::json::parse(page.substr(start + open.size(), end - start - open.size()))
        .get<std::string>();
}

// The page up to its first script: its markup.
std::string Markup(const std::string& page) { return page.substr(0, page.find("<script")); }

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
        // The score is in the page as MusicXML, taken out of the archive for .mxl.
        const std::string score = ScoreInPage(html.out, found[i].score);
        EXPECT_NE(score.find("<score-partwise"), std::string::npos) << found[i].file;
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
    EXPECT_EQ(ScoreInPage(run.out, found[0].score), Gap(2, 1, "<![CDATA[ </script><b>bold</b> & more]]>"));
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

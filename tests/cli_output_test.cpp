// The tool's output when scores and file names carry hostile or unusual text: escaping for
// one line per diagnostic, locations in the score, JSON that stays valid with names that
// are not UTF-8, the SARIF log checked against the structure its schema requires, and the
// version.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "cli/escape.h"
#include "cli/holdsync_app.h"
#include "tests/cli_support.h"
#include "tests/musicxml_support.h"

using namespace musicxml_test;
using namespace cli_test;

namespace {

// Two staves in one measure, the first holding a fermata: the second is a finding.
std::string TwoStaves(const std::string& secondName, const std::string& number) {
    // The measure number is passed in raw, so a caller can put XML character references into it;
    // the second part's single C4 quarter note has no fermata against the first part's fermata,
    // which gives one finding on staff 2.
    return Partwise({{"P1", "Soprano"}, {"P2", secondName}},
                    "<part id=\"P1\">\n<measure number=\"" + number + "\">" +
                        Note(1, "C5", "<notations><fermata/></notations>") +
                        "</measure></part>\n"
                        "<part id=\"P2\">\n<measure number=\"" +
                        number + "\">" + Note(1, "C4") + "</measure></part>");
}

// The bytes back from a percent-encoded text.
std::string PercentDecode(const std::string& text) {
    std::string bytes;
    for (size_t at = 0; at < text.size(); ++at) {
        // A '%' is decoded only when two characters follow it, read as hex: "%E9" gives the byte
        // 0xE9 and the loop skips both digits. A '%' nearer the end is copied as it stands.
        if (text[at] == '%' && at + 2 < text.size()) {
            bytes += static_cast<char>(std::stoi(text.substr(at + 1, 2), nullptr, 16));
            at += 2;
        } else {
            bytes += text[at];
        }
    }
    return bytes;
}

// What the SARIF 2.1.0 schema requires of the objects the log holds: required properties,
// their types and allowed values, and no property the schema does not define (its objects
// allow no others). Each problem is one line naming where it is.
class SarifChecker {
public:
    // Problems pile up in _problems across calls, so each check below uses a new SarifChecker. The
    // log must be an object holding version and runs, with nothing beyond the five keys listed.
    std::vector<std::string> Check(const nlohmann::json& log) {
        Object(log, "log", {"version", "runs"},
               {"$schema", "version", "runs", "inlineExternalProperties", "properties"});
        Expect(log.value("version", "") == "2.1.0", "log: version is not 2.1.0");
        if (log.contains("$schema")) Expect(log["$schema"].is_string(), "log: $schema is not a string");
        Expect(log["runs"].is_array(), "log: runs is not an array");
        for (const auto& run : log["runs"]) Run(run);
        return _problems;
    }

private:
    // Every check goes through here, so a failed check adds a line and never stops the walk; one
    // log can yield many problems.
    void Expect(bool holds, const std::string& problem) {
        if (!holds) _problems.push_back(problem);
    }
    void Object(const nlohmann::json& value, const std::string& where, const std::set<std::string>& required,
                const std::set<std::string>& allowed) {
        // A value that is not an object gets this single problem and none of the key checks that
        // follow. Otherwise each missing required key and each key outside the allowed set gets
        // its own line, for example "run: unknown foo".
        if (!value.is_object()) return Expect(false, where + ": not an object");
        for (const std::string& key : required) Expect(value.contains(key), where + ": lacks " + key);
        for (const auto& [key, item] : value.items())
            Expect(allowed.count(key) > 0, where + ": unknown " + key);
    }
    void Message(const nlohmann::json& message, const std::string& where) {
        Object(message, where, {}, {"text", "markdown", "id", "arguments", "properties"});
        // A message may carry text, an id or both; it only needs one of them.
        Expect(message.contains("text") || message.contains("id"), where + ": neither text nor id");
        if (message.contains("text")) Expect(message["text"].is_string(), where + ": text is not a string");
    }
    void Level(const nlohmann::json& holder, const std::string& where) {
        if (!holder.contains("level")) return;
        // A missing level passes. A level that is present must be a string and one of these four,
        // so a number or "info" is reported.
        static const std::set<std::string> levels = {"none", "note", "warning", "error"};
        Expect(holder["level"].is_string() && levels.count(holder["level"]) > 0, where + ": bad level");
    }
    void Index(const nlohmann::json& holder, const char* key, size_t size, const std::string& where) {
        if (!holder.contains(key)) return;
        // The index must be an integer in [0, size): with three artifacts, 0 to 2 pass, while 3 or
        // -1 fail. A missing key passes.
        Expect(holder[key].is_number_integer() && holder[key] >= 0 && holder[key] < size,
               where + ": " + key + " out of range");
    }
    void ArtifactLocation(const nlohmann::json& location, const std::string& where) {
        Object(location, where, {}, {"uri", "uriBaseId", "index", "description", "properties"});
        if (location.contains("uri")) {
            const std::string uri = location["uri"];
            // The uri must already be percent-encoded. Spaces, quotes, backslashes and the other
            // listed characters are refused, and the next line refuses any byte outside 0x21 to
            // 0x7E. A raw 0xE9 from a Latin-1 file name or a line break fails both checks.
            Expect(uri.find_first_of(" \t\r\n\"<>\\^`{|}") == std::string::npos,
                   where + ": uri not a URI: " + uri);
            for (unsigned char c : uri) Expect(c > 0x20 && c < 0x7F, where + ": uri holds a raw byte");
        }
        // _run is kept as a member because locations sit deep inside results and notifications,
        // yet a uriBaseId has to be looked up in the enclosing run's originalUriBaseIds.
        if (location.contains("uriBaseId"))
            Expect(_run.contains("originalUriBaseIds") &&
                       _run["originalUriBaseIds"].contains(location["uriBaseId"]),
                   where + ": uriBaseId not among the run's originalUriBaseIds");
        Index(location, "index", _artifacts, where);
        // When a location gives both an index and a uri, the uri has to match the one on the
        // artifact at that index. The bound check comes first so that the lookup stays inside the
        // artifacts array.
        if (location.contains("index") && location.contains("uri") && location["index"].is_number_integer() &&
            location["index"] < _artifacts)
            Expect(_run["artifacts"][location["index"].get<size_t>()]["location"]["uri"] == location["uri"],
                   where + ": uri differs from its artifact's");
    }
    void Location(const nlohmann::json& location, const std::string& where) {
        Object(location, where, {},
               {"id", "physicalLocation", "logicalLocations", "message", "annotations", "relationships",
                "properties"});
        if (!location.contains("physicalLocation")) return;
        const auto& physical = location["physicalLocation"];
        Object(physical, where + ".physicalLocation", {},
               {"address", "artifactLocation", "region", "contextRegion", "properties"});
        if (physical.contains("artifactLocation"))
            ArtifactLocation(physical["artifactLocation"], where + ".artifactLocation");
        if (physical.contains("region")) {
            Object(physical["region"], where + ".region", {},
                   {"startLine", "startColumn", "endLine", "endColumn", "charOffset", "charLength",
                    "byteOffset", "byteLength", "snippet", "message", "sourceLanguage", "properties"});
            // A missing startLine reads as 0 here, so a region has to state a startLine of 1 or
            // more.
            Expect(physical["region"].value("startLine", 0) >= 1, where + ": startLine below 1");
        }
    }
    void Run(const nlohmann::json& run) {
        // _run is set before any location is checked, because ArtifactLocation reads it.
        _run = run;
        Object(
            run, "run", {"tool"},
            {"tool", "invocations", "artifacts", "results", "columnKind", "originalUriBaseIds", "properties",
             "automationDetails", "language", "logicalLocations", "taxonomies", "versionControlProvenance"});
        Object(run["tool"], "tool", {"driver"}, {"driver", "extensions", "properties"});
        const auto& driver = run["tool"]["driver"];
        Object(driver, "driver", {"name"},
               {"name", "fullName", "version", "semanticVersion", "informationUri", "rules", "notifications",
                "organization", "product", "properties"});
        Expect(driver["name"].is_string(), "driver: name is not a string");
        // The ids are stored twice: the set answers whether a result's ruleId exists, and the list
        // keeps the order that ruleIndex counts in.
        std::set<std::string> ruleIds;
        std::vector<std::string> ruleOrder;
        for (const auto& rule : driver.value("rules", nlohmann::json::array())) {
            Object(rule, "rule", {"id"},
                   {"id", "name", "shortDescription", "fullDescription", "defaultConfiguration", "helpUri",
                    "help", "messageStrings", "properties"});
            ruleIds.insert(rule["id"].get<std::string>());
            ruleOrder.push_back(rule["id"].get<std::string>());
            if (rule.contains("help")) Message(rule["help"], "rule.help");
            if (rule.contains("shortDescription")) Message(rule["shortDescription"], "rule.shortDescription");
            if (rule.contains("fullDescription")) Message(rule["fullDescription"], "rule.fullDescription");
            if (rule.contains("defaultConfiguration")) {
                Object(rule["defaultConfiguration"], "rule.defaultConfiguration", {},
                       {"enabled", "level", "rank", "parameters", "properties"});
                Level(rule["defaultConfiguration"], "rule.defaultConfiguration");
            }
        }
        // The artifact count is taken before the artifact, invocation and result loops. Each Index
        // and ArtifactLocation call in this run checks against it, including a parentIndex that
        // points forward.
        _artifacts = run.value("artifacts", nlohmann::json::array()).size();
        for (const auto& artifact : run.value("artifacts", nlohmann::json::array())) {
            Object(
                artifact, "artifact", {},
                {"location", "parentIndex", "offset", "length", "roles", "mimeType", "contents", "encoding",
                 "sourceLanguage", "hashes", "lastModifiedTimeUtc", "description", "properties"});
            ArtifactLocation(artifact["location"], "artifact.location");
            Index(artifact, "parentIndex", _artifacts, "artifact");
        }
        for (const auto& invocation : run.value("invocations", nlohmann::json::array())) {
            Object(invocation, "invocation", {"executionSuccessful"},
                   {"executionSuccessful", "toolExecutionNotifications", "commandLine", "exitCode",
                    "properties"});
            Expect(invocation["executionSuccessful"].is_boolean(),
                   "invocation: executionSuccessful not boolean");
            for (const auto& notification :
                 invocation.value("toolExecutionNotifications", nlohmann::json::array())) {
                Object(notification, "notification", {"message"},
                       {"locations", "message", "level", "descriptor", "timeUtc", "exception", "properties"});
                Message(notification["message"], "notification.message");
                Level(notification, "notification");
                for (const auto& location : notification.value("locations", nlohmann::json::array()))
                    Location(location, "notification.location");
            }
        }
        // ruleIndex is checked against the count of the driver's rules. When rules is absent, the
        // count is 0 and any ruleIndex is out of range.
        const size_t rules = driver.value("rules", nlohmann::json::array()).size();
        for (const auto& result : run.value("results", nlohmann::json::array())) {
            Object(result, "result", {"message"},
                   {"ruleId", "ruleIndex", "rule", "kind", "level", "message", "locations", "fingerprints",
                    "partialFingerprints", "relatedLocations", "suppressions", "properties"});
            Message(result["message"], "result.message");
            Level(result, "result");
            Index(result, "ruleIndex", rules, "result");
            if (result.contains("ruleId"))
                Expect(ruleIds.count(result["ruleId"]) > 0, "result: unknown ruleId");
            // ruleIndex and ruleId have to name the same rule. With rules [missing-fermata,
            // misaligned-fermata], ruleIndex 1 with ruleId missing-fermata is reported.
            if (result.contains("ruleId") && result.contains("ruleIndex") &&
                result["ruleIndex"].is_number_integer() && result["ruleIndex"] < ruleOrder.size())
                Expect(ruleOrder[result["ruleIndex"].get<size_t>()] == result["ruleId"],
                       "result: ruleIndex names another rule than ruleId");
            for (const auto& suppression : result.value("suppressions", nlohmann::json::array())) {
                Object(suppression, "suppression", {"kind"},
                       {"guid", "kind", "status", "justification", "location", "properties"});
                // Only the two kinds listed are accepted, so a suppression whose kind is missing
                // or misspelled gets a problem.
                static const std::set<std::string> kinds = {"inSource", "external"};
                Expect(suppression["kind"].is_string() && kinds.count(suppression["kind"]) > 0,
                       "suppression: bad kind");
            }
            for (const auto& location : result.value("locations", nlohmann::json::array()))
                Location(location, "result.location");
        }
    }

    // The problems found so far, in the order they were found, and returned by Check.
    std::vector<std::string> _problems;
    // A copy of the run being walked, replaced at the start of each Run.
    nlohmann::json _run;
    // The artifact count of the current run, used as the bound for each artifact index.
    size_t _artifacts = 0;
};

}  // namespace

TEST(CliEscape, TextFromScoresAndFileNamesStaysOnOneLine) {
    struct Case {
        std::string text;
        std::string line;    // EscapeForLine
        std::string quoted;  // QuoteForLine
    };
    // Each case gives the input, its EscapeForLine form and its QuoteForLine form. Control bytes
    // become \n, \r, \t or \xHH, and a backslash is doubled. Only the quoted form escapes a double
    // quote, then wraps the whole text in quotes.
    const Case cases[] = {
        {"Alto", "Alto", "\"Alto\""},
        {"a\nb\rc\td", "a\\nb\\rc\\td", "\"a\\nb\\rc\\td\""},
        {"\x1b[31mred", "\\x1b[31mred", "\"\\x1b[31mred\""},
        {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f", "\"nul\\x00del\\x7f\""},
        {"say \"hi\" \\o/", "say \"hi\" \\\\o/", "\"say \\\"hi\\\" \\\\o/\""},
        {"Clarinet in B\u266d", "Clarinet in B\u266d", "\"Clarinet in B\u266d\""},
        {"\u0085next\u2028line", "\\u0085next\\u2028line", "\"\\u0085next\\u2028line\""},
        {"caf\xe9 \xc3", "caf\\xe9 \\xc3", "\"caf\\xe9 \\xc3\""},
        {"\xed\xa0\x80\xc0\xaf", "\\xed\\xa0\\x80\\xc0\\xaf", "\"\\xed\\xa0\\x80\\xc0\\xaf\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeForLine(c.text), c.line);
        EXPECT_EQ(QuoteForLine(c.text), c.quoted);
    }
    // EscapeControls leaves quotes and backslashes as they are and escapes only the line break, so
    // the text keeps its quoting.
    EXPECT_EQ(EscapeControls("part \"a\\\"b\"\n"), "part \"a\\\"b\"\\n");
    EXPECT_TRUE(IsUtf8("Clarinet in B\u266d"));
    EXPECT_FALSE(IsUtf8("caf\xe9"));
    EXPECT_FALSE(IsUtf8("\xed\xa0\x80"));  // a surrogate
    // '%' itself is encoded as %25, which lets the result be decoded back. Bytes use upper-case
    // hex, and a space stays as it is.
    EXPECT_EQ(PercentEncodeBytes("100% caf\xe9\n"), "100%25 caf%E9%0A");
    EXPECT_EQ(FileUri("scores/a b#1.xml"), "scores/a%20b%231.xml");
    EXPECT_EQ(FileUri("/tmp/caf\xe9.xml"), "file:///tmp/caf%E9.xml");
}

TEST_F(CliTest, ForgedNumbersNamesAndFileNamesCannotAddLines) {
    // A measure number that reads as another file's error, a staff name with quotes and a
    // terminal escape, and a file name with a line break.
    const std::string file =
        Write("bad\nname.musicxml", TwoStaves("Alto \"\x1b[31mred\"", "1&#10;forged.musicxml: error: x"));
    // The archive's central record declares an entry of 0x7FFFFFFF bytes, 2147483647, so the tool
    // has to refuse that entry by its declared size before expanding it. The entry's name holds a
    // line break too.
    const std::string bomb = Write("archive.mxl", ZipDeclaring("a\nb.musicxml", Consistent(), 0x7FFFFFFF));
    const ToolRun run = Holdsync({file, bomb});
    const std::string shown = EscapeForLine(file);
    // After escaping, the file name's line break has become the two characters \n, so each file
    // yields exactly one output line.
    EXPECT_EQ(shown.find('\n'), std::string::npos);
    EXPECT_EQ(
        Lines(run.out),
        (std::vector<std::string>{
            shown +
                ":7: measure 1 (number 1\\nforged.musicxml: error: x), staff 2 \"Alto "
                "\\\"\\x1b[31mred\\\"\"" +
                kFinding,
            EscapeForLine(bomb) +
                ": error: the archive's entry a\\nb.musicxml would expand to 2147483647 bytes, more than the "
                "limit of 134217728",
            "1 finding in 1 of 1 file, 1 file could not be checked"}));
    // The progress line on the terminal names the file escaped too.
    const std::string progress = Holdsync({file}, true).err;
    // The progress line comes back with a carriage return to rewrite itself in place. No line
    // break may appear anywhere on standard error.
    EXPECT_NE(progress.find("[0/1] " + shown + "\r"), std::string::npos) << progress;
    EXPECT_EQ(progress.find('\n'), std::string::npos);
}

TEST_F(CliTest, FindingsNameTheLineOfTheirStaffsMeasure) {
    const std::string plain = Write("two.musicxml", TwoStaves("Alto", "7"));
    // In the archive, the container points at in/two.xml, and that entry starts with two extra
    // blank lines.
    const std::string packed =
        Write("two.mxl", Zip({{"META-INF/container.xml",
                               "<container><rootfiles><rootfile full-path=\"in/two.xml\"/>"
                               "</rootfiles></container>"},
                              {"in/two.xml", "\n\n" + TwoStaves("Alto", "7")}}));
    const ToolRun text = Holdsync({plain, packed});
    EXPECT_EQ(Lines(text.out),
              (std::vector<std::string>{plain + ":7: measure 1 (number 7), staff 2 \"Alto\"" + kFinding,
                                        packed + ":9: measure 1 (number 7), staff 2 \"Alto\"" + kFinding,
                                        "2 findings in 2 of 2 files"}));
    const nlohmann::json report = nlohmann::json::parse(Holdsync({"--format", "json", plain, packed}).out);
    EXPECT_EQ(report["files"][0]["findings"][0]["line"], 7);
    EXPECT_FALSE(report["files"][0].contains("score_entry"));
    EXPECT_EQ(report["files"][1]["findings"][0]["line"], 9);
    // score_entry appears only for a score read out of an archive and names the entry that was
    // read.
    EXPECT_EQ(report["files"][1]["score_entry"], "in/two.xml");
    // The demo score has no text: its findings have no line.
    const nlohmann::json demo = nlohmann::json::parse(Holdsync({"--demo", "--format", "json"}).out);
    // The line is present but null, rather than left out.
    EXPECT_TRUE(demo["files"][0]["findings"][0]["line"].is_null());
}

TEST_F(CliTest, JsonStaysValidAndKeepsFileNamesThatAreNotUtf8) {
    // Both the file name and the staff name carry bytes that are not UTF-8, and the name also
    // holds '%'.
    const std::string latin = Write("caf\xe9 100%.musicxml", TwoStaves("Alto \xff", "1"));
    const std::string plain = Write("plain.musicxml", Consistent());
    const ToolRun run = Holdsync({"--format", "json", latin, plain});
    const nlohmann::json report = nlohmann::json::parse(run.out);  // throws when not valid
    const nlohmann::json& file = report["files"][0];
    // In the file field, each invalid byte is replaced by U+FFFD so that the JSON stays valid.
    EXPECT_EQ(file["file"], (scratch / "caf\ufffd 100%.musicxml").string());
    // file_bytes keeps the exact name as percent-encoded bytes. Its '%' arrives as %25, and
    // decoding gives back the path that was written.
    EXPECT_EQ(PercentDecode(file["file_bytes"]), latin);
    EXPECT_EQ(file["findings"][0]["staff_name"], "Alto \ufffd");
    // A name that is valid UTF-8 gets no file_bytes field.
    EXPECT_FALSE(report["files"][1].contains("file_bytes"));
    // The text format shows the same name escaped byte for byte instead of replaced.
    EXPECT_EQ(Lines(Holdsync({latin}).out)[0].substr(0, EscapeForLine(latin).size()), EscapeForLine(latin));
}

TEST_F(CliTest, SarifLogHasTheStructureItsSchemaRequires) {
    const std::string missing = (scratch / "missing.musicxml").string();
    // The missing file alone makes the status 2, and it becomes the one notification checked
    // below.
    const ToolRun run = Holdsync({"--format", "sarif", "examples", missing});
    EXPECT_EQ(run.status, 2);
    const nlohmann::json log = nlohmann::json::parse(run.out);
    EXPECT_EQ(SarifChecker().Check(log), std::vector<std::string>{});

    const nlohmann::json& sarifRun = log["runs"][0];
    EXPECT_EQ(sarifRun["tool"]["driver"]["name"], "holdsync");
    EXPECT_EQ(sarifRun["tool"]["driver"]["version"], HoldsyncVersion);
    ASSERT_EQ(sarifRun["tool"]["driver"]["rules"].size(), 2u);
    EXPECT_EQ(sarifRun["tool"]["driver"]["rules"][1]["id"], "misaligned-fermata");
    std::vector<std::string> places;
    for (const auto& result : sarifRun["results"]) {
        const auto& physical = result["locations"][0]["physicalLocation"];
        // Each result points at its artifact by index. An artifact with a parentIndex is an entry
        // inside an archive, which is why the expected place for duet.musicxml names
        // examples/duet.mxl.
        const auto& artifact = sarifRun["artifacts"][physical["artifactLocation"]["index"].get<size_t>()];
        std::string place = physical["artifactLocation"]["uri"].get<std::string>() + ":" +
                            std::to_string(physical["region"]["startLine"].get<int>());
        if (artifact.contains("parentIndex"))
            place += " in " + sarifRun["artifacts"][artifact["parentIndex"].get<size_t>()]["location"]["uri"]
                                  .get<std::string>();
        places.push_back(place);
        EXPECT_EQ(result["ruleId"], "missing-fermata");
    }
    EXPECT_EQ(places, (std::vector<std::string>{
                          "examples/chorale-findings.musicxml:106", "examples/chorale-findings.musicxml:61",
                          "duet.musicxml:48 in examples/duet.mxl", "examples/song-with-piano.musicxml:43"}));
    // The piano's lower staff is judged intended: a result, suppressed with the judgement.
    const auto& intended = sarifRun["results"][3];
    // The fourth result is kept in the log, and the suppression holds the judgement as its
    // justification. The first three results carry no suppression.
    EXPECT_EQ(intended["suppressions"],
              nlohmann::json::array({{{"kind", "external"},
                                      {"justification",
                                       "same-player: the fermata of \"Piano\" is written on staff "
                                       "2, for the part's staves together"}}}));
    for (size_t index = 0; index < 3; ++index)
        EXPECT_FALSE(sarifRun["results"][index].contains("suppressions"));
    // --strict gives the one rule and the plug-in's findings alone.
    const nlohmann::json strict =
        nlohmann::json::parse(Holdsync({"--strict", "--format", "sarif", "examples"}).out)["runs"][0];
    // In strict mode the driver lists one rule and the same four results, none of them suppressed.
    EXPECT_EQ(strict["tool"]["driver"]["rules"].size(), 1u);
    EXPECT_EQ(strict["results"].size(), 4u);
    EXPECT_FALSE(strict["results"][3].contains("suppressions"));
    // Relative names are relative to the folder the tool ran in; absolute ones stand alone.
    EXPECT_EQ(sarifRun["originalUriBaseIds"]["%SRCROOT%"]["uri"], FileUri(fs::current_path().string() + "/"));
    // The run's %SRCROOT% is the tool's working directory as a file URI ending in "/", and
    // relative artifact names point to it through uriBaseId.
    EXPECT_EQ(sarifRun["artifacts"][0]["location"]["uriBaseId"], "%SRCROOT%");
    const auto& invocation = sarifRun["invocations"][0];
    EXPECT_EQ(invocation["executionSuccessful"], false);
    ASSERT_EQ(invocation["toolExecutionNotifications"].size(), 1u);
    EXPECT_EQ(invocation["toolExecutionNotifications"][0]["message"]["text"],
              "cannot open the file: No such file or directory");
    const auto& missingFile = invocation["toolExecutionNotifications"][0]["locations"][0]["physicalLocation"];
    // The missing file was named by an absolute path, so its location is a complete file URI with
    // no uriBaseId.
    EXPECT_EQ(missingFile["artifactLocation"]["uri"], "file://" + missing);
    EXPECT_FALSE(missingFile["artifactLocation"].contains("uriBaseId"));

    // Hostile names and the demo score (which has no file) give valid logs too.
    const std::string odd = Write("odd \"\n\xe9.musicxml", TwoStaves("A\x1b\"", "1\n2"));
    // The odd name holds a quote, a line break and the byte 0xE9, and the demo has no file at all.
    // Both logs must pass the checker, and a run where every input was checked reports
    // executionSuccessful true.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--format", "sarif", odd}, {"--demo", "--format", "sarif"}}) {
        const nlohmann::json other = nlohmann::json::parse(Holdsync(arguments).out);
        EXPECT_EQ(SarifChecker().Check(other), std::vector<std::string>{});
        EXPECT_EQ(other["runs"][0]["invocations"][0]["executionSuccessful"], true);
    }
}

TEST_F(CliTest, VersionIsShownAlone) {
    const ToolRun run = Holdsync({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string("holdsync ") + HoldsyncVersion + "\n");
    // The version line is exactly "holdsync " plus the version and one line break, and the version
    // holds at least one digit.
    EXPECT_NE(std::string(HoldsyncVersion).find_first_of("0123456789"), std::string::npos);
}

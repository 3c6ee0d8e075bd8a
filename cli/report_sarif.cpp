/*
 * Builds a SARIF log over a run: each added file outcome turns its errors and warnings into
 * notifications of the one invocation, its findings into results, and its intended findings into
 * results with an external suppression. Files and archive entries become artifacts, kept once each
 * by URI and parent, so every result and notification points at a single index. Document reads
 * only the state gathered by Add, so it can be called after any number of files.
 */
#include "cli/report_sarif.h"

#include <filesystem>

#include "cli/escape.h"
#include "cli/rules/rule_page.h"

namespace {

// Relative file names are relative to the folder the tool ran in, which the log names.
const char* const kRunFolder = "%SRCROOT%";

const char* const kSchema =
    "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json";

nlohmann::json Message(const std::string& text) { return {{"text", text}}; }

}  // namespace

SarifLog::SarifLog(const std::string& toolVersion, bool judged)
    : _toolVersion(toolVersion), _judged(judged) {}

nlohmann::json SarifLog::Result(const Finding& finding, int scoreIndex) const {
    const bool misaligned = finding.rule == MisalignedFermataRule.id;
    // The ruleIndex must match the position in the rules array built by Document: the missing rule
    // at 0, the misaligned one at 1. A finding with any other rule is reported under the missing
    // rule.
    nlohmann::json result = {{"ruleId", misaligned ? MisalignedFermataRule.id : MissingFermataRule.id},
                             {"ruleIndex", misaligned ? 1 : 0},
                             {"level", finding.note ? "note" : "warning"},
                             {"message", Message(DescribeFinding(finding))}};
    // The demo score passes -1, so its results carry no location.
    if (scoreIndex >= 0) {
        nlohmann::json physical = {{"artifactLocation", ArtifactLocation(scoreIndex)}};
        // A line of 0 or less is taken as unknown, and the result points at the artifact alone.
        if (finding.line > 0) physical["region"] = {{"startLine", finding.line}};
        result["locations"] = nlohmann::json::array({{{"physicalLocation", physical}}});
    }
    return result;
}

int SarifLog::Artifact(const std::string& uri, int parent) {
    // The new index is the artifact count before the push, so index and array position stay
    // aligned. For example, with two artifacts a new URI gets 2 and is pushed at position 2, and
    // the same URI and parent later return 2 without a push.
    const auto [known, added] =
        _artifactIndex.try_emplace({uri, parent}, static_cast<int>(_artifacts.size()));
    if (!added) return known->second;
    nlohmann::json artifact = {{"location", {{"uri", uri}}}};
    if (parent >= 0) {
        artifact["parentIndex"] = parent;
    } else if (uri.rfind("file:", 0) != 0) {
        artifact["location"]["uriBaseId"] = kRunFolder;
        _relative = true;
    }
    _artifacts.push_back(artifact);
    return known->second;
}

nlohmann::json SarifLog::ArtifactLocation(int index) const {
    nlohmann::json location = _artifacts[index]["location"];
    location["index"] = index;
    return location;
}

void SarifLog::Add(const FileOutcome& outcome) {
    // One file that could not be checked marks the whole invocation unsuccessful.
    if (!outcome.errors.empty()) _allChecked = false;
    // The demo score has no file to point at.
    nlohmann::json fileLocation = nlohmann::json::array();
    int scoreIndex = -1;
    if (!outcome.file.empty()) {
        const int file = Artifact(FileUri(outcome.file), -1);
        fileLocation.push_back({{"physicalLocation", {{"artifactLocation", ArtifactLocation(file)}}}});
        // Lines of a compressed score count in its entry, an artifact inside the archive.
        scoreIndex = outcome.entry.empty() ? file : Artifact(FileUri(outcome.entry), file);
    }
    auto notify = [&](const char* level, const std::string& text) {
        _notifications.push_back(
            {{"level", level}, {"message", Message(EscapeControls(text))}, {"locations", fileLocation}});
    };
    for (const std::string& error : outcome.errors) notify("error", error);
    for (const std::string& warning : outcome.warnings) notify("warning", warning);

    for (const Finding& finding : outcome.findings) _results.push_back(Result(finding, scoreIndex));
    for (const IntendedFinding& judged : outcome.intended) {
        nlohmann::json result = Result(judged.finding, scoreIndex);
        result["suppressions"] = nlohmann::json::array(
            {{{"kind", "external"},
              {"justification", EscapeControls(judged.reason + ": " + judged.finding.detail)}}});
        _results.push_back(std::move(result));
    }
}

nlohmann::json SarifLog::Document() const {
    nlohmann::json rules = nlohmann::json::array(
        {{{"id", MissingFermataRule.id},
          {"name", "MissingFermata"},
          {"shortDescription", Message("No fermata where other staves have one")},
          {"fullDescription", Message("In a measure where some staff holds a fermata, a staff "
                                      "that holds none: the staves would not hold together.")},
          {"defaultConfiguration", {{"level", "warning"}}}}});
    // The misaligned rule is listed only here, matching the ruleIndex 1 that Result gives its
    // findings.
    if (_judged) {
        rules[0]["help"] = Message(ExplainRule(MissingFermataRule));
        rules.push_back({{"id", MisalignedFermataRule.id},
                         {"name", "MisalignedFermata"},
                         {"shortDescription", Message(MisalignedFermataRule.summary)},
                         {"fullDescription", Message(MisalignedFermataRule.what)},
                         {"help", Message(ExplainRule(MisalignedFermataRule))},
                         {"defaultConfiguration", {{"level", "warning"}}}});
    }
    nlohmann::json run = {
        {"tool",
         {{"driver",
           {{"name", "holdsync"},
            {"version", _toolVersion},
            {"semanticVersion", _toolVersion},
            {"rules", rules}}}}},
        {"invocations", nlohmann::json::array({{{"executionSuccessful", _allChecked},
                                                {"toolExecutionNotifications", _notifications}}})},
        {"results", _results}};
    if (!_artifacts.empty()) run["artifacts"] = _artifacts;
    if (_relative) {
        std::error_code error;
        const std::string folder = std::filesystem::current_path(error).string();
        // When the current folder cannot be read, the base id stays unresolved. The trailing "/"
        // lets relative URIs resolve inside the folder.
        if (!error) run["originalUriBaseIds"] = {{kRunFolder, {{"uri", FileUri(folder + "/")}}}};
    }
    return {{"$schema", kSchema}, {"version", "2.1.0"}, {"runs", nlohmann::json::array({run})}};
}

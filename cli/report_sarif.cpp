#include "cli/report_sarif.h"

#include <filesystem>

#include "cli/escape.h"

const char* const SarifMissingFermataRule = "missing-fermata";

namespace {

// Relative file names are relative to the folder the tool ran in, which the log names.
const char* const kRunFolder = "%SRCROOT%";

const char* const kSchema =
    "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json";

nlohmann::json Message(const std::string& text) { return {{"text", text}}; }

}  // namespace

SarifLog::SarifLog(const std::string& toolVersion) : _toolVersion(toolVersion) {}

int SarifLog::Artifact(const std::string& uri, int parent) {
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

    for (const Finding& finding : outcome.findings) {
        nlohmann::json result = {{"ruleId", SarifMissingFermataRule},
                                 {"ruleIndex", 0},
                                 {"level", "warning"},
                                 {"message", Message(DescribeFinding(finding))}};
        if (scoreIndex >= 0) {
            nlohmann::json physical = {{"artifactLocation", ArtifactLocation(scoreIndex)}};
            if (finding.line > 0) physical["region"] = {{"startLine", finding.line}};
            result["locations"] = nlohmann::json::array({{{"physicalLocation", physical}}});
        }
        _results.push_back(result);
    }
}

nlohmann::json SarifLog::Document() const {
    const nlohmann::json rule = {
        {"id", SarifMissingFermataRule},
        {"name", "MissingFermata"},
        {"shortDescription", Message("No fermata where other staves have one")},
        {"fullDescription",
         Message(
             "In a measure where some staff holds a fermata, a staff that holds none: the staves would not "
             "hold together.")},
        {"defaultConfiguration", {{"level", "warning"}}}};
    nlohmann::json run = {
        {"tool",
         {{"driver",
           {{"name", "holdsync"},
            {"version", _toolVersion},
            {"semanticVersion", _toolVersion},
            {"rules", nlohmann::json::array({rule})}}}}},
        {"invocations", nlohmann::json::array({{{"executionSuccessful", _allChecked},
                                                {"toolExecutionNotifications", _notifications}}})},
        {"results", _results}};
    if (!_artifacts.empty()) run["artifacts"] = _artifacts;
    if (_relative) {
        std::error_code error;
        const std::string folder = std::filesystem::current_path(error).string();
        if (!error) run["originalUriBaseIds"] = {{kRunFolder, {{"uri", FileUri(folder + "/")}}}};
    }
    return {{"$schema", kSchema}, {"version", "2.1.0"}, {"runs", nlohmann::json::array({run})}};
}

// The findings as a SARIF 2.1.0 log, for code-scanning views and editors: one run of the
// tool, its rules, one result per finding with its file and line. A finding judged intended
// is a result with a suppression whose justification is the judgement.
// What kept a file from being checked, and the import's warnings, are notifications of the
// run's invocation.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "cli/report.h"

class SarifLog {
public:
    // `judged`: the findings carry their rules and levels, and intended ones are suppressed
    // results; else the command's findings stand alone under the one rule.
    SarifLog(const std::string& toolVersion, bool judged);

    void Add(const FileOutcome& outcome);
    // The whole log.
    nlohmann::json Document() const;

private:
    // The index of the file's artifact (and of its score entry's, for an archive).
    int Artifact(const std::string& uri, int parent);
    // Where an artifact is, as a result or notification points at it.
    nlohmann::json ArtifactLocation(int index) const;

    // The result of a finding, pointing at its line of the score's artifact (-1: none).
    nlohmann::json Result(const Finding& finding, int scoreIndex) const;

    std::string _toolVersion;
    bool _judged = false;
    nlohmann::json _artifacts = nlohmann::json::array();
    std::map<std::pair<std::string, int>, int> _artifactIndex;  // by URI and parent
    nlohmann::json _results = nlohmann::json::array();
    nlohmann::json _notifications = nlohmann::json::array();
    bool _allChecked = true;
    bool _relative = false;  // some file is named relative to the folder the tool ran in
};

// The tool's output: findings as diagnostics (text), as JSON, or as the plug-in's message
// boxes; warnings and errors per file; one summary line; the exit status.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/plugin_run.h"
#include "host/model/score_excerpt.h"

enum class OutputFormat { Text, Json, Boxes, Sarif, Html };

class SarifLog;

// A finding that a corrected copy still has, and why.
struct UnfixedFinding {
    Finding finding;
    std::string reason;
};

// What --fix made of a file with findings.
struct FixOutcome {
    std::string copy;  // the corrected copy; "" when none was written
    std::vector<Finding> fixed;
    std::vector<UnfixedFinding> remaining;
    std::string error;  // why the copy could not be written or checked
};

// A finding the judgement takes for intended, and the judgement's id.
struct IntendedFinding {
    Finding finding;
    std::string reason;
};

// Everything known about one checked file (or the demo score).
struct FileOutcome {
    std::string file;   // "" for the demo score
    std::string entry;  // the archive entry that holds the score, for a compressed one
    std::vector<MessageBoxCall> boxes;
    std::vector<Finding> findings;
    std::vector<IntendedFinding> intended;  // judged intended: out of the findings, not dropped
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
    std::optional<FixOutcome> fix;  // set by --fix for a file with findings
    // For the HTML report: the measures it draws, cut from the score where it was checked.
    std::vector<ScoreExcerpt> excerpts;
};

// How a run reports.
struct ReportOptions {
    std::string toolVersion;
    bool fixing = false;  // the corrected copies are reported; the exit status counts what remains in them
    bool judged = false;  // findings carry rules and levels, and the intended ones are counted (not --strict)
    bool showIntended = false;  // the text output lists the intended ones too
};

class HtmlReport;

class Report {
public:
    Report(OutputFormat format, std::ostream& out, const ReportOptions& options = {});
    ~Report();

    // Prints the file's lines at once (text, boxes) or keeps them for the end (JSON).
    void Add(const FileOutcome& outcome);
    // Prints the summary line, or the whole JSON document or HTML page.
    void Finish();
    // 0 when no file has a finding (when fixing: when no copy has one), 1 when any has, 2
    // when any could not be checked (or its copy not written). Notes count for nothing.
    int ExitStatus() const;

private:
    // The file's warnings and errors, one line each.
    void AddProblems(const FileOutcome& outcome);
    void AddText(const FileOutcome& outcome);
    void AddBoxes(const FileOutcome& outcome);
    void AddJson(const FileOutcome& outcome);
    void AddFixText(const FileOutcome& outcome);
    std::string Summary() const;

    OutputFormat _format;
    std::ostream& _out;
    ReportOptions _options;
    nlohmann::json _files = nlohmann::json::array();
    std::unique_ptr<SarifLog> _sarif;
    std::unique_ptr<HtmlReport> _html;
    int _checked = 0;
    int _failed = 0;
    int _findings = 0;
    int _notes = 0;  // of the findings
    int _intended = 0;
    int _filesWithFindings = 0;
    bool _demo = false;
    int _fixed = 0;
    int _remaining = 0;
    int _notWritten = 0;
};

// A finding read back from its object in the JSON report (files[].findings[]); throws
// nlohmann::json::exception when the object lacks a field. It names every field of Finding,
// so that a field added there stops the build here until it is read.
Finding FindingFromJson(const nlohmann::json& json);

// The measure and staff of a finding, as the lines after the file name name them.
std::string DescribeCell(const Finding& finding);
// The one-line form of a finding, after the file name and line; names escaped for one line.
// A judged finding adds what the judgement says of it, and its rule.
std::string DescribeFinding(const Finding& finding);
// A finding as the text output and the HTML report list it, after the file name and line: what
// kind it is (a note, or judged intended with its reason when `reason` is not ""), then its
// one-line form.
std::string DescribeListed(const Finding& finding, const std::string& reason = "");

/*
 * Builds what a run prints about its files. Add is called once for each file's outcome: it updates
 * the counters and then writes the outcome in the chosen format. Text and Boxes are written at
 * once, JSON is gathered in _files, and SARIF and HTML go to their own writers. Finish must come
 * after the last Add: it writes the summary line, or the whole JSON or SARIF document. Summary and
 * ExitStatus derive their results from the same counters. The Describe functions build the
 * one-line wording that the text output uses.
 */
#include "cli/report.h"

#include "cli/escape.h"
#include "cli/report_html.h"
#include "cli/report_sarif.h"
#include "cli/rules/rule_page.h"

namespace {

// For example, 1 gives "1 file" and 0 gives "0 files".
std::string Counted(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

nlohmann::json FindingJson(const Finding& finding) {
    nlohmann::json json;
    // A judged finding names its rule and level first; the command's own finding has neither.
    if (!finding.rule.empty()) json = {{"rule", finding.rule}, {"level", finding.note ? "note" : "warning"}};
    json.update({{"measure", finding.measure},
                 {"measure_number", finding.measureNumber},
                 {"staff", finding.staff},
                 {"staff_name", finding.staffName},
                 {"line", finding.line > 0 ? nlohmann::json(finding.line) : nlohmann::json()}});
    // An empty detail is left out, and FindingFromJson reads a missing detail back as empty.
    if (!finding.detail.empty()) json["detail"] = finding.detail;
    return json;
}

}  // namespace

// Reads back the form FindingJson writes. Missing rule, level or detail default to empty, which
// gives the command's own unjudged finding, and a level other than "note" leaves note false.
Finding FindingFromJson(const nlohmann::json& json) {
    Finding finding;
    auto& [measure, measureNumber, staff, staffName, line, rule, note, detail] = finding;
    measure = json.at("measure").get<int>();
    measureNumber = json.at("measure_number").get<std::string>();
    staff = json.at("staff").get<int>();
    staffName = json.at("staff_name").get<std::string>();
    line = json.at("line").is_null() ? 0 : json.at("line").get<int32_t>();
    // The command's own finding names no rule, level or detail.
    rule = json.value("rule", "");
    note = json.value("level", "") == "note";
    detail = json.value("detail", "");
    return finding;
}

namespace {

// The copy's path (null when none was written), the fixed cells and the remaining ones.
nlohmann::json FixJson(const FileOutcome& outcome) {
    nlohmann::json fixed = nlohmann::json::array(), remaining = nlohmann::json::array();
    // Copy stays null when there is no fix result, and also when no copy path was recorded.
    nlohmann::json copy = nullptr;
    if (outcome.fix) {
        if (!outcome.fix->copy.empty()) copy = outcome.fix->copy;
        for (const Finding& finding : outcome.fix->fixed) fixed.push_back(FindingJson(finding));
        for (const UnfixedFinding& left : outcome.fix->remaining) {
            nlohmann::json cell = FindingJson(left.finding);
            cell["reason"] = left.reason;
            remaining.push_back(std::move(cell));
        }
    }
    // With no fix result this still gives null and two empty arrays, so each file under --fix has
    // the same keys.
    return {{"copy", copy}, {"fixed", fixed}, {"remaining", remaining}};
}

// The file as the start of a line: its name escaped, "demo" for the demo score.
std::string Shown(const FileOutcome& outcome) {
    // An empty file name marks the demo score.
    return outcome.file.empty() ? "demo" : EscapeForLine(outcome.file);
}

}  // namespace

std::string DescribeCell(const Finding& finding) {
    // An empty measure number reads "no number"; otherwise "3a" becomes "number 3a", and the whole
    // reads like "measure 3 (number 3a), staff 2" followed by the quoted staff name.
    const std::string number =
        finding.measureNumber.empty() ? "no number" : "number " + EscapeForLine(finding.measureNumber);
    return "measure " + std::to_string(finding.measure) + " (" + number + "), staff " +
           std::to_string(finding.staff) + " " + QuoteForLine(finding.staffName);
}

std::string DescribeFinding(const Finding& finding) {
    // No rule means the command's own finding, which gets fixed wording with no rule tag.
    if (finding.rule.empty()) return DescribeCell(finding) + ": no fermata where other staves have one";
    const std::string detail = EscapeControls(finding.detail);
    const std::string said =
        finding.rule == MisalignedFermataRule.id
            ? "fermata out of time: " + detail
            : "no fermata where other staves have one" + (detail.empty() ? "" : "; " + detail);
    return DescribeCell(finding) + ": " + said + " [" + finding.rule + "]";
}

std::string DescribeListed(const Finding& finding, const std::string& reason) {
    // A reason takes precedence over the note flag: an intended finding reads "intended (reason):
    // ..." even if it is also a note.
    const std::string kind = !reason.empty() ? "intended (" + reason + "): " : finding.note ? "note: " : "";
    return kind + DescribeFinding(finding);
}

Report::Report(OutputFormat format, std::ostream& out, const ReportOptions& options)
    : _format(format), _out(out), _options(options) {
    // Only the writer for the chosen format is created; Add and Finish dereference _sarif or _html
    // only in that format's case.
    if (format == OutputFormat::Sarif)
        _sarif = std::make_unique<SarifLog>(options.toolVersion, options.judged);
    if (format == OutputFormat::Html) _html = std::make_unique<HtmlReport>(out, options.judged);
}

Report::~Report() = default;

void Report::Add(const FileOutcome& outcome) {
    // Any outcome with an empty file name marks the run as the demo run, which changes the Summary
    // wording.
    if (outcome.file.empty()) _demo = true;
    // A file with errors counts only as failed, and its findings do not enter the totals. Fix
    // counts below are added either way.
    if (outcome.errors.empty()) {
        ++_checked;
        _findings += static_cast<int>(outcome.findings.size());
        for (const Finding& finding : outcome.findings) _notes += finding.note ? 1 : 0;
        _intended += static_cast<int>(outcome.intended.size());
        _filesWithFindings += outcome.findings.empty() ? 0 : 1;
    } else {
        ++_failed;
    }
    if (outcome.fix) {
        _fixed += static_cast<int>(outcome.fix->fixed.size());
        _remaining += static_cast<int>(outcome.fix->remaining.size());
        _notWritten += outcome.fix->error.empty() ? 0 : 1;
    }
    // Text and Boxes are printed as each file arrives; JSON is held until Finish writes the single
    // document.
    switch (_format) {
        case OutputFormat::Text:
            AddText(outcome);
            AddFixText(outcome);
            break;
        case OutputFormat::Boxes:
            AddBoxes(outcome);
            AddFixText(outcome);
            break;
        case OutputFormat::Json:
            AddJson(outcome);
            break;
        case OutputFormat::Sarif:
            _sarif->Add(outcome);
            break;
        case OutputFormat::Html:
            _html->Add(outcome);
            break;
    }
}

void Report::AddJson(const FileOutcome& outcome) {
    nlohmann::json findings = nlohmann::json::array();
    for (const Finding& finding : outcome.findings) findings.push_back(FindingJson(finding));
    nlohmann::json file = {{"file", outcome.file.empty() ? "demo" : outcome.file},
                           {"findings", findings},
                           {"warnings", outcome.warnings},
                           {"errors", outcome.errors}};
    // A name that is not UTF-8 is shown with replacement characters; its exact bytes stay here.
    if (!IsUtf8(outcome.file)) file["file_bytes"] = PercentEncodeBytes(outcome.file);
    if (!outcome.entry.empty()) file["score_entry"] = outcome.entry;
    if (_options.judged) {
        nlohmann::json intended = nlohmann::json::array();
        for (const IntendedFinding& judged : outcome.intended) {
            nlohmann::json cell = FindingJson(judged.finding);
            cell["reason"] = judged.reason;
            intended.push_back(std::move(cell));
        }
        file["intended"] = std::move(intended);
    }
    // Fix fields are added for every file when fixing, even a file without a fix result (see
    // FixJson).
    if (_options.fixing) file.update(FixJson(outcome));
    // The copy's write error joins the file's errors array, so JSON readers see it in one place.
    if (outcome.fix && !outcome.fix->error.empty()) file["errors"].push_back(outcome.fix->error);
    _files.push_back(file);
}

// Per file with findings: why the copy could not be written, or the findings it still has
// and why, and the counts.
void Report::AddFixText(const FileOutcome& outcome) {
    if (!outcome.fix) return;
    const FixOutcome& fix = *outcome.fix;
    const std::string file = Shown(outcome);
    // When the copy could not be written, the remaining cells and counts are not printed.
    if (!fix.error.empty()) {
        _out << file << ": error: " << EscapeControls(fix.error) << "\n";
        return;
    }
    for (const UnfixedFinding& left : fix.remaining) {
        _out << file;
        if (left.finding.line > 0) _out << ":" << left.finding.line;
        _out << ": " << DescribeCell(left.finding) << ": not fixed: " << EscapeControls(left.reason) << "\n";
    }
    // An empty copy path means no copy was written because it would change nothing.
    if (fix.copy.empty())
        _out << file << ": no corrected copy written: it would change nothing; " << fix.remaining.size()
             << " remaining\n";
    else
        _out << file << ": corrected copy " << EscapeForLine(fix.copy) << ": " << fix.fixed.size()
             << " fixed, " << fix.remaining.size() << " remaining\n";
}

void Report::AddProblems(const FileOutcome& outcome) {
    const std::string file = Shown(outcome);
    for (const std::string& warning : outcome.warnings)
        _out << file << ": warning: " << EscapeControls(warning) << "\n";
    for (const std::string& error : outcome.errors)
        _out << file << ": error: " << EscapeControls(error) << "\n";
}

void Report::AddText(const FileOutcome& outcome) {
    const std::string file = Shown(outcome);
    AddProblems(outcome);
    auto line = [&](const Finding& finding, const std::string& reason) {
        _out << file;
        if (finding.line > 0) _out << ":" << finding.line;
        _out << ": " << DescribeListed(finding, reason) << "\n";
    };
    for (const Finding& finding : outcome.findings) line(finding, "");
    if (_options.showIntended)
        for (const IntendedFinding& judged : outcome.intended) line(judged.finding, judged.reason);
}

void Report::AddBoxes(const FileOutcome& outcome) {
    AddProblems(outcome);
    // A file with errors shows only its warnings and errors, not its boxes.
    if (!outcome.errors.empty()) return;
    if (!outcome.file.empty()) _out << Shown(outcome) << ":\n";
    // As the user reads a box: its caption, then its text, line by line.
    for (const MessageBoxCall& box : outcome.boxes) {
        // The underline has as many dashes as the caption has bytes.
        _out << box.caption << "\n" << std::string(box.caption.size(), '-') << "\n";
        size_t start = 0;
        // Each line of the text is escaped on its own; the part after the last newline (all of it
        // when there is none) prints below, followed by a blank line.
        for (size_t end; (end = box.text.find('\n', start)) != std::string::npos; start = end + 1)
            _out << EscapeControls(std::string_view(box.text).substr(start, end - start)) << "\n";
        _out << EscapeControls(std::string_view(box.text).substr(start)) << "\n\n";
    }
}

std::string Report::Summary() const {
    std::string summary;
    // In a demo run, a failure replaces the whole summary.
    if (_demo && _failed > 0) return "the demo score could not be checked";
    if (_demo) {
        summary = _findings == 0 ? "no findings in the demo score"
                                 : Counted(_findings, "finding", "findings") + " in the demo score";
    } else if (_findings == 0) {
        summary = "no findings in " + Counted(_checked, "file", "files");
    } else {
        summary = Counted(_findings, "finding", "findings") +
                  (_notes > 0 ? " (" + Counted(_notes, "note", "notes") + ")" : "") + " in " +
                  std::to_string(_filesWithFindings) + " of " + Counted(_checked, "file", "files");
    }
    // The --show-intended hint appears only in Text format when intended findings are hidden.
    if (_options.judged && _intended > 0)
        summary +=
            "; " + std::to_string(_intended) + " judged intended" +
            (_options.showIntended || _format != OutputFormat::Text ? "" : ", not shown: --show-intended");
    if (_failed > 0) summary += ", " + Counted(_failed, "file", "files") + " could not be checked";
    if (_options.fixing)
        summary += "; " + std::to_string(_fixed) + " fixed, " + std::to_string(_remaining) + " remaining";
    if (_notWritten > 0)
        summary += ", " + Counted(_notWritten, "corrected copy", "corrected copies") + " not written";
    return summary;
}

void Report::Finish() {
    // Names come from scores and may hold bytes that are not UTF-8: they are replaced.
    constexpr auto replace = nlohmann::json::error_handler_t::replace;
    if (_format == OutputFormat::Sarif) {
        _out << _sarif->Document().dump(2, ' ', false, replace) << "\n";
        return;
    }
    if (_html) {
        _html->Finish(Summary(), _findings, _intended, _failed);
        return;
    }
    // Text and Boxes end with the summary line alone.
    if (_format != OutputFormat::Json) {
        _out << Summary() << "\n";
        return;
    }
    // files counts both checked and failed files.
    nlohmann::json summary = {{"files", _checked + _failed},
                              {"findings", _findings},
                              {"files_with_findings", _filesWithFindings},
                              {"files_with_errors", _failed}};
    if (_options.judged) summary.update({{"notes", _notes}, {"intended", _intended}});
    if (_options.fixing)
        summary.update({{"fixed", _fixed}, {"remaining", _remaining}, {"copies_not_written", _notWritten}});
    const nlohmann::json document = {{"files", _files}, {"summary", summary}};
    _out << document.dump(2, ' ', false, replace) << "\n";
}

// 2 when any file failed or any copy went unwritten. Otherwise 1 when something is left: cells
// still remaining under --fix, or findings that are not notes. For example, 3 findings that are
// all notes give 0.
int Report::ExitStatus() const {
    if (_failed > 0 || _notWritten > 0) return 2;
    return (_options.fixing ? _remaining : _findings - _notes) > 0 ? 1 : 0;
}

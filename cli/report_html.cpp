#include "cli/report_html.h"

#include <map>
#include <nlohmann/json.hpp>

#include "cli/escape.h"
#include "cli/html_assets.h"
#include "cli/score_formats.h"

namespace {

// Text as the JSON report shows it: bytes that are not UTF-8 replaced, as its writer
// replaces them, so that a name reads the same in the page and in the JSON.
std::string AsJsonShowsIt(const std::string& text) {
    if (IsUtf8(text)) return text;
    return nlohmann::json::parse(
               nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
        .get<std::string>();
}

// Text as HTML character data or a quoted attribute value; a page in UTF-8 holds no other bytes.
std::string Escaped(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : AsJsonShowsIt(text)) {
        const char* entity = c == '&'    ? "&amp;"
                             : c == '<'  ? "&lt;"
                             : c == '>'  ? "&gt;"
                             : c == '"'  ? "&quot;"
                             : c == '\'' ? "&#39;"
                                         : nullptr;
        if (entity)
            escaped += entity;
        else
            escaped += c;
    }
    return escaped;
}

// An excerpt's text as a JSON string that may stand inside a <script> element: no "<" is left
// to close the element, and bytes that are not UTF-8 are replaced.
std::string ScriptSafeJson(const std::string& text) {
    const std::string json =
        nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string safe;
    safe.reserve(json.size() + json.size() / 16);
    for (const char c : json) {
        if (c == '<')
            safe += "\\u003c";
        else
            safe += c;
    }
    return safe;
}

std::string List(const char* type, const std::vector<std::string>& lines) {
    if (lines.empty()) return "";
    std::string list = "<ul class=\"" + std::string(type) + "s\">";
    for (const std::string& line : lines)
        list += "<li><span class=\"kind\">" + std::string(type) + ":</span> " + Escaped(line) + "</li>";
    return list + "</ul>\n";
}

}  // namespace

std::vector<std::string> ExcerptsNotDrawn(const std::vector<ScoreExcerpt>& excerpts) {
    std::map<std::string, std::vector<int>> measuresOf;
    for (const ScoreExcerpt& excerpt : excerpts)
        if (!excerpt.error.empty()) measuresOf[excerpt.error].push_back(excerpt.measure);
    std::vector<std::string> lines;
    for (const auto& [reason, measures] : measuresOf) {
        std::string line = measures.size() == 1 ? "measure " : "measures ";
        for (size_t index = 0; index < measures.size(); ++index)
            line += (index == 0 ? "" : ", ") + std::to_string(measures[index]);
        lines.push_back(line + " cannot be drawn: " + reason);
    }
    return lines;
}

bool HtmlReportAvailable() { return !EngraverScript().empty(); }

HtmlReport::HtmlReport(std::ostream& out, bool judged) : _out(out), _judged(judged) {
    _out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            // Nothing may be fetched: the page is whole as written.
            "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
            "script-src 'unsafe-inline' 'wasm-unsafe-eval'; style-src 'unsafe-inline'; img-src data:; "
            "font-src data:\">\n"
            "<title>holdsync: fermatas across staves</title>\n<style>\n"
         << ReportPageStyle()
         << "</style>\n</head>\n<body>\n<header>\n<h1>Fermatas across staves</h1>\n</header>\n<main>\n";
}

namespace {

const char* const kNotDrawn = "<div class=\"excerpt\">The excerpt is drawn when it comes into view.</div>\n";

// The id of the measure's excerpt in the page; "" when it has none.
std::string ExcerptOf(const std::map<int, std::string>& drawn, int measure) {
    const auto found = drawn.find(measure);
    return found == drawn.end() ? "" : found->second;
}

// A finding or intended finding as an element of its measure's group: what the page's script
// marks in the drawing, and the line the tool would print.
std::string GroupItem(const Finding& finding, const std::string& file, const std::string& reason) {
    const bool intended = !reason.empty();
    std::string item =
        std::string("<li class=\"") + (intended ? "intended-finding" : "finding") + "\" data-file=\"" + file +
        "\" data-rule=\"" + Escaped(finding.rule) + "\" data-level=\"" +
        (intended       ? "intended"
         : finding.note ? "note"
                        : "warning") +
        "\" data-measure=\"" + std::to_string(finding.measure) + "\" data-staff=\"" +
        std::to_string(finding.staff) + "\" data-staff-name=\"" + Escaped(finding.staffName) + "\"";
    if (intended) item += " data-reason=\"" + Escaped(reason) + "\"";
    return item + ">" + Escaped(DescribeListed(finding, reason)) + "</li>\n";
}

}  // namespace

std::string HtmlReport::FindingsOf(const FileOutcome& outcome, const std::string& file,
                                   const std::map<int, std::string>& drawn) const {
    std::string sections;
    for (const Finding& finding : outcome.findings)
        sections += "<article class=\"finding\" data-file=\"" + file + "\" data-measure=\"" +
                    std::to_string(finding.measure) + "\" data-staff=\"" + std::to_string(finding.staff) +
                    "\" data-staff-name=\"" + Escaped(finding.staffName) + "\" data-score=\"" +
                    ExcerptOf(drawn, finding.measure) + "\">\n<h3>" + Escaped(DescribeFinding(finding)) +
                    "</h3>\n" + kNotDrawn + "</article>\n";
    return sections;
}

// One group per measure, in measure order: its excerpt, its findings, and its intended
// findings collapsed. Measures with intended findings only are collapsed together after.
std::string HtmlReport::GroupsOf(const FileOutcome& outcome, const std::string& file,
                                 const std::map<int, std::string>& drawn) const {
    struct Group {
        std::string number;
        std::string findings, intended;
        int intendedCount = 0;
    };
    std::map<int, Group> groups;
    for (const Finding& finding : outcome.findings) {
        Group& group = groups[finding.measure];
        group.number = finding.measureNumber;
        group.findings += GroupItem(finding, file, "");
    }
    for (const IntendedFinding& judged : outcome.intended) {
        Group& group = groups[judged.finding.measure];
        group.number = judged.finding.measureNumber;
        group.intended += GroupItem(judged.finding, file, judged.reason);
        ++group.intendedCount;
    }
    std::string shown, quiet;
    int quietCount = 0;
    for (const auto& [measure, group] : groups) {
        std::string section = "<section class=\"measure-group\" data-file=\"" + file + "\" data-measure=\"" +
                              std::to_string(measure) + "\" data-score=\"" + ExcerptOf(drawn, measure) +
                              "\">\n<h3>Measure " + std::to_string(measure) + " (" +
                              (group.number.empty() ? "no number" : "number " + Escaped(group.number)) +
                              ")</h3>\n" + kNotDrawn;
        if (!group.findings.empty())
            section += "<ul class=\"group-findings\">\n" + group.findings + "</ul>\n";
        if (group.intendedCount > 0)
            section += "<details class=\"intended\"><summary>" + std::to_string(group.intendedCount) +
                       " judged intended</summary>\n<ul>\n" + group.intended + "</ul></details>\n";
        section += "</section>\n";
        if (group.findings.empty()) {
            quiet += section;
            ++quietCount;
        } else {
            shown += section;
        }
    }
    if (quietCount > 0)
        shown += "<details class=\"intended-measures\"><summary>" + std::to_string(quietCount) +
                 (quietCount == 1 ? " measure" : " measures") +
                 " with findings judged intended only</summary>\n" + quiet + "</details>\n";
    return shown;
}

void HtmlReport::EndQuietList() {
    if (_quietList) _out << "</ul></details>\n";
    _quietList = false;
}

void HtmlReport::Add(const FileOutcome& outcome) {
    const std::string id = "file-" + std::to_string(++_fileCount);
    const std::string file = Escaped(outcome.file);
    if (outcome.findings.empty() && outcome.intended.empty() && outcome.warnings.empty() &&
        outcome.errors.empty()) {
        if (!_quietList)
            _out << "<details class=\"quiet\"><summary>Checked without findings, warnings or "
                    "errors</summary>\n<ul>";
        _quietList = true;
        _out << "<li>" << file << "</li>";
        return;
    }
    EndQuietList();
    // Each excerpt is a score of its own in a data block, drawn by the page's script.
    std::map<int, std::string> drawn;
    std::string excerpts;
    for (const ScoreExcerpt& excerpt : outcome.excerpts) {
        if (!excerpt.error.empty()) continue;
        const std::string excerptId =
            "excerpt-" + std::to_string(_fileCount) + "-" + std::to_string(excerpt.measure);
        drawn[excerpt.measure] = excerptId;
        excerpts += "<script type=\"application/json\" id=\"" + excerptId + "\" data-marked=\"" +
                    std::to_string(excerpt.measure - excerpt.first) + "\">" + ScriptSafeJson(excerpt.text) +
                    "</script>\n";
    }
    _humdrum = _humdrum || (!drawn.empty() && FormatOf(outcome.file).drawnWithHumdrum);
    if (!outcome.errors.empty()) _failed.push_back("<a href=\"#" + id + "\">" + file + "</a>");
    std::vector<std::string> errors = outcome.errors;
    for (const std::string& line : ExcerptsNotDrawn(outcome.excerpts)) errors.push_back(line);

    const char* state = !outcome.errors.empty()     ? "failed"
                        : !outcome.findings.empty() ? "findings"
                                                    : "checked";
    _out << "<section class=\"file " << state << "\" id=\"" << id << "\">\n<h2>" << file << "</h2>\n"
         << List("error", errors) << List("warning", outcome.warnings)
         << (_judged ? GroupsOf(outcome, file, drawn) : FindingsOf(outcome, file, drawn)) << excerpts
         << "</section>\n";
}

void HtmlReport::Finish(const std::string& summary, int findings, int intended, int failed) {
    EndQuietList();
    // The summary is known at the end of the run; the page shows it at its head.
    _out << "</main>\n<div id=\"run-summary\">\n<p class=\"summary\">" << Escaped(summary) << "</p>\n";
    if (findings == 0)
        _out << "<p class=\"all-clear\">No fermata inconsistencies were found"
             << (failed > 0 ? " in the files that could be checked." : ".") << "</p>\n";
    if (!_failed.empty()) {
        _out << "<p class=\"failed-files\">Could not be checked:";
        for (const std::string& link : _failed) _out << " " << link;
        _out << "</p>\n";
    }
    if (findings > 0 && !_judged)
        _out << "<p class=\"legend\">Each excerpt shows the measure with a measure either side; the staff "
                "without a fermata is <span class=\"gap-colour\">marked in red</span>, the fermatas of the "
                "other staves in blue.</p>\n";
    if (findings + intended > 0 && _judged)
        _out << "<p class=\"legend\">Each excerpt shows a measure with findings, with a measure either side; "
                "a staff without a fermata is <span class=\"gap-colour\">marked in red</span>, a fermata out "
                "of time <span class=\"misaligned-colour\">in orange</span>, a note <span "
                "class=\"note-colour\">in violet</span>, a staff judged intended <span "
                "class=\"intended-colour\">in grey</span>; the fermatas of the other staves are blue.</p>\n";
    if (findings + intended > 0)
        _out << "<p id=\"drawing-status\" class=\"drawing-status\">Loading the engraving library...</p>\n";
    _out << "</div>\n<script>document.querySelector(\"body > header\").append(document.getElementById("
            "\"run-summary\"));</script>\n";
    // The library and the drawing code only where there is something to draw.
    // The build of the library that reads Humdrum too is larger: it is carried only when an
    // excerpt needs it. It is a module, run once the page is read; the page's script waits for it.
    if (findings + intended == 0) {
        _out << "</body>\n</html>\n";
        return;
    }
    if (_humdrum && EngraverWithHumdrumAvailable()) {
        _out << "<script type=\"module\" data-engraver=\"humdrum\">\n";
        WriteEngraverWithHumdrum(_out);
    } else {
        _out << "<script>\n";
        WriteEngraverScript(_out);
    }
    _out << "\n</script>\n<script>\n";
    WriteScriptText(_out, ReportPageScript());
    _out << "</script>\n</body>\n</html>\n";
}

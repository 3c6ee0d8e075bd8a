/*
 * Fills one file's outcome from its import and from the check run on the imported document, cuts
 * the HTML excerpts for the measures with findings, and builds the outcome of a file whose work
 * ran out of memory. CheckImported must run first: CutExcerptsOf reads the findings and intended
 * findings it leaves, and does nothing once an error is recorded. Both run their work inside
 * WithinMemory, whose false result comes with the error string they then report.
 */
#include "cli/check.h"

#include "host/allocation_failures.h"

bool CheckImported(const ScoreImport& imported, HostDocument& document, const ScoreModel* model,
                   const DocumentCheck& check, FileOutcome& outcome) {
    // Warnings and the archive entry are copied even for a failed import, so the report can show
    // them beside its error.
    outcome.warnings = imported.warnings;
    outcome.entry = imported.positions.Entry();
    if (!imported.ok) {
        outcome.errors.push_back(imported.error);
        return false;
    }
    std::string error;
    // The lambda itself always returns true, so false here means WithinMemory cut the check short,
    // with the reason in error.
    const bool checked = WithinMemory("check the score", error, [&] {
        check(document, model, outcome);
        // Findings carry only a measure and a staff; the import's positions map each such cell to
        // its line in the source text.
        for (Finding& finding : outcome.findings)
            finding.line = imported.positions.Of(finding.measure, finding.staff).line;
        for (IntendedFinding& judged : outcome.intended)
            judged.finding.line = imported.positions.Of(judged.finding.measure, judged.finding.staff).line;
        return true;
    });
    if (!checked) {
        // Nothing of a check cut short counts.
        outcome.boxes.clear();
        outcome.findings.clear();
        outcome.intended.clear();
        outcome.errors.assign(1, error);
    }
    // True even after a memory failure: the score was read, and the outcome holds that single
    // error.
    return true;
}

void CutExcerptsOf(const ScoreFormat& format, std::string_view text, const ScorePositions& positions,
                   FileOutcome& outcome) {
    if (!outcome.errors.empty()) return;
    std::vector<int> measures;
    for (const Finding& finding : outcome.findings) measures.push_back(finding.measure);
    for (const IntendedFinding& judged : outcome.intended) measures.push_back(judged.finding.measure);
    // With no finding there is no excerpt to draw, and WithinMemory is not entered.
    if (measures.empty()) return;
    std::string error;
    // Without the excerpts the report still lists the findings, and says why none is drawn.
    if (!WithinMemory("cut the excerpts to draw", error, [&] {
            outcome.excerpts = format.excerpts(text, positions, measures);
            return true;
        }))
        outcome.excerpts.clear();
    // The memory error becomes a warning, not an error, so the file's findings still stand.
    if (!error.empty()) outcome.warnings.push_back(error);
}

FileOutcome OutOfMemoryOutcome(const std::string& file, const char* doing) {
    FileOutcome outcome;
    outcome.file = file;
    outcome.errors.push_back(NotEnoughMemoryTo(doing));
    return outcome;
}

#include "cli/check.h"

bool CheckImported(const ScoreImport& imported, HostDocument& document, const ScoreModel* model,
                   const DocumentCheck& check, FileOutcome& outcome) {
    outcome.warnings = imported.warnings;
    outcome.entry = imported.positions.Entry();
    if (!imported.ok) {
        outcome.errors.push_back(imported.error);
        return false;
    }
    check(document, model, outcome);
    for (Finding& finding : outcome.findings)
        finding.line = imported.positions.Of(finding.measure, finding.staff).line;
    for (IntendedFinding& judged : outcome.intended)
        judged.finding.line = imported.positions.Of(judged.finding.measure, judged.finding.staff).line;
    return true;
}

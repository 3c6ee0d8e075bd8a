#include "cli/check.h"

bool CheckImported(const MusicXmlImport& imported, HostDocument& document, const DocumentCheck& check,
                   FileOutcome& outcome) {
    outcome.warnings = imported.warnings;
    outcome.entry = imported.positions.Entry();
    if (!imported.ok) {
        outcome.errors.push_back(imported.error);
        return false;
    }
    check(document, outcome);
    for (Finding& finding : outcome.findings)
        finding.line = imported.positions.Of(finding.measure, finding.staff).line;
    return true;
}

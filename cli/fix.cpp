/*
 * Writes a corrected copy of a score for --fix and reports which of its findings the copy no
 * longer has. ScoreFixer is built once over all inputs, so it knows every input path and which
 * input each copy path belongs to. Fix reads one file and checks it through CheckImported; for
 * findings that are not notes, it then asks Correct to insert fermatas into the score's text,
 * WriteCopy to put the result in place, and Recheck to import and check the copy again. A finding
 * counts as fixed only when the recheck no longer reports its cell and rule, never merely because
 * an insertion was made.
 */
#include "cli/fix.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <tuple>

#include "cli/copy_place.h"
#include "cli/judge.h"
#include "cli/rules/rule_page.h"
#include "host/allocation_failures.h"
#include "host/model/fermata_placement.h"
#include "host/model/score_file.h"

namespace fs = std::filesystem;

namespace {

// Paths are compared in this resolved form, so two spellings of one file, or a link to it, match;
// when resolving fails, the path is only normalised lexically.
std::string Resolved(const std::string& path) {
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
    return (error ? fs::path(path).lexically_normal() : resolved).string();
}

std::pair<int, int> CellOf(const Finding& finding) { return {finding.measure, finding.staff}; }

// --fix writes the missing fermatas that are errors; a note is left to the reader, and a
// fermata out of time is not moved.
bool Fixable(const Finding& finding) { return !finding.note && finding.rule != MisalignedFermataRule.id; }

// Why a finding the copy keeps was not fixed, when nothing was tried for it.
std::string LeftBecause(const Finding& finding) {
    // Any other finding that remains was meant to be fixed, so its fermata is still missing.
    return finding.rule == MisalignedFermataRule.id ? "a fermata out of time is reported, not moved"
                                                    : "the corrected copy still has no fermata there";
}

// A finding of the input and of the copy is the same when its cell and rule are.
std::tuple<int, int, std::string> Key(const Finding& finding) {
    // The line is left out, so a finding whose line moved in the copy still matches the input's.
    return {finding.measure, finding.staff, finding.rule};
}

}  // namespace

std::string CorrectedCopyPath(const Input& input, const std::string& outputDir) {
    return CopyPlaceOf(input, outputDir).Path();
}

void ScoreFixer::RemoveLeftovers(const Input& input, int writer) const {
    RemoveTemporary(CopyPlaceOf(input, _outputDir), writer);
}

ScoreFixer::ScoreFixer(const std::string& outputDir, const ImportOptions& import,
                       const std::vector<Input>& inputs, DocumentCheck check)
    : _outputDir(outputDir), _import(import), _check(std::move(check)) {
    // Fix and Recheck each give their import a model of its own, so none is kept here across
    // files.
    _import.model = nullptr;
    // The score's text is the file's bytes, which are at hand: no import keeps a copy.
    _excerpts = _import.keepText;
    _import.keepText = false;
    for (const Input& input : inputs) {
        // An input that could not be collected has no copy to guard.
        if (!input.error.empty()) continue;
        _inputs.insert(Resolved(input.path));
        // try_emplace keeps the first input that maps to a copy path, so MayWrite refuses any
        // later input with the same copy path.
        _copyOwners.try_emplace(Resolved(CorrectedCopyPath(input, _outputDir)), input.path);
    }
}

bool ScoreFixer::MayWrite(const Input& input, const std::string& copy, std::string& error) const {
    const std::string resolved = Resolved(copy);
    // Example: with no output folder, and inputs a.xml and a.fixed.xml side by side, the copy of
    // a.xml would replace the second input and is refused.
    if (_inputs.count(resolved)) {
        error = "the corrected copy " + copy + " would replace a score of this run; it was not written";
        return false;
    }
    auto owner = _copyOwners.find(resolved);
    if (owner != _copyOwners.end() && owner->second != input.path) {
        error =
            "the corrected copy " + copy + " would replace that of " + owner->second + "; it was not written";
        return false;
    }
    return true;
}

// The score with a fermata written in for each finding that can be placed; the others are
// kept in `unplaced` with the reason. For an archive only the score's entry changes.
ScoreFixer::Correction ScoreFixer::Correct(const ScoreFormat& format, const std::string& bytes,
                                           const ScoreTime& time, const HostDocument& document,
                                           const std::vector<Finding>& findings, std::string& corrected,
                                           Unplaced& unplaced, std::string& error) const {
    // Insertions are made at offsets the model gives; when those do not hold, no copy is
    // attempted.
    if (!time.Model().offsetsHold) {
        error = "cannot correct the score: its text is not stored as UTF-8";
        return Correction::Failed;
    }
    std::string text, entry;
    if (!format.textOf(bytes, _import.limits, text, entry, error)) return Correction::Failed;
    const FermataPlacer placer(time);
    const std::set<int16_t> staves = ComparedIn(document).staves;
    std::vector<TextInsertion> insertions;
    for (const Finding& finding : findings) {
        if (!Fixable(finding)) continue;
        const FermataPlacement placement =
            placer.Place(static_cast<int16_t>(finding.measure), static_cast<int16_t>(finding.staff), staves);
        // Unplaced is keyed by cell, not by rule, so a later finding in the same cell overwrites
        // the reason.
        if (!placement.placed)
            unplaced[CellOf(finding)] = placement.reason;
        else if (!format.writeFermata(text, time.Entry(placement.entry), placement.glyph, insertions))
            unplaced[CellOf(finding)] = "the markup of the note sounding there could not be read";
    }
    // No insertion would mean a copy identical to the input, which Fix reports as Unchanged
    // without writing anything.
    if (insertions.empty()) return Correction::Unchanged;
    return format.withText(bytes, entry, ApplyInsertions(text, std::move(insertions)), corrected, error)
               ? Correction::Changed
               : Correction::Failed;
}

// The copy imported and checked as the input was: what it no longer has is fixed.
void ScoreFixer::Recheck(const ScoreFormat& format, const std::vector<Finding>& findings,
                         const Unplaced& unplaced, FixOutcome& fix) const {
    HostDocument document;
    ScoreModel model;
    ImportOptions options = _import;
    options.model = &model;
    const ScoreImport imported = format.importFile(fix.copy, document, options);
    FileOutcome again;
    // The check runs only on a copy that imported; an error from the check then counts as a failed
    // recheck.
    if (imported.ok) _check(document, &model, again);
    const std::string problem = !imported.ok ? imported.error : again.errors.empty() ? "" : again.errors[0];
    if (!problem.empty()) {
        fix.error = "the corrected copy " + fix.copy + " could not be checked: " + problem;
        for (const Finding& finding : findings)
            if (!finding.note) fix.remaining.push_back({finding, "the copy could not be checked"});
        return;
    }
    // Both lists name the input's findings, with the input's lines.
    std::set<std::tuple<int, int, std::string>> left;
    for (const Finding& finding : again.findings)
        if (!finding.note) left.insert(Key(finding));
    for (const Finding& finding : findings) {
        if (finding.note) continue;
        if (!left.count(Key(finding))) {
            fix.fixed.push_back(finding);
            continue;
        }
        auto reason = unplaced.find(CellOf(finding));
        fix.remaining.push_back({finding, reason != unplaced.end() ? reason->second : LeftBecause(finding)});
        // Erasing pairs one copy finding with one input finding, so a key still in left afterwards
        // appears in the copy alone.
        left.erase(Key(finding));
    }
    for (const Finding& finding : again.findings)
        if (left.count(Key(finding))) fix.remaining.push_back({finding, "found in the corrected copy only"});
}

void ScoreFixer::Fix(const Input& input, FileOutcome& outcome) const {
    const ScoreFormat& format = FormatOf(input.path);
    std::string bytes, error;
    // The bytes are read once and serve the import, the excerpts and the correction alike.
    if (!ReadScoreFile(input.path, _import.limits, bytes, error)) {
        outcome.errors.push_back(error);
        return;
    }
    ScoreModel model;
    ImportOptions options = _import;
    options.model = &model;
    HostDocument document;
    const ScoreImport imported = format.importBytes(bytes, input.path, document, options);
    // False only when the score could not be read; a check that ran out of memory returns true
    // with an error, which the test below stops at.
    if (!CheckImported(imported, document, &model, _check, outcome)) return;
    if (_excerpts) {
        std::string text, entry;
        // The text is taken from the bytes again only when excerpts were asked for, since the
        // import keeps none.
        if (WithinMemory("read the score", error,
                         [&] { return format.textOf(bytes, _import.limits, text, entry, error); }))
            CutExcerptsOf(format, text, imported.positions, outcome);
    }
    // There is nothing to correct without a finding that is not a note, and nothing is corrected
    // after an error; no FixOutcome is made then.
    if (!outcome.errors.empty() || std::none_of(outcome.findings.begin(), outcome.findings.end(),
                                                [](const Finding& f) { return !f.note; }))
        return;

    FixOutcome& fix = outcome.fix.emplace();
    Unplaced unplaced;
    const std::string copy = CorrectedCopyPath(input, _outputDir);
    Correction correction = Correction::Failed;
    // The lambda returns false both on failure and when there is no copy to write; correction
    // tells these apart below.
    const bool written = WithinMemory("write the corrected copy", fix.error, [&] {
        std::string corrected, reason;
        const ScoreTime time(model);
        correction = Correct(format, bytes, time, document, outcome.findings, corrected, unplaced, fix.error);
        // MayWrite is asked only when there is something to write, so an unchanged score never
        // reports a clash of copy paths.
        if (correction != Correction::Changed || !MayWrite(input, copy, fix.error)) return false;
        if (WriteCopy(CopyPlaceOf(input, _outputDir), corrected, reason)) return true;
        fix.error = "cannot write the corrected copy " + copy + ": " + reason;
        return false;
    });
    // A copy that would change nothing is not written: what the score has, stays.
    if (correction == Correction::Unchanged) {
        for (const Finding& finding : outcome.findings) {
            if (finding.note) continue;
            auto why = unplaced.find(CellOf(finding));
            fix.remaining.push_back(
                {finding, why != unplaced.end() && Fixable(finding) ? why->second : LeftBecause(finding)});
        }
        return;
    }
    if (!written) {
        for (const Finding& finding : outcome.findings)
            if (!finding.note) fix.remaining.push_back({finding, "no corrected copy was written"});
        return;
    }
    fix.copy = copy;
    // The score's own text, document and model make way for the copy's.
    std::string().swap(bytes);
    document = HostDocument();
    model = ScoreModel();
    if (!WithinMemory("check the corrected copy", fix.error, [&] {
            Recheck(format, outcome.findings, unplaced, fix);
            return true;
        })) {
        // A recheck cut short may have filled part of both lists; they are emptied so that no
        // finding is called fixed without a check.
        fix.fixed.clear();
        fix.remaining.clear();
        for (const Finding& finding : outcome.findings)
            if (!finding.note) fix.remaining.push_back({finding, "the copy could not be checked"});
    }
}

#include "cli/fix.h"

#include <filesystem>
#include <system_error>

#include "cli/copy_place.h"
#include "host/allocation_failures.h"
#include "host/musicxml/fermata_markup.h"
#include "host/musicxml/fermata_placement.h"
#include "host/musicxml/mxl.h"
#include "host/musicxml/mxl_rewrite.h"

namespace fs = std::filesystem;

namespace {

std::string Resolved(const std::string& path) {
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
    return (error ? fs::path(path).lexically_normal() : resolved).string();
}

// The staves the check compared: those of the selection, or all of them.
std::set<int16_t> StavesCompared(const HostDocument& document) {
    const EREGION& selection = document.selection;
    int first = 1, last = document.StaffCount();
    if (selection.startMeasure != 0 || selection.endMeasure != 0) {
        first = selection.startSlot;
        last = selection.endSlot;
    }
    std::set<int16_t> staves;
    for (int slot = first; slot <= last; ++slot)
        staves.insert(document.SlotToStaff(static_cast<int16_t>(slot)));
    return staves;
}

std::pair<int, int> CellOf(const Finding& finding) { return {finding.measure, finding.staff}; }

}  // namespace

std::string CorrectedCopyPath(const Input& input, const std::string& outputDir) {
    return CopyPlaceOf(input, outputDir).Path();
}

void ScoreFixer::RemoveLeftovers(const Input& input, int writer) const {
    RemoveTemporary(CopyPlaceOf(input, _outputDir), writer);
}

ScoreFixer::ScoreFixer(const std::string& outputDir, const MusicXmlOptions& import,
                       const std::vector<Input>& inputs, DocumentCheck check)
    : _outputDir(outputDir), _import(import), _check(std::move(check)) {
    _import.sourceMap = nullptr;
    for (const Input& input : inputs) {
        if (!input.error.empty()) continue;
        _inputs.insert(Resolved(input.path));
        _copyOwners.try_emplace(Resolved(CorrectedCopyPath(input, _outputDir)), input.path);
    }
}

bool ScoreFixer::MayWrite(const Input& input, const std::string& copy, std::string& error) const {
    const std::string resolved = Resolved(copy);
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
bool ScoreFixer::Correct(const std::string& bytes, const MusicXmlSourceMap& map, const HostDocument& document,
                         const std::vector<Finding>& findings, std::string& corrected,
                         std::map<std::pair<int, int>, std::string>& unplaced, std::string& error) const {
    if (!map.offsetsHold) {
        error = "cannot correct the score: its text is not stored as UTF-8";
        return false;
    }
    const bool archive = LooksLikeZip(bytes);
    std::string score, entry;
    if (archive && !ExtractMxlScore(bytes, _import.limits, score, entry, error)) return false;
    const std::string& text = archive ? score : bytes;

    const FermataPlacer placer(map);
    const std::set<int16_t> staves = StavesCompared(document);
    std::vector<TextInsertion> insertions;
    for (const Finding& finding : findings) {
        const FermataPlacement placement =
            placer.Place(static_cast<int16_t>(finding.measure), static_cast<int16_t>(finding.staff), staves);
        if (!placement.placed) {
            unplaced[CellOf(finding)] = placement.reason;
            continue;
        }
        if (std::optional<TextInsertion> insertion =
                FermataInsertion(text, placement.noteAt, placement.glyph))
            insertions.push_back(std::move(*insertion));
        else
            unplaced[CellOf(finding)] = "the markup of the note sounding there could not be read";
    }
    if (!archive) {
        corrected = ApplyInsertions(text, std::move(insertions));
        return true;
    }
    return ReplaceMxlEntry(bytes, entry, ApplyInsertions(text, std::move(insertions)), corrected, error);
}

// The copy imported and checked as the input was: what it no longer lacks is fixed.
void ScoreFixer::Recheck(const std::vector<Finding>& findings,
                         const std::map<std::pair<int, int>, std::string>& unplaced, FixOutcome& fix) const {
    HostDocument document;
    const MusicXmlImport imported = ImportMusicXmlFile(fix.copy, document, _import);
    FileOutcome again;
    if (imported.ok) _check(document, again);
    const std::string problem = !imported.ok ? imported.error : again.errors.empty() ? "" : again.errors[0];
    if (!problem.empty()) {
        fix.error = "the corrected copy " + fix.copy + " could not be checked: " + problem;
        for (const Finding& finding : findings)
            fix.remaining.push_back({finding, "the copy could not be checked"});
        return;
    }
    // Both lists name the input's findings, with the input's lines.
    std::set<std::pair<int, int>> left;
    for (const Finding& finding : again.findings) left.insert(CellOf(finding));
    for (const Finding& finding : findings) {
        if (!left.count(CellOf(finding))) {
            fix.fixed.push_back(finding);
            continue;
        }
        auto reason = unplaced.find(CellOf(finding));
        fix.remaining.push_back({finding, reason != unplaced.end()
                                              ? reason->second
                                              : "the corrected copy still has no fermata there"});
        left.erase(CellOf(finding));
    }
    for (const Finding& finding : again.findings)
        if (left.count(CellOf(finding)))
            fix.remaining.push_back({finding, "found in the corrected copy only"});
}

void ScoreFixer::Fix(const Input& input, FileOutcome& outcome) const {
    std::string bytes, error;
    if (!ReadMusicXmlFile(input.path, _import.limits, bytes, error)) {
        outcome.errors.push_back(error);
        return;
    }
    MusicXmlSourceMap map;
    MusicXmlOptions options = _import;
    options.sourceMap = &map;
    HostDocument document;
    const MusicXmlImport imported = ImportMusicXmlBytes(bytes, input.path, document, options);
    if (!CheckImported(imported, document, _check, outcome)) return;
    if (!outcome.errors.empty() || outcome.findings.empty()) return;

    FixOutcome& fix = outcome.fix.emplace();
    std::map<std::pair<int, int>, std::string> unplaced;
    const std::string copy = CorrectedCopyPath(input, _outputDir);
    const bool written = WithinMemory("write the corrected copy", fix.error, [&] {
        std::string corrected, reason;
        if (!Correct(bytes, map, document, outcome.findings, corrected, unplaced, fix.error) ||
            !MayWrite(input, copy, fix.error))
            return false;
        if (WriteCopy(CopyPlaceOf(input, _outputDir), corrected, reason)) return true;
        fix.error = "cannot write the corrected copy " + copy + ": " + reason;
        return false;
    });
    if (!written) {
        for (const Finding& finding : outcome.findings)
            fix.remaining.push_back({finding, "no corrected copy was written"});
        return;
    }
    fix.copy = copy;
    // The score's own text and document make way for the copy's.
    std::string().swap(bytes);
    document = HostDocument();
    if (!WithinMemory("check the corrected copy", fix.error, [&] {
            Recheck(outcome.findings, unplaced, fix);
            return true;
        })) {
        fix.fixed.clear();
        fix.remaining.clear();
        for (const Finding& finding : outcome.findings)
            fix.remaining.push_back({finding, "the copy could not be checked"});
    }
}

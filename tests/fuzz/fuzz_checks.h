// What the fuzz entry points of the score formats check of any bytes: an import gives a document
// or a one-line error, never a crash, a hang or a leak; the plug-in's command scans the document
// without misusing the host; the findings are judged and placed on the model's clock; and, for a
// text format, every entry of the model takes a fermata without any reading outside the text,
// and the text with all of them written in is read again as a score; and excerpts are cut
// around its measures without any reading outside the text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/judge.h"
#include "cli/plugin_run.h"
#include "cli/score_formats.h"
#include "host/model/fermata_placement.h"

// Runs the command on an imported document, then judges its findings and places a fermata for
// each on the model's clock; a misuse of the host stops the run.
inline void CheckCommandAndJudgement(HostDocument& document, const ScoreModel& model) {
    static PluginRunner runner;
    const CommandRun run = runner.Run(document, nullptr);
    if (!run.errors.empty()) __builtin_trap();
    const ScoreTime time(model);
    FileOutcome outcome;
    outcome.findings = run.findings;
    JudgeFindings(time, ComparedIn(document), outcome);
    const FermataPlacer placer(time);
    for (const Finding& finding : run.findings)
        placer.Place(static_cast<int16_t>(finding.measure), static_cast<int16_t>(finding.staff),
                     ComparedIn(document).staves);
}

// Cuts an excerpt around each of the first measures, as the HTML report does, from a text the
// import kept: each holds its measure, or says why it could not be cut.
inline void CheckExcerpts(const ScoreFormat& format, const ScoreImport& imported, int measureCount) {
    std::vector<int> measures;
    for (int measure = 1; measure <= std::min(measureCount, 64); ++measure) measures.push_back(measure);
    for (const ScoreExcerpt& excerpt : format.excerpts(imported.text, imported.positions, measures))
        if (excerpt.error.empty() &&
            (excerpt.text.empty() || excerpt.first > excerpt.measure || excerpt.last < excerpt.measure))
            __builtin_trap();
}

// The whole check for a format whose file is its text, named by the file's extension.
inline void CheckScoreText(const uint8_t* data, size_t size, const char* fileName) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const ScoreFormat& format = FormatOf(fileName);
    ImportOptions options;
    // Small bounds keep each run short; the code paths are those of the default bounds.
    options.limits.maxCells = 2000;
    options.limits.maxStaves = 64;
    HostDocument document;
    ScoreModel model;
    options.model = &model;
    options.keepText = true;
    const ScoreImport result = format.importBytes(bytes, fileName, document, options);
    if (!result.ok && result.error.empty()) __builtin_trap();
    if (!result.ok) return;
    CheckCommandAndJudgement(document, model);
    CheckExcerpts(format, result, document.MeasureCount());
    if (!model.offsetsHold) return;
    std::vector<TextInsertion> insertions;
    for (const ModelEntry& entry : model.entries) {
        const size_t before = insertions.size();
        format.writeFermata(bytes, entry, 'U', insertions);
        for (size_t at = before; at < insertions.size(); ++at)
            if (insertions[at].at > bytes.size()) __builtin_trap();
    }
    const std::string written = ApplyInsertions(bytes, insertions);
    if (written.size() < bytes.size()) __builtin_trap();
    HostDocument again;
    ImportOptions plain;
    plain.limits = options.limits;
    if (!format.importBytes(written, fileName, again, plain).ok) __builtin_trap();
}

// Fuzz entry point for the MusicXML importer followed by the scan: any bytes, as a plain
// score or an archive, must give a document or a one-line error, never a crash, a hang or
// a leak; a document must then be scanned by the plug-in's command without misusing the
// host or leaving a frame unfreed; a score read in pieces, as a large one is, must give
// what it gives read whole; the findings must be judged and placed on the model's clock;
// the notes found in a plain score must take a fermata without any reading outside the text;
// and excerpts must be cut around its measures as the HTML report cuts them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "host/musicxml/fermata_markup.h"
#include "host/musicxml/musicxml.h"
#include "tests/fuzz/fuzz_checks.h"

namespace {

// What an import tells of a score, to hold a score read in pieces to the same as read whole.
std::string Outcome(const ScoreImport& result, const HostDocument& document, const ScoreModel& model) {
    // The parser may place and name a malformation a little differently when it parses the
    // text in place, as it does for a large score.
    if (result.error.starts_with("malformed XML")) return "malformed XML";
    std::string told = std::to_string(result.ok) + result.error;
    for (const std::string& warning : result.warnings) told += "\n" + warning;
    told += "\n" + std::to_string(document.StaffCount()) + "x" + std::to_string(document.MeasureCount());
    for (int measure = 1; measure <= document.MeasureCount(); ++measure)
        for (int staff = 1; staff <= document.StaffCount(); ++staff)
            told += " " + std::to_string(result.positions.Of(measure, staff).line);
    for (const ModelEntry& entry : model.entries) told += " " + std::to_string(entry.textAt);
    return told;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ImportOptions options;
    // Small bounds keep each run short; the code paths are those of the default bounds.
    options.limits.maxScoreBytes = 1 << 20;
    options.limits.maxCells = 2000;
    options.limits.maxStaves = 64;
    // A plain score is read whole, then in pieces as a large one is, which must tell the same.
    struct Pass {
        const char* name;
        size_t inPiecesAbove;
    };
    std::string whole;
    // Parsed in place, as a large score is, the text may end at a zero byte where a copy of it
    // would not: such texts are not held to the same outcome.
    const bool hasZero = bytes.find('\0') != std::string::npos;
    for (const Pass pass :
         {Pass{"fuzz.musicxml", SIZE_MAX}, Pass{"fuzz.musicxml", 0}, Pass{"fuzz.mxl", SIZE_MAX}}) {
        HostDocument document;
        ScoreModel model;
        options.model = &model;
        options.releaseTreeAbove = pass.inPiecesAbove;
        options.keepText = true;
        const ScoreImport result = ImportMusicXmlBytes(bytes, pass.name, document, options);
        if (!result.ok && result.error.empty()) __builtin_trap();
        if (pass.inPiecesAbove == SIZE_MAX && whole.empty())
            whole = Outcome(result, document, model);
        else if (pass.inPiecesAbove == 0 && !hasZero && Outcome(result, document, model) != whole)
            __builtin_trap();
        if (!result.ok) continue;
        CheckCommandAndJudgement(document, model);
        CheckExcerpts(FormatOf(pass.name), result, document.MeasureCount());
        if (!model.offsetsHold || bytes.rfind("PK", 0) == 0) continue;
        std::vector<TextInsertion> insertions;
        for (const ModelEntry& entry : model.entries)
            if (std::optional<TextInsertion> insertion = FermataInsertion(bytes, entry.textAt, 'U'))
                insertions.push_back(*insertion);
        if (ApplyInsertions(bytes, insertions).size() < bytes.size()) __builtin_trap();
    }
    return 0;
}

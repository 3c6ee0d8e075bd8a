// Fuzz entry point for the MusicXML importer followed by the scan: any bytes, as a plain
// score or an archive, must give a document or a one-line error, never a crash, a hang or
// a leak; a document must then be scanned by the plug-in's command without misusing the
// host or leaving a frame unfreed; and the notes found in a plain score must take a fermata
// without any reading outside the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/plugin_run.h"
#include "host/musicxml/fermata_markup.h"
#include "host/musicxml/musicxml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static PluginRunner runner;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    MusicXmlOptions options;
    // Small bounds keep each run short; the code paths are those of the default bounds.
    options.limits.maxScoreBytes = 1 << 20;
    options.limits.maxCells = 2000;
    options.limits.maxStaves = 64;
    for (const char* name : {"fuzz.musicxml", "fuzz.mxl"}) {
        HostDocument document;
        MusicXmlSourceMap map;
        options.sourceMap = &map;
        const MusicXmlImport result = ImportMusicXmlBytes(bytes, name, document, options);
        if (!result.ok && result.error.empty()) __builtin_trap();
        if (!result.ok) continue;
        const CommandRun run = runner.Run(document, nullptr);
        if (!run.errors.empty()) __builtin_trap();
        if (!map.offsetsHold || bytes.rfind("PK", 0) == 0) continue;
        std::vector<TextInsertion> insertions;
        for (const SourceEntry& entry : map.entries)
            if (std::optional<TextInsertion> insertion = FermataInsertion(bytes, entry.noteAt, 'U'))
                insertions.push_back(*insertion);
        if (ApplyInsertions(bytes, insertions).size() < bytes.size()) __builtin_trap();
    }
    return 0;
}

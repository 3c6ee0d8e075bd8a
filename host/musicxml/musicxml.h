// The simulated host's MusicXML front end: reads a score (.musicxml, .xml or .mxl) into a
// HostDocument, so that the plug-in sees a real score through the host's functions.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/document.h"
#include "host/musicxml/score_positions.h"
#include "host/musicxml/source_map.h"

// The music fonts whose fermata glyphs the plug-in knows; fermatas are drawn in one of them.
extern const char* const MusicXmlMusicFonts[6];
// True when the name is one of the six music fonts, exactly (same bytes, same case).
bool IsKnownMusicFont(const std::string& name);

// Bounds that keep a hostile or absurd score from exhausting the machine.
struct MusicXmlLimits {
    size_t maxFileBytes = size_t{128} << 20;     // a file as read from disk
    size_t maxScoreBytes = size_t{128} << 20;    // the score once expanded from an archive
    size_t maxContainerBytes = size_t{1} << 20;  // META-INF/container.xml
    int maxStaves = 1000;
    int maxMeasures = 32767;        // measure indices are 16-bit in the host
    long long maxCells = 250000;    // staves x measures the scan walks, each in turn
    int maxEntriesPerLayer = 4000;  // in one measure of one staff
    int maxExpressionsPerMeasure = 4000;
    int maxTextDefinitions = 20000;
};

struct MusicXmlOptions {
    std::string musicFont = "Maestro";
    MusicXmlLimits limits;
    MusicXmlSourceMap* sourceMap = nullptr;  // when set, filled with where the music stands
    // A score whose XML is larger is parsed a part at a time, or, when it cannot be taken
    // apart, gives its tree back measure by measure as it is read, so that the document built
    // from it takes no memory beyond the parse's; a smaller one is not worth the time.
    size_t releaseTreeAbove = size_t{4} << 20;
};

// What an import made of a file: the problems it worked around, or why it failed.
struct MusicXmlImport {
    bool ok = false;
    std::string error;                  // one line, set when ok is false
    std::vector<std::string> warnings;  // one line each
    ScorePositions positions;           // where each staff's music of each measure stands
};

// Reads a file's bytes, within the limit on its size; false with a one-line reason.
bool ReadMusicXmlFile(const std::string& path, const MusicXmlLimits& limits, std::string& bytes,
                      std::string& error);
// "" when the path names a regular file or nothing at all; else the one-line reason it is
// not read (a FIFO, a device, a socket, a folder), found without opening it.
std::string NonRegularFileError(const std::string& path);
// Reads a file (a zip archive when it starts like one, else XML) into an empty document.
MusicXmlImport ImportMusicXmlFile(const std::string& path, HostDocument& document,
                                  const MusicXmlOptions& options = {});
// Reads a file's bytes; the name decides nothing but how an archive that is not one is told.
MusicXmlImport ImportMusicXmlBytes(const std::string& bytes, const std::string& fileName,
                                   HostDocument& document, const MusicXmlOptions& options = {});
// The score's MusicXML text in a file, taken out of the archive for .mxl; false with a
// one-line reason in `error` when the file cannot be read or the archive holds no score.
bool ReadMusicXmlText(const std::string& path, const MusicXmlLimits& limits, std::string& xml,
                      std::string& error);

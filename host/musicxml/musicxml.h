// The simulated host's MusicXML front end: reads a score (.musicxml, .xml or .mxl) into a
// HostDocument, so that the plug-in sees a real score through the host's functions.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/document.h"
#include "host/model/score_file.h"
#include "host/model/score_import.h"

// Reads a file (a zip archive when it starts like one, else XML) into an empty document.
ScoreImport ImportMusicXmlFile(const std::string& path, HostDocument& document,
                               const ImportOptions& options = {});
// Reads a file's bytes; the name decides nothing but how an archive that is not one is told.
ScoreImport ImportMusicXmlBytes(const std::string& bytes, const std::string& fileName, HostDocument& document,
                                const ImportOptions& options = {});
// The score's MusicXML text in a file, taken out of the archive for .mxl; false with a
// one-line reason in `error` when the file cannot be read or the archive holds no score.
bool ReadMusicXmlText(const std::string& path, const ImportLimits& limits, std::string& xml,
                      std::string& error);

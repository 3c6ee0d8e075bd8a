// The score formats the tool reads and corrects, in one list: how a file of each is told by
// its name, read into the host's document and the model, and written back into by --fix.
#pragma once

#include <string>
#include <vector>

#include "host/document.h"
#include "host/model/score_excerpt.h"
#include "host/model/score_import.h"
#include "host/model/text_insertion.h"

struct ScoreFormat {
    const char* name;                     // as messages name it
    std::vector<std::string> extensions;  // in lower case, each with its dot
    // Reads a file into an empty document (and into the model when the options ask).
    ScoreImport (*importFile)(const std::string& path, HostDocument& document, const ImportOptions& options);
    // The same from the file's bytes, already read.
    ScoreImport (*importBytes)(const std::string& bytes, const std::string& fileName, HostDocument& document,
                               const ImportOptions& options);
    // The score's text in the file's bytes (the model's places count in it) and the archive
    // entry holding it, "" when the file is the text; false with a one-line reason.
    bool (*textOf)(const std::string& bytes, const ImportLimits& limits, std::string& text,
                   std::string& entry, std::string& error);
    // The file's bytes with its text replaced; false with a one-line reason.
    bool (*withText)(const std::string& bytes, const std::string& entry, const std::string& text,
                     std::string& result, std::string& error);
    // Adds the insertions that write a fermata of the glyph ('U' upright, 'u' inverted) on the
    // model's entry; false when the entry's markup cannot be read where the model places it.
    bool (*writeFermata)(const std::string& text, const ModelEntry& entry, char glyph,
                         std::vector<TextInsertion>& insertions);
    // Cuts from the score's text, as the import read it, an excerpt for each measure asked by the
    // import's positions: the measure with one either side on every staff, what is in force
    // where they begin, and the file's header, as a score of the format that draws alone.
    std::vector<ScoreExcerpt> (*excerpts)(std::string_view text, const ScorePositions& positions,
                                          const std::vector<int>& measures);
    // True when the engraving library reads the format only in its build that reads Humdrum.
    bool drawnWithHumdrum;
};

// Every format, the first the one a file of no known extension is read as.
const std::vector<ScoreFormat>& ScoreFormats();
// The format of a file, by its extension in any letter case.
const ScoreFormat& FormatOf(const std::string& path);
// True when the file's extension is one of a format's.
bool HasScoreExtension(const std::string& path);
// The extensions of every format, for messages: ".musicxml, .xml, .mxl, .krn or .mei".
std::string ScoreExtensions();

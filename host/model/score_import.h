// What every input format's importer takes and gives: the bounds it keeps, what it is asked to
// fill besides the host's document, and what it made of a file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/model/score_model.h"
#include "host/model/score_positions.h"

// Bounds that keep a hostile or absurd score from exhausting the machine.
struct ImportLimits {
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

struct ImportOptions {
    std::string musicFont = "Maestro";
    ImportLimits limits;
    ScoreModel* model = nullptr;  // when set, filled with the music in time
    // With a model: where each entry stands in the text too (ModelEntry::textAt), which
    // writing into the text needs and checking does not.
    bool modelPlaces = true;
    // A score whose XML is larger is parsed a part at a time, or, when it cannot be taken
    // apart, gives its tree back measure by measure as it is read, so that the document built
    // from it takes no memory beyond the parse's; a smaller one is not worth the time.
    size_t releaseTreeAbove = size_t{4} << 20;
    // The score's text is kept in the import's result, for excerpts cut from it once the score
    // is checked; not when its offsets do not count in it (a text not stored as UTF-8).
    bool keepText = false;
};

// What an import made of a file: the problems it worked around, or why it failed.
struct ScoreImport {
    bool ok = false;
    std::string error;                  // one line, set when ok is false
    std::vector<std::string> warnings;  // one line each
    ScorePositions positions;           // where each staff's music of each measure stands
    std::string text;                   // the score's text, when the options ask to keep it
};

// One file's check: the command run on the document an import made, and the outcome filled
// from both, for the plain check and for --fix alike.
#pragma once

#include <functional>

#include "cli/report.h"
#include "cli/score_formats.h"
#include "host/document.h"
#include "host/model/score_import.h"

// Runs the check on an imported document and its model (null when the import made none):
// fills the outcome's findings, intended findings, warnings and errors.
using DocumentCheck = std::function<void(HostDocument&, const ScoreModel*, FileOutcome&)>;

// Fills the outcome from the import (its warnings, the archive entry, or why it failed) and,
// when the score was read, runs the check and gives each finding the line of its staff's
// measure; a check that runs out of memory gives that one error. False when the score could
// not be read.
bool CheckImported(const ScoreImport& imported, HostDocument& document, const ScoreModel* model,
                   const DocumentCheck& check, FileOutcome& outcome);

// Cuts from the checked score's text the excerpts its HTML report draws: one for each measure
// with findings or intended findings. Nothing for a score that could not be checked.
void CutExcerptsOf(const ScoreFormat& format, std::string_view text, const ScorePositions& positions,
                   FileOutcome& outcome);

// The outcome of a file whose work ran out of memory: that one error, what it was doing.
FileOutcome OutOfMemoryOutcome(const std::string& file, const char* doing);

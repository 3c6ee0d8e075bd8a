// The simulated host's MEI front end: reads a score (.mei, MEI 3 to 5, its elements with or
// without a namespace prefix) into a HostDocument and the model, so that the plug-in and the
// judgement see the score as for any other format.
#pragma once

#include <string>

#include "host/document.h"
#include "host/model/score_import.h"

// Reads a file into an empty document.
ScoreImport ImportMeiFile(const std::string& path, HostDocument& document, const ImportOptions& options = {});
// Reads a file's bytes (the name is not used: the bytes are the score).
ScoreImport ImportMeiBytes(const std::string& bytes, const std::string& fileName, HostDocument& document,
                           const ImportOptions& options = {});

// The simulated host's Humdrum **kern front end: reads a score (.krn) into a HostDocument and
// the model, so that the plug-in and the judgement see the score as for any other format.
// Each **kern spine is a staff, the right-most the top one; other spines are passed by.
#pragma once

#include <string>

#include "host/document.h"
#include "host/model/score_import.h"

// Reads a file into an empty document.
ScoreImport ImportKernFile(const std::string& path, HostDocument& document,
                           const ImportOptions& options = {});
// Reads a file's bytes (the name is not used: the bytes are the score).
ScoreImport ImportKernBytes(const std::string& bytes, const std::string& fileName, HostDocument& document,
                            const ImportOptions& options = {});

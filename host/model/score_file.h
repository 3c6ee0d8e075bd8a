// Reading a score file's bytes, for every format: only regular files are read, and never
// beyond the limit on a file's size.
#pragma once

#include <string>

#include "host/model/score_import.h"

// "" when the path names a regular file or nothing at all; else the one-line reason it is
// not read (a FIFO, a device, a socket, a folder), found without opening it.
std::string NonRegularFileError(const std::string& path);
// Reads a whole file, within the limit on its size; false with a one-line reason.
bool ReadScoreFile(const std::string& path, const ImportLimits& limits, std::string& bytes,
                   std::string& error);

// Reading a score file's bytes, for every format: only regular files are read, and never
// beyond the limit on a file's size.
#pragma once

#include <new>
#include <string>

#include "host/allocation_failures.h"
#include "host/document.h"
#include "host/model/score_import.h"

// "" when the path names a regular file or nothing at all; else the one-line reason it is
// not read (a FIFO, a device, a socket, a folder), found without opening it.
std::string NonRegularFileError(const std::string& path);
// Reads a whole file, within the limit on its size; false with a one-line reason.
bool ReadScoreFile(const std::string& path, const ImportLimits& limits, std::string& bytes,
                   std::string& error);

// Runs an import; one that runs out of memory fails with that reason, and what it built of the
// document is the caller's to drop.
template <class Import>
ScoreImport ImportWithinMemory(Import import) {
    try {
        return import();
    } catch (const std::bad_alloc&) {
        ScoreImport failed;
        failed.error = NotEnoughMemoryTo("import the score");
        return failed;
    }
}

// Reads a file and imports its bytes with a format's importer of bytes; the import's error is
// the reading's when the file cannot be read. The bytes are the text kept when the options ask.
using ImportOfBytes = ScoreImport (*)(const std::string& bytes, const std::string& fileName,
                                      HostDocument& document, const ImportOptions& options);
ScoreImport ImportScoreFile(const std::string& path, HostDocument& document, const ImportOptions& options,
                            ImportOfBytes importBytes);

// Where a corrected copy is written, and the writing itself, which never leaves that place:
// the folder the user chose (or the score's own folder) is opened as named, every folder
// below it is entered one at a time without following a symbolic link, and neither the copy
// nor its temporary file is written through one. Each step is taken on the folder already
// open, so that no link put in place while the copy is written can lead it elsewhere.
#pragma once

#include <string>
#include <vector>

#include "cli/inputs.h"

struct CopyPlace {
    std::string root;                  // the output folder, or the score's own folder
    std::vector<std::string> folders;  // below the root, at the score's relative path
    std::string name;                  // NAME.fixed.EXT

    // The copy's path, as reports name it.
    std::string Path() const;
};

// NAME.fixed.EXT beside the input, or under `outputDir` at the input's relative path.
CopyPlace CopyPlaceOf(const Input& input, const std::string& outputDir);

// The hidden name a process writes the copy under before it renames it into place: one per
// copy and process, so that the tool knows what a worker that died while writing left.
std::string TemporaryName(const std::string& name, int writer);

// Writes the bytes under the temporary name, then renames that into place, so that a failed
// write (a full disk, a folder that refuses) leaves no partial file behind; the folders below
// the root are made as needed. False with the reason when the copy cannot be written there,
// a symbolic link in the way included.
bool WriteCopy(const CopyPlace& place, const std::string& bytes, std::string& error);

// Removes the temporary file the process `writer` may have left of the copy when it died.
void RemoveTemporary(const CopyPlace& place, int writer);

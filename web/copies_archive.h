// The page's "all corrected copies" download: one zip archive of the copies, each at its
// score's path within what was dropped.
#pragma once

#include <string>

// Writes a zip archive at `archive` of every regular file under `folder` (in name order, at
// its path within the folder; an .mxl copy, compressed already, is stored as it is); false
// with a one-line reason in `error` when the folder cannot be read or the archive written.
bool ArchiveFolder(const std::string& folder, const std::string& archive, std::string& error);

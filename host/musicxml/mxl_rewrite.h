// A compressed MusicXML (.mxl) archive with one entry's content replaced: every other entry
// keeps its data as stored, the replaced one its name, compression and time.
#pragma once

#include <string>

// The archive's bytes with the named entry holding `content`; false with a one-line
// reason in `error` when the archive cannot be read or written.
bool ReplaceMxlEntry(const std::string& archive, const std::string& entryName, const std::string& content,
                     std::string& result, std::string& error);

// How text that comes from a score or a file name is written into the tool's output, so
// that nothing in it can break one line per diagnostic, move a terminal's cursor, or make
// the JSON report invalid.
#pragma once

#include <string>
#include <string_view>

// The text for one line: control characters as \n, \r, \t or \xHH (C1 controls and the
// line and paragraph separators as \uHHHH), bytes that are not UTF-8 as \xHH, and a
// backslash as \\, so that every escape is unambiguous.
std::string EscapeForLine(std::string_view text);
// The same, but backslashes are kept: for messages whose quoted names have their
// backslashes escaped already.
std::string EscapeControls(std::string_view text);
// A name in double quotes, escaped as for a line and its double quotes as \".
std::string QuoteForLine(std::string_view name);

// True when the bytes are well-formed UTF-8.
bool IsUtf8(std::string_view text);
// The bytes with every byte outside printable ASCII, and '%' itself, written as %XX:
// plain ASCII that gives the bytes back exactly.
std::string PercentEncodeBytes(std::string_view bytes);
// A URI reference for a file path: a relative reference for a relative path, a file: URI
// for an absolute one; every byte but letters, digits, "-._~" and "/" percent-encoded.
std::string FileUri(std::string_view path);

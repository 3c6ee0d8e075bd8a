// The browser code the HTML report inlines, built into the tool: the engraving library that
// draws the excerpts, and the page's own script and style.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string_view>

// The engraving library's script; empty when the tool was built without it.
std::string_view EngraverScript();
// Writes it into a script element (as WriteScriptText does), from the tool's own data.
void WriteEngraverScript(std::ostream& out);
// True when the tool was built with the build of the engraving library that reads Humdrum
// besides, with its toolkit, in the shape they are known in.
bool EngraverWithHumdrumAvailable();
// Writes that build and its toolkit as the text of a module script that makes the same global
// object as the other build's script and then sends the page the event
// "holdsync-engraver-ready" (or "holdsync-engraver-failed"); nothing when it is not available.
void WriteEngraverWithHumdrum(std::ostream& out);
// The page's script (draws each excerpt as it scrolls into view) and its style sheet.
std::string_view ReportPageScript();
std::string_view ReportPageStyle();
// Writes script text into a script element, where "</script" would end it: it is written
// "<\/script", the same text inside a script's strings. The text is written `block` bytes at a
// time (never cutting a "</script"), and `written` is told where each block ends.
void WriteScriptText(std::ostream& out, std::string_view text,
                     const std::function<void(const char* end)>& written = {},
                     size_t block = size_t{1} << 20);

// The browser code the HTML report inlines, built into the tool: the engraving library that
// draws the excerpts, and the page's own script and style.
#pragma once

#include <string_view>

// The engraving library's script; empty when the tool was built without it.
std::string_view EngraverScript();
// The build of the engraving library that reads Humdrum besides, with its toolkit, as the text of
// a module script that makes the same global object as the other build's script and then sends
// the page the event "holdsync-engraver-ready" (or "holdsync-engraver-failed"); empty when the
// tool was built without it.
std::string_view EngraverWithHumdrum();
// The page's script (draws each excerpt as it scrolls into view) and its style sheet.
std::string_view ReportPageScript();
std::string_view ReportPageStyle();

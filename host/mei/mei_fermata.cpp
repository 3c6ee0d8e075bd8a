/*
 * Scans one start tag in the raw text, checking its name and stepping over each quoted attribute,
 * and returns the place just after the last attribute together with a fermata attribute to put
 * there.
 */
#include "host/mei/mei_fermata.h"

#include <string>

#include "host/model/xml_spans.h"

std::optional<TextInsertion> MeiFermataInsertion(std::string_view text, size_t at, char glyph) {
    // The tag must begin exactly at `at`.
    if (at >= text.size() || text[at] != '<') return std::nullopt;
    size_t i = at + 1;
    while (i < text.size() && !IsXmlSpace(text[i]) && text[i] != '/' && text[i] != '>') ++i;
    const std::string_view name = LocalXmlName(text.substr(at + 1, i - at - 1));
    if (name != "note" && name != "chord" && name != "rest" && name != "mRest") return std::nullopt;
    // `after` moves to just past each attribute's closing quote. Example: in <note dur="4" > the
    // value closes at index 12, so after is 13, and the insertion gives <note dur="4"
    // fermata="above" >.
    size_t after = i;  // just after the name or the last attribute
    for (;;) {
        while (i < text.size() && IsXmlSpace(text[i])) ++i;
        // A tag that runs off the end of the text yields nothing.
        if (i >= text.size()) return std::nullopt;
        if (text[i] == '>' || (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '>')) break;
        const size_t attribute = i;
        while (i < text.size() && !IsXmlSpace(text[i]) && text[i] != '=' && text[i] != '>' && text[i] != '/')
            ++i;
        const std::string_view attributeName = text.substr(attribute, i - attribute);
        if (attributeName.empty()) return std::nullopt;
        // An existing fermata attribute leaves the tag as it is.
        if (attributeName == "fermata") return std::nullopt;
        while (i < text.size() && IsXmlSpace(text[i])) ++i;
        if (i >= text.size() || text[i] != '=') return std::nullopt;
        ++i;
        while (i < text.size() && IsXmlSpace(text[i])) ++i;
        // A value may be quoted with either quote mark, and it ends at the next quote of the same
        // kind.
        if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) return std::nullopt;
        const size_t close = text.find(text[i], i + 1);
        if (close == std::string_view::npos) return std::nullopt;
        i = after = close + 1;
    }
    return TextInsertion{after, std::string(" fermata=\"") + (glyph == 'u' ? "below" : "above") + "\""};
}

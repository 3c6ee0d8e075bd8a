/*
 * Works out one insertion that adds a fermata to a note element, without touching the rest of the
 * text. The fermata goes after the last mark of the note's first non-empty notations element.
 * Without such an element, a new notations element goes before the first child that comes after
 * notations, else after the note's last child. The line break and indentation of the neighbouring
 * element are copied, so the inserted markup lines up with it.
 */
#include "host/musicxml/fermata_markup.h"

#include <algorithm>
#include <string_view>

#include "host/model/xml_spans.h"

namespace {

// The line break and indentation before an element that starts a line; "" otherwise.
std::string LineBreakBefore(std::string_view text, size_t at) {
    // Example: for "\n    <note" with `at` at '<', this returns "\n    ", including a '\r' before
    // the '\n' when there is one.
    size_t i = at;
    while (i > 0 && (text[i - 1] == ' ' || text[i - 1] == '\t')) --i;
    if (i == 0 || text[i - 1] != '\n') return "";
    --i;
    if (i > 0 && text[i - 1] == '\r') --i;
    return std::string(text.substr(i, at - i));
}

// The markup takes the element's place after its indentation, and the element moves to a new line
// with the same indentation.
TextInsertion Before(std::string_view text, const XmlSpan& element, const std::string& markup) {
    return {element.start, markup + LineBreakBefore(text, element.start)};
}

TextInsertion After(std::string_view text, const XmlSpan& element, const std::string& markup) {
    return {element.end, LineBreakBefore(text, element.start) + markup};
}

}  // namespace

std::optional<TextInsertion> FermataInsertion(std::string_view text, size_t noteAt, char glyph) {
    XmlSpan note;
    std::vector<XmlSpan> children;
    if (!ReadXmlElement(text, noteAt, note, &children) || note.name != "note" || note.empty)
        return std::nullopt;
    const std::string fermata =
        std::string("<fermata type=\"") + (glyph == 'u' ? "inverted" : "upright") + "\"/>";
    for (const XmlSpan& child : children) {
        if (child.name != "notations" || child.empty) continue;
        XmlSpan notations;
        std::vector<XmlSpan> marks;
        if (!ReadXmlElement(text, child.start, notations, &marks)) return std::nullopt;
        // Only the first non-empty notations child is used. If it holds no child elements, the
        // fermata goes at its content end without a line break.
        if (marks.empty()) return TextInsertion{notations.contentEnd, fermata};
        return After(text, marks.back(), fermata);
    }
    const std::string notations = "<notations>" + fermata + "</notations>";
    // An empty <notations/> child also falls through to here, and the new element goes before it.
    for (const XmlSpan& child : children)
        if (child.name == "notations" || child.name == "lyric" || child.name == "play" ||
            child.name == "listen")
            return Before(text, child, notations);
    // A note with no child elements gets the notations element at its content end.
    if (children.empty()) return TextInsertion{note.contentEnd, notations};
    return After(text, children.back(), notations);
}

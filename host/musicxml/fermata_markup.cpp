#include "host/musicxml/fermata_markup.h"

#include <algorithm>
#include <string_view>

namespace {

// A tag as it stands in the text.
struct Tag {
    std::string_view name;
    size_t end = 0;  // just after its '>'
    bool closing = false;
    bool empty = false;  // <name/>
};

// An element as it stands in the text.
struct Span {
    size_t start = 0;  // its '<'
    std::string_view name;
    size_t contentStart = 0;
    size_t contentEnd = 0;  // the '<' of its end tag
    size_t end = 0;         // just after the element
    bool empty = false;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads the tag whose '<' is at `at`; attribute values may hold '>' and '/'.
bool ReadTag(std::string_view text, size_t at, Tag& tag) {
    if (at >= text.size() || text[at] != '<') return false;
    size_t i = at + 1;
    tag.closing = i < text.size() && text[i] == '/';
    if (tag.closing) ++i;
    const size_t name = i;
    while (i < text.size() && !IsSpace(text[i]) && text[i] != '/' && text[i] != '>') ++i;
    if (i == name) return false;
    tag.name = text.substr(name, i - name);
    for (; i < text.size(); ++i) {
        if (text[i] == '"' || text[i] == '\'') {
            i = text.find(text[i], i + 1);
            if (i == std::string_view::npos) return false;
        } else if (text[i] == '>') {
            tag.empty = !tag.closing && text[i - 1] == '/';
            tag.end = i + 1;
            return true;
        }
    }
    return false;
}

// Moves past a comment, CDATA section, processing instruction or declaration at `at`;
// false when something else stands there.
bool SkipOther(std::string_view text, size_t at, size_t& after) {
    struct Form {
        std::string_view open, close;
    };
    static constexpr Form kForms[] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}, {"<!", ">"}};
    for (const Form& form : kForms) {
        if (text.substr(at, form.open.size()) != form.open) continue;
        const size_t close = text.find(form.close, at + form.open.size());
        after = close == std::string_view::npos ? text.size() : close + form.close.size();
        return true;
    }
    return false;
}

// Reads the element whose '<' is at `at`, and its child elements when asked; false when
// the markup there is not a whole element. Walks with a depth count, not recursion, so
// that deep nesting cannot exhaust the stack.
bool ReadElement(std::string_view text, size_t at, Span& span, std::vector<Span>* children) {
    Tag tag;
    if (!ReadTag(text, at, tag) || tag.closing) return false;
    span = {at, tag.name, tag.end, tag.end, tag.end, tag.empty};
    if (tag.empty) return true;
    int depth = 0;
    Span child;
    for (size_t pos = tag.end;;) {
        const size_t next = text.find('<', pos);
        if (next == std::string_view::npos) return false;
        if (SkipOther(text, next, pos)) continue;
        Tag inner;
        if (!ReadTag(text, next, inner)) return false;
        pos = inner.end;
        if (inner.closing) {
            if (depth == 0) {
                if (inner.name != span.name) return false;
                span.contentEnd = next;
                span.end = inner.end;
                return true;
            }
            if (--depth == 0 && children) {
                child.contentEnd = next;
                child.end = inner.end;
                children->push_back(child);
            }
        } else {
            if (depth == 0) child = {next, inner.name, inner.end, inner.end, inner.end, inner.empty};
            if (!inner.empty)
                ++depth;
            else if (depth == 0 && children)
                children->push_back(child);
        }
    }
}

// The line break and indentation before an element that starts a line; "" otherwise.
std::string LineBreakBefore(std::string_view text, size_t at) {
    size_t i = at;
    while (i > 0 && (text[i - 1] == ' ' || text[i - 1] == '\t')) --i;
    if (i == 0 || text[i - 1] != '\n') return "";
    --i;
    if (i > 0 && text[i - 1] == '\r') --i;
    return std::string(text.substr(i, at - i));
}

TextInsertion Before(std::string_view text, const Span& element, const std::string& markup) {
    return {element.start, markup + LineBreakBefore(text, element.start)};
}

TextInsertion After(std::string_view text, const Span& element, const std::string& markup) {
    return {element.end, LineBreakBefore(text, element.start) + markup};
}

}  // namespace

std::optional<TextInsertion> FermataInsertion(std::string_view text, size_t noteAt, char glyph) {
    Span note;
    std::vector<Span> children;
    if (!ReadElement(text, noteAt, note, &children) || note.name != "note" || note.empty) return std::nullopt;
    const std::string fermata =
        std::string("<fermata type=\"") + (glyph == 'u' ? "inverted" : "upright") + "\"/>";
    for (const Span& child : children) {
        if (child.name != "notations" || child.empty) continue;
        Span notations;
        std::vector<Span> marks;
        if (!ReadElement(text, child.start, notations, &marks)) return std::nullopt;
        if (marks.empty()) return TextInsertion{notations.contentEnd, fermata};
        return After(text, marks.back(), fermata);
    }
    const std::string notations = "<notations>" + fermata + "</notations>";
    for (const Span& child : children)
        if (child.name == "notations" || child.name == "lyric" || child.name == "play" ||
            child.name == "listen")
            return Before(text, child, notations);
    if (children.empty()) return TextInsertion{note.contentEnd, notations};
    return After(text, children.back(), notations);
}

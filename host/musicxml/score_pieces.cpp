#include "host/musicxml/score_pieces.h"

#include <algorithm>

#include "host/model/xml_spans.h"

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// Moves through the text markup by markup; every step stops at the end of the text.
class Scanner {
public:
    explicit Scanner(std::string_view text) : _text(text) {}

    size_t At() const { return _at; }
    // The text from `begin` to here.
    std::string_view Since(size_t begin) const { return _text.substr(begin, _at - begin); }
    bool AtEnd() const { return _at >= _text.size(); }
    bool StartsWith(std::string_view prefix) const { return _text.substr(_at).starts_with(prefix); }
    void Skip(size_t count) { _at = std::min(_text.size(), _at + count); }
    void SkipSpace() {
        while (_at < _text.size() && IsXmlSpace(_text[_at])) ++_at;
    }
    // Moves past the next `end`; false when the text has none.
    bool SkipPast(std::string_view end) {
        const size_t found = _text.find(end, _at);
        if (found == std::string_view::npos) return false;
        _at = found + end.size();
        return true;
    }
    // Moves to the next '<'; false when there is none. `text` is what was passed over.
    bool ToMarkup(std::string_view& text) {
        const size_t found = _text.find('<', _at);
        if (found == std::string_view::npos) return false;
        text = _text.substr(_at, found - _at);
        _at = found;
        return true;
    }
    // The name that starts here.
    std::string_view Name() {
        const size_t begin = _at;
        while (_at < _text.size() && !IsXmlSpace(_text[_at]) && _text[_at] != '>' && _text[_at] != '/') ++_at;
        return _text.substr(begin, _at - begin);
    }
    // Moves past the '>' that closes the tag begun before; a quoted value may hold one.
    // `empty` tells a tag closed by "/>". False at a '<' or at the end of the text.
    bool SkipTag(bool& empty) {
        char quote = 0;
        for (; _at < _text.size(); ++_at) {
            const char c = _text[_at];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '<') {
                return false;
            } else if (c == '>') {
                empty = _text[_at - 1] == '/';
                ++_at;
                return true;
            }
        }
        return false;
    }
    // The value of the pseudo-attribute `name` in the declaration that starts here; "" when
    // it has none.
    std::string_view DeclarationValue(std::string_view name) const {
        const size_t end = _text.find("?>", _at);
        const std::string_view declaration = _text.substr(_at, end == std::string_view::npos ? 0 : end - _at);
        const size_t found = declaration.find(name);
        if (found == std::string_view::npos) return {};
        size_t at = found + name.size();
        while (at < declaration.size() && (IsXmlSpace(declaration[at]) || declaration[at] == '=')) ++at;
        if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) return {};
        const size_t close = declaration.find(declaration[at], at + 1);
        if (close == std::string_view::npos) return {};
        return declaration.substr(at + 1, close - at - 1);
    }

    // Moves past the element whose name was just read, however deeply it nests; false when
    // the text ends first or holds markup that cannot be inside an element.
    bool SkipElement() {
        bool empty = false;
        if (!SkipTag(empty)) return false;
        for (size_t depth = empty ? 0 : 1; depth > 0;) {
            std::string_view passed;
            if (!ToMarkup(passed)) return false;
            if (StartsWith("<!--")) {
                if (!SkipPast("-->")) return false;
            } else if (StartsWith("<![CDATA[")) {
                if (!SkipPast("]]>")) return false;
            } else if (StartsWith("<?")) {
                if (!SkipPast("?>")) return false;
            } else if (StartsWith("<!")) {
                return false;
            } else {
                const bool closing = StartsWith("</");
                Skip(closing ? 2 : 1);
                if (!SkipTag(empty)) return false;
                if (closing)
                    --depth;
                else if (!empty)
                    ++depth;
            }
        }
        return true;
    }

private:
    std::string_view _text;
    size_t _at = 0;
};

bool AllSpace(std::string_view text) {
    for (char c : text)
        if (!IsXmlSpace(c)) return false;
    return true;
}

// What may stand before the root element: the declaration, comments, a DTD named but not
// written out. False for what the parse would read another way (another encoding, entities
// of the score's own).
bool SkipProlog(Scanner& scanner) {
    if (scanner.StartsWith("\xEF\xBB\xBF")) scanner.Skip(3);
    for (;;) {
        scanner.SkipSpace();
        if (scanner.StartsWith("<?xml")) {
            const std::string_view encoding = scanner.DeclarationValue("encoding");
            if (!encoding.empty() && !SameLetters(encoding, "utf-8")) return false;
            if (!scanner.SkipPast("?>")) return false;
        } else if (scanner.StartsWith("<!--")) {
            if (!scanner.SkipPast("-->")) return false;
        } else if (scanner.StartsWith("<!DOCTYPE")) {
            // An internal subset may declare entities; such a score is parsed whole.
            bool empty = false;
            const size_t begin = scanner.At();
            scanner.Skip(2);
            if (!scanner.SkipTag(empty) || scanner.Since(begin).find('[') != std::string_view::npos)
                return false;
        } else if (scanner.StartsWith("<?") || scanner.StartsWith("<!")) {
            return false;
        } else {
            return scanner.StartsWith("<");
        }
    }
}

}  // namespace

bool FindScorePieces(std::string_view text, ScorePieces& pieces) {
    pieces = {};
    // The parser takes a zero byte for the end of the text, wherever it stands.
    if (text.find('\0') != std::string_view::npos) return false;
    Scanner scanner(text);
    if (!SkipProlog(scanner)) return false;
    scanner.Skip(1);
    pieces.rootName = scanner.Name();
    if (pieces.rootName != "score-partwise") return false;
    bool empty = false;
    if (!scanner.SkipTag(empty) || empty) return false;
    for (;;) {
        std::string_view passed;
        if (!scanner.ToMarkup(passed)) return false;
        const bool inMusic = !pieces.parts.empty();
        if (inMusic && !AllSpace(passed)) return false;
        if (scanner.StartsWith("<!--")) {
            if (!scanner.SkipPast("-->")) return false;
            continue;
        }
        if (scanner.StartsWith("<!") || scanner.StartsWith("<?")) return false;
        if (scanner.StartsWith("</")) break;
        const size_t begin = scanner.At();
        scanner.Skip(1);
        const bool part = scanner.Name() == "part";
        if (!part && inMusic) return false;
        if (!scanner.SkipElement()) return false;
        if (!part) continue;
        if (!inMusic) pieces.head = begin;
        pieces.parts.push_back({begin, scanner.At()});
    }
    // The root's end tag, then nothing but white space and comments.
    scanner.Skip(2);
    if (scanner.Name() != pieces.rootName) return false;
    scanner.SkipSpace();
    if (!scanner.StartsWith(">")) return false;
    scanner.Skip(1);
    for (;;) {
        scanner.SkipSpace();
        if (scanner.AtEnd()) return !pieces.parts.empty();
        if (!scanner.StartsWith("<!--") || !scanner.SkipPast("-->")) return false;
    }
}

bool PiecesSaveMemory(const ScorePieces& pieces, size_t textSize) {
    for (const TextSpan& part : pieces.parts)
        if (part.end - part.begin > textSize / 2) return false;
    return !pieces.parts.empty();
}

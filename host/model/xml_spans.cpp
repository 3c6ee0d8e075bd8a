/*
 * Scans a score's text by byte offsets and returns views into that text, so the text must outlive
 * what they return. ReadXmlTag reads one tag at a '<', and SkipXmlOther passes comments, CDATA,
 * processing instructions and declarations. NextXmlTag joins the two to step from tag to tag.
 * ReadXmlElement steps with NextXmlTag to find an element's end tag and its direct children.
 * XmlAttribute reads a start tag again to pick out one attribute.
 */
#include "host/model/xml_spans.h"

#include <algorithm>

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The part after the last colon: "a:b" gives "b", and a name without a colon is returned whole.
std::string_view LocalXmlName(std::string_view name) {
    const size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool ReadXmlTag(std::string_view text, size_t at, XmlTag& tag) {
    if (at >= text.size() || text[at] != '<') return false;
    size_t i = at + 1;
    tag.closing = i < text.size() && text[i] == '/';
    if (tag.closing) ++i;
    const size_t name = i;
    while (i < text.size() && !IsXmlSpace(text[i]) && text[i] != '/' && text[i] != '>') ++i;
    // An empty name, or one starting with '!' or '?', is left to SkipXmlOther's forms.
    if (i == name || text[name] == '!' || text[name] == '?') return false;
    tag.name = text.substr(name, i - name);
    for (; i < text.size(); ++i) {
        // A quoted value is skipped whole, so a '>' inside it does not end the tag; an unclosed
        // quote fails.
        if (text[i] == '"' || text[i] == '\'') {
            i = text.find(text[i], i + 1);
            if (i == std::string_view::npos) return false;
        } else if (text[i] == '>') {
            // The tag is empty when '/' stands just before its '>'.
            tag.empty = !tag.closing && text[i - 1] == '/';
            tag.end = i + 1;
            return true;
        } else if (text[i] == '<') {
            return false;
        }
    }
    return false;
}

bool SkipXmlOther(std::string_view text, size_t at, size_t& after) {
    struct Form {
        std::string_view open, close;
    };
    // The order matters: "<!--" and "<![CDATA[" must be tried before the general "<!". A form left
    // unclosed runs to the end of the text.
    static constexpr Form kForms[] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}, {"<!", ">"}};
    for (const Form& form : kForms) {
        if (text.substr(at, form.open.size()) != form.open) continue;
        const size_t close = text.find(form.close, at + form.open.size());
        after = close == std::string_view::npos ? text.size() : close + form.close.size();
        return true;
    }
    return false;
}

bool NextXmlTag(std::string_view text, size_t at, size_t& start, XmlTag& tag) {
    for (size_t pos = at;;) {
        const size_t next = text.find('<', pos);
        if (next == std::string_view::npos) return false;
        // A '<' that starts none of the skipped forms is read as a tag. If it is not a tag, the
        // search fails there rather than moving on.
        if (SkipXmlOther(text, next, pos)) continue;
        start = next;
        return ReadXmlTag(text, next, tag);
    }
}

bool ReadXmlElement(std::string_view text, size_t at, XmlSpan& span, std::vector<XmlSpan>* children) {
    XmlTag tag;
    if (!ReadXmlTag(text, at, tag) || tag.closing) return false;
    // Until an end tag is found, the content is taken to start and end just after the start tag.
    span = {at, tag.name, tag.end, tag.end, tag.end, tag.empty};
    if (tag.empty) return true;
    int depth = 0;
    XmlSpan child;
    for (size_t pos = tag.end;;) {
        size_t next = 0;
        XmlTag inner;
        if (!NextXmlTag(text, pos, next, inner)) return false;
        pos = inner.end;
        if (inner.closing) {
            if (depth == 0) {
                // Only the element's own end tag is checked by name, with its prefix, and inner
                // end tags are matched by depth count alone.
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
            // A child is recorded when it opens at depth 0. An empty child is added at once, with
            // its content start and end both just after its tag.
            if (depth == 0) child = {next, inner.name, inner.end, inner.end, inner.end, inner.empty};
            if (!inner.empty)
                ++depth;
            else if (depth == 0 && children)
                children->push_back(child);
        }
    }
}

std::string_view XmlAttribute(std::string_view text, size_t at, std::string_view name) {
    XmlTag tag;
    if (!ReadXmlTag(text, at, tag) || tag.closing) return {};
    // The attributes start just after the tag's name.
    size_t i = static_cast<size_t>(tag.name.data() - text.data()) + tag.name.size();
    while (i < tag.end) {
        while (i < tag.end && IsXmlSpace(text[i])) ++i;
        const size_t attribute = i;
        while (i < tag.end && !IsXmlSpace(text[i]) && text[i] != '=' && text[i] != '>' && text[i] != '/') ++i;
        const std::string_view found = text.substr(attribute, i - attribute);
        while (i < tag.end && IsXmlSpace(text[i])) ++i;
        // Each attribute must be a name, '=', then a quoted value. The scan also ends here at the
        // tag's '>' or '/', where no name is found. An attribute with an empty value returns an
        // empty view too.
        if (found.empty() || i >= tag.end || text[i] != '=') return {};
        ++i;
        while (i < tag.end && IsXmlSpace(text[i])) ++i;
        if (i >= tag.end || (text[i] != '"' && text[i] != '\'')) return {};
        const size_t close = text.find(text[i], i + 1);
        if (close == std::string_view::npos || close >= tag.end) return {};
        // Values are compared by name as written, with its prefix.
        if (found == name) return text.substr(i + 1, close - i - 1);
        i = close + 1;
    }
    return {};
}

bool OnlyXmlSpaceBetween(std::string_view text, size_t begin, size_t end) {
    for (size_t i = begin; i < end && i < text.size();) {
        if (IsXmlSpace(text[i])) {
            ++i;
        } else if (text.substr(i, 4) == "<!--") {
            const size_t close = text.find("-->", i + 4);
            // A comment counts only if it closes within the range.
            if (close == std::string_view::npos || close + 3 > end) return false;
            i = close + 3;
        } else {
            return false;
        }
    }
    return true;
}

std::string WithoutXmlMarkup(std::string_view text, std::string_view opening) {
    std::string kept;
    for (size_t at = 0; at < text.size();) {
        const size_t found = std::min(text.find(opening, at), text.size());
        kept.append(text.substr(at, found - at));
        // Each match is passed over with SkipXmlOther, so `opening` must begin one of its forms.
        // If it does not, the text is kept only up to the match.
        if (found == text.size() || !SkipXmlOther(text, found, at)) break;
    }
    return kept;
}

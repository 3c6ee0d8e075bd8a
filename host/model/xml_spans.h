// XML markup read where it stands in a score's text, without parsing the whole text: the tag
// or element at a place, and the tags that follow it. What writes into a score's text, or cuts
// pieces out of it, reads only the few elements it needs this way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A tag as it stands in the text.
struct XmlTag {
    std::string_view name;  // as written, with its prefix
    size_t end = 0;         // just after its '>'
    bool closing = false;
    bool empty = false;  // <name/>
};

// An element as it stands in the text.
struct XmlSpan {
    size_t start = 0;  // its '<'
    std::string_view name;
    size_t contentStart = 0;
    size_t contentEnd = 0;  // the '<' of its end tag
    size_t end = 0;         // just after the element
    bool empty = false;
};

bool IsXmlSpace(char c);
// A name without its namespace prefix.
std::string_view LocalXmlName(std::string_view name);

// Reads the tag whose '<' is at `at`; attribute values may hold '>' and '/'. False when no
// start or end tag stands there.
bool ReadXmlTag(std::string_view text, size_t at, XmlTag& tag);
// Moves past a comment, CDATA section, processing instruction or declaration at `at`; false
// when something else stands there.
bool SkipXmlOther(std::string_view text, size_t at, size_t& after);
// The first start or end tag at or after `at`, passing over comments, CDATA sections,
// processing instructions and declarations; `start` is its '<'. False at the end of the text
// or where the markup is not a tag.
bool NextXmlTag(std::string_view text, size_t at, size_t& start, XmlTag& tag);
// Reads the element whose '<' is at `at`, and its child elements when asked; false when the
// markup there is not a whole element. Walks with a depth count, not recursion, so that deep
// nesting cannot exhaust the stack.
bool ReadXmlElement(std::string_view text, size_t at, XmlSpan& span,
                    std::vector<XmlSpan>* children = nullptr);
// The value of an attribute in the start tag whose '<' is at `at`, as written (entities left
// as they are); empty when the tag has no such attribute.
std::string_view XmlAttribute(std::string_view text, size_t at, std::string_view name);
// The text with each markup that begins with `opening` ("<!--" a comment, "<!DOCTYPE" the
// document type) left out.
std::string WithoutXmlMarkup(std::string_view text, std::string_view opening);
// True when the text between the two places holds nothing but white space and comments.
bool OnlyXmlSpaceBetween(std::string_view text, size_t begin, size_t end);

#include "host/mei/mei_excerpt.h"

#include <cstring>
#include <pugixml.hpp>
#include <string>

#include "host/mei/mei_markup.h"
#include "host/model/xml_spans.h"

namespace {

// What a change of a definition replaces whole: a clef, key or meter, written as attributes
// (clef.shape, key.sig or keysig, meter.count ...) or as an element inside the definition.
enum class Group { None, Clef, Key, Meter };

Group GroupOfAttribute(std::string_view name) {
    if (name.starts_with("clef.")) return Group::Clef;
    if (name.starts_with("key.") || name.starts_with("keysig")) return Group::Key;
    if (name.starts_with("meter.")) return Group::Meter;
    return Group::None;
}

Group GroupOfElement(pugi::xml_node element) {
    if (Is(element, "clef") || Is(element, "clefGrp")) return Group::Clef;
    if (Is(element, "keySig")) return Group::Key;
    if (Is(element, "meterSig") || Is(element, "meterSigGrp")) return Group::Meter;
    return Group::None;
}

// Takes the group's elements out of a definition, and its attributes when asked.
void Drop(pugi::xml_node definition, Group group, bool attributes) {
    for (pugi::xml_attribute attribute = definition.first_attribute(); attribute && attributes;) {
        const pugi::xml_attribute next = attribute.next_attribute();
        if (GroupOfAttribute(attribute.name()) == group) definition.remove_attribute(attribute);
        attribute = next;
    }
    for (pugi::xml_node child = definition.first_child(); child;) {
        const pugi::xml_node next = child.next_sibling();
        if (GroupOfElement(child) == group) definition.remove_child(child);
        child = next;
    }
}

// The staff definition of that @n in the score's definition; null when there is none.
pugi::xml_node StaffDefinition(pugi::xml_node scoreDef, std::string_view n) {
    pugi::xml_node found;
    ForEachInside(scoreDef, [&](pugi::xml_node node) {
        if (!found && Is(node, "staffDef") && n == node.attribute("n").value()) found = node;
        return !found;
    });
    return found;
}

// Takes a change of a definition into the definition in force. An attribute replaces its own
// (and the element that writes the same, and the other spelling of a key signature); an
// element of a group (<clef>, <keySig>, <meterSig>) replaces the group. A change of the
// score's definition replaces what each staff's says of the groups it changes.
void Merge(pugi::xml_node into, pugi::xml_node change, bool wholeScore) {
    auto replace = [&](Group group, bool attributes) {
        if (group == Group::None) return;
        Drop(into, group, attributes);
        if (wholeScore)
            ForEachInside(into, [&](pugi::xml_node node) {
                if (Is(node, "staffDef")) Drop(node, group, true);
                return !Is(node, "staffDef");
            });
    };
    for (pugi::xml_attribute attribute : change.attributes())
        replace(GroupOfAttribute(attribute.name()), false);
    for (pugi::xml_node child : change.children()) replace(GroupOfElement(child), true);
    for (pugi::xml_attribute attribute : change.attributes()) {
        if (strcmp(attribute.name(), "xml:id") == 0 || strcmp(attribute.name(), "n") == 0) continue;
        if (strcmp(attribute.name(), "key.sig") == 0) into.remove_attribute("keysig");
        if (strcmp(attribute.name(), "keysig") == 0) into.remove_attribute("key.sig");
        pugi::xml_attribute held = into.attribute(attribute.name());
        if (!held) held = into.append_attribute(attribute.name());
        held.set_value(attribute.value());
    }
    // A definition's clef, key and meter come before the rest of what it holds.
    const pugi::xml_node anchor = into.first_child();
    for (pugi::xml_node child : change.children()) {
        if (GroupOfElement(child) == Group::None) continue;
        if (anchor)
            into.insert_copy_before(child, anchor);
        else
            into.append_copy(child);
    }
    if (!wholeScore) return;
    ForEachInside(change, [&](pugi::xml_node node) {
        if (!Is(node, "staffDef")) return true;
        if (pugi::xml_node staff = StaffDefinition(into, node.attribute("n").value()))
            Merge(staff, node, false);
        return false;
    });
}

struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

// A start tag as it stands in the text.
struct StartTag {
    size_t start = 0, end = 0;
    std::string_view name;   // as written
    std::string_view staff;  // @n of a <staff>
};

class MeiCutter {
public:
    MeiCutter(std::string_view text, const ScorePositions& positions) : _text(text), _positions(positions) {}

    void Cut(ScoreExcerpt& excerpt) {
        const int64_t first = Offset(excerpt.first);
        if (first < 0 || static_cast<size_t>(first) < _at || !Walk(static_cast<size_t>(first)) ||
            _chain.empty() || !_defined) {
            excerpt.error = "the markup before its measures cannot be read";
            return;
        }
        std::string& out = excerpt.text;
        // The engraving library reads no MEI with a comment before its root element.
        out = WithoutXmlMarkup(_text.substr(0, _chain.front().start), "<!--");
        out.append(_text.substr(_chain.front().start, _chain.front().end - _chain.front().start));
        if (_head.end > _head.start)
            out.append("\n").append(_text.substr(_head.start, _head.end - _head.start));
        for (size_t index = 1; index < _chain.size(); ++index)
            out.append("\n").append(
                _text.substr(_chain[index].start, _chain[index].end - _chain[index].start));
        StringWriter definition;
        _definition.document_element().print(definition, "", pugi::format_raw);
        out += "\n" + definition.text + "\n<" + _prefix + "section>\n";
        size_t after = 0;
        for (int measure = excerpt.first; measure <= excerpt.last; ++measure) {
            const int64_t offset = Offset(measure);
            XmlSpan span;
            if (offset < 0 || !ReadXmlElement(_text, static_cast<size_t>(offset), span)) {
                excerpt.error = "the markup of measure " + std::to_string(measure) + " cannot be read";
                return;
            }
            // Changes of the definitions between the measures stand between them here too.
            if (measure > excerpt.first) AppendDefinitions(out, after, span.start);
            out.append(_text.substr(span.start, span.end - span.start)).append("\n");
            after = span.end;
        }
        out += "</" + _prefix + "section>";
        for (size_t index = _chain.size(); index-- > 0;)
            out.append("\n</").append(_chain[index].name).append(">");
        out += "\n";
    }

private:
    int64_t Offset(int measure) const { return _positions.OfPart(0, measure).offset; }

    // Walks the markup up to `until`: the elements that hold the score, its header, and every
    // definition and clef met inside the score.
    bool Walk(size_t until) {
        for (;;) {
            size_t start = 0;
            XmlTag tag;
            if (!NextXmlTag(_text, _at, start, tag)) return false;
            if (start >= until) {
                _at = start;
                return true;
            }
            _at = tag.end;
            const std::string_view name = LocalXmlName(tag.name);
            if (tag.closing) {
                if (!_open.empty()) _open.pop_back();
                continue;
            }
            const bool inScore = !_chain.empty();
            if ((name == "meiHead" && !inScore) || ((name == "scoreDef" || name == "staffDef") && inScore)) {
                XmlSpan span;
                if (!ReadXmlElement(_text, start, span)) return false;
                _at = span.end;
                if (name == "meiHead")
                    _head = span;
                else if (!TakeDefinition(span, name == "scoreDef"))
                    return false;
                continue;
            }
            StartTag open{start, tag.end, tag.name, {}};
            if (name == "staff") open.staff = XmlAttribute(_text, start, "n");
            if (name == "clef" && inScore) TakeClef(start);
            if (name == "score" && !inScore) {
                _chain = _open;
                _chain.push_back(open);
                _prefix = std::string(tag.name.substr(0, tag.name.size() - name.size()));
            }
            if (!tag.empty) _open.push_back(open);
        }
    }

    // The first score's definition, or a change of it or of a staff's.
    bool TakeDefinition(const XmlSpan& span, bool wholeScore) {
        pugi::xml_document change;
        const pugi::xml_parse_result parsed = change.load_buffer(
            _text.data() + span.start, span.end - span.start, pugi::parse_default, pugi::encoding_utf8);
        if (parsed.status == pugi::status_out_of_memory) throw std::bad_alloc();
        if (!parsed) return true;
        if (!_defined) {
            if (!wholeScore) return true;
            _defined = true;
            _definition.reset(change);
            return true;
        }
        const pugi::xml_node scoreDef = _definition.document_element();
        if (wholeScore)
            Merge(scoreDef, change.document_element(), true);
        else if (pugi::xml_node staff =
                     StaffDefinition(scoreDef, change.document_element().attribute("n").value()))
            Merge(staff, change.document_element(), false);
        return true;
    }

    // A clef in a staff's music: the staff's clef from there on.
    void TakeClef(size_t at) {
        if (!_defined) return;
        std::string_view staff;
        for (size_t index = _open.size(); index-- > 0 && staff.empty();) staff = _open[index].staff;
        pugi::xml_node definition = StaffDefinition(_definition.document_element(), staff);
        if (staff.empty() || !definition) return;
        Drop(definition, Group::Clef, true);
        for (const char* attribute : {"shape", "line", "dis", "dis.place"}) {
            const std::string_view value = XmlAttribute(_text, at, attribute);
            if (!value.empty())
                definition.append_attribute(("clef." + std::string(attribute)).c_str())
                    .set_value(std::string(value).c_str());
        }
    }

    // Appends the definitions that stand between two measures.
    void AppendDefinitions(std::string& out, size_t begin, size_t end) const {
        size_t start = 0;
        XmlTag tag;
        for (size_t at = begin; NextXmlTag(_text, at, start, tag) && start < end;) {
            const std::string_view name = LocalXmlName(tag.name);
            XmlSpan span;
            if (!tag.closing && (name == "scoreDef" || name == "staffDef") &&
                ReadXmlElement(_text, start, span) && span.end <= end) {
                out.append(_text.substr(span.start, span.end - span.start)).append("\n");
                at = span.end;
            } else {
                at = tag.end;
            }
        }
    }

    std::string_view _text;
    const ScorePositions& _positions;
    size_t _at = 0;                // how far the markup is walked
    std::vector<StartTag> _open;   // the elements open there, outermost first
    std::vector<StartTag> _chain;  // the elements that hold the score, outermost first, the score last
    std::string _prefix;           // the namespace prefix of the score's name, with its colon
    XmlSpan _head;                 // <meiHead>
    pugi::xml_document _definition;
    bool _defined = false;
};

}  // namespace

std::vector<ScoreExcerpt> CutMeiExcerpts(std::string_view text, const ScorePositions& positions,
                                         const std::vector<int>& measures) {
    MeiCutter cutter(text, positions);
    return CutExcerpts(positions, measures, [&](ScoreExcerpt& excerpt) { cutter.Cut(excerpt); });
}

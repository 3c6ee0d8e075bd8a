#include "host/musicxml/musicxml_excerpt.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <string>

#include "host/model/xml_spans.h"

namespace {

// The children of <attributes> that hold for the music after them, in the order the element
// lists them. A numbered one holds for its staff of the part (an unnumbered clef for the first),
// an unnumbered one for every staff.
struct AttributeKind {
    std::string_view name;
    bool numbered;
    int unnumbered;  // the staff an unnumbered one is for; 0 for every staff
};
constexpr AttributeKind kKinds[] = {
    {"divisions", false, 0}, {"key", true, 0},           {"time", true, 0},
    {"staves", false, 0},    {"part-symbol", false, 0},  {"instruments", false, 0},
    {"clef", true, 1},       {"staff-details", true, 0}, {"transpose", true, 0},
};

// What a part's <attributes> have set so far: each element as written, the last of its kind
// (of a numbered kind, the last for each staff, 0 standing for every staff).
class AttributesInForce {
public:
    // Takes in what the <attributes> element at `at` sets.
    void Take(std::string_view text, size_t at) {
        XmlSpan attributes;
        std::vector<XmlSpan> children;
        if (!ReadXmlElement(text, at, attributes, &children)) return;
        for (const XmlSpan& child : children) {
            const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                                           [&](const AttributeKind& k) { return k.name == child.name; });
            if (kind == std::end(kKinds)) continue;
            std::map<int, std::string>& held = _held[static_cast<size_t>(kind - std::begin(kKinds))];
            int number = kind->unnumbered;
            const std::string_view written = kind->numbered ? XmlAttribute(text, child.start, "number") : "";
            if (!written.empty() &&
                std::from_chars(written.data(), written.data() + written.size(), number).ec != std::errc())
                continue;
            if (number == 0) held.clear();
            held[number] = std::string(text.substr(child.start, child.end - child.start));
        }
    }
    // One <attributes> element setting all of it; "" when nothing is set.
    std::string Markup() const {
        std::string markup;
        for (const auto& held : _held)
            for (const auto& [number, element] : held) markup += element;
        return markup.empty() ? "" : "<attributes>" + markup + "</attributes>";
    }

private:
    std::array<std::map<int, std::string>, std::size(kKinds)> _held;
};

// Text taken out of, or put into, the text being copied.
struct Edit {
    size_t at = 0;
    size_t removed = 0;
    std::string inserted;
};

// Appends the text between the places with the edits made (none overlapping another).
void AppendEdited(std::string& out, std::string_view text, size_t begin, size_t end,
                  std::vector<Edit> edits) {
    std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at < b.at; });
    size_t copied = begin;
    for (const Edit& edit : edits) {
        out.append(text.substr(copied, edit.at - copied));
        out += edit.inserted;
        copied = edit.at + edit.removed;
    }
    out.append(text.substr(copied, end - copied));
}

// The start tag named `name` whose element holds the one at `at` with nothing but white space
// and comments before it; npos when there is none.
size_t StartTagBefore(std::string_view text, size_t at, std::string_view name) {
    std::string open = "<";
    open += name;
    for (size_t from = at; from > 0;) {
        const size_t found = text.rfind(open, from - 1);
        if (found == std::string_view::npos) return std::string_view::npos;
        XmlTag tag;
        if (ReadXmlTag(text, found, tag) && !tag.closing && !tag.empty && tag.name == name && tag.end <= at)
            return OnlyXmlSpaceBetween(text, tag.end, at) ? found : std::string_view::npos;
        from = found;
    }
    return std::string_view::npos;
}

// The next <attributes> start tag between the places; npos when there is none. The text is
// searched, not walked, since most measures have none; what is found is checked to be a tag
// by walking the measure's markup from `measure` to it, so that a comment cannot pass for one.
size_t NextAttributes(std::string_view text, size_t measure, size_t from, size_t to) {
    static constexpr std::string_view kOpen = "<attributes";
    while (from < to) {
        const size_t at = text.substr(0, to).find(kOpen, from);
        if (at == std::string_view::npos) break;
        from = at + 1;
        const char after = at + kOpen.size() < text.size() ? text[at + kOpen.size()] : '\0';
        if (!IsXmlSpace(after) && after != '>' && after != '/') continue;
        size_t start = measure;
        for (XmlTag tag; start < at && NextXmlTag(text, start, start, tag);)
            if (start < at) start = tag.end;
        if (start == at) return at;
    }
    return std::string_view::npos;
}

class MusicXmlCutter {
public:
    MusicXmlCutter(std::string_view text, const ScorePositions& positions)
        : _text(text), _positions(positions), _parts(static_cast<size_t>(positions.Parts())) {}

    void Cut(ScoreExcerpt& excerpt) {
        if (!_prepared) {
            _prepared = true;
            Prepare();
        }
        excerpt.error = _error;
        if (!_error.empty()) return;
        // What holds in each part where the excerpt begins goes into its first measure, with
        // the attributes that measure begins with.
        std::vector<std::vector<Edit>> edits(_parts.size());
        for (size_t part = 0; part < _parts.size(); ++part) {
            const int64_t first = Offset(part, excerpt.first);
            if (first < 0) continue;
            AttributesInForce inForce = Sweep(part, excerpt.first);
            XmlTag tag;
            if (!ReadXmlTag(_text, static_cast<size_t>(first), tag) || tag.empty) continue;
            std::vector<Edit>& edit = edits[part];
            edit.push_back({tag.end, 0, ""});
            for (const XmlSpan& leading : LeadingAttributes(static_cast<size_t>(first))) {
                inForce.Take(_text, leading.start);
                edit.push_back({leading.start, leading.end - leading.start, ""});
            }
            edit.front().inserted = inForce.Markup();
        }
        // Each part's measures, as they stand in a part-wise score; a time-wise score's are
        // gathered part by part, since the engraving library draws the part-wise layout only.
        std::string& out = excerpt.text;
        out = _head;
        for (size_t part = 0; part < _parts.size(); ++part) {
            int last = excerpt.first - 1;
            while (last < excerpt.last && Offset(part, last + 1) >= 0) ++last;
            if (!_timewise) {
                out.append(_text.substr(_parts[part].start, _parts[part].tagEnd - _parts[part].start))
                    .append("\n");
                XmlSpan measure;
                if (last >= excerpt.first &&
                    !ReadXmlElement(_text, static_cast<size_t>(Offset(part, last)), measure)) {
                    excerpt.error = "the markup of its measures cannot be read";
                    return;
                }
                if (last >= excerpt.first)
                    AppendEdited(out, _text, static_cast<size_t>(Offset(part, excerpt.first)), measure.end,
                                 std::move(edits[part]));
                out += "\n</part>\n";
                continue;
            }
            for (int measure = excerpt.first; measure <= last; ++measure) {
                XmlSpan inMeasure;
                XmlTag measureTag;
                const size_t measureStart = MeasureStart(measure);
                if (measureStart == std::string_view::npos || !ReadXmlTag(_text, measureStart, measureTag) ||
                    !ReadXmlElement(_text, static_cast<size_t>(Offset(part, measure)), inMeasure) ||
                    inMeasure.empty) {
                    excerpt.error = "the markup of its measures cannot be read";
                    return;
                }
                if (measure == excerpt.first)
                    out.append(_text.substr(inMeasure.start, inMeasure.contentStart - inMeasure.start))
                        .append("\n");
                out.append(_text.substr(measureStart, measureTag.end - measureStart));
                AppendEdited(out, _text, inMeasure.contentStart, inMeasure.contentEnd,
                             measure == excerpt.first ? std::move(edits[part]) : std::vector<Edit>{});
                out += "</measure>\n";
            }
            if (last >= excerpt.first) out += "</part>\n";
        }
        out += "</score-partwise>\n";
    }

private:
    struct PartSweep {
        int next = 1;  // the measure whose attributes are to be taken in next
        AttributesInForce inForce;
        size_t start = 0, tagEnd = 0;  // the part's start tag, part-wise
    };

    int64_t Offset(size_t part, int measure) const {
        return _positions.OfPart(static_cast<int>(part), measure).offset;
    }

    void Prepare() {
        for (size_t part = 0; part < _parts.size(); ++part)
            for (int measure = 1; measure <= _positions.Measures(); ++measure)
                if (const int64_t offset = Offset(part, measure); offset >= 0)
                    _offsets.push_back(static_cast<size_t>(offset));
        std::sort(_offsets.begin(), _offsets.end());
        XmlTag tag;
        if (_offsets.empty() || _offsets.back() >= _text.size() ||
            !ReadXmlTag(_text, _offsets.front(), tag)) {
            _error = "where its measures stand in the text is not known";
            return;
        }
        // The positions are of part-wise <measure>s, or of the <part>s in time-wise <measure>s.
        _timewise = tag.name == "part";
        if (_timewise) {
            const size_t music = MeasureStart(1);
            size_t root = 0;
            if (music == std::string_view::npos || !NextXmlTag(_text, 0, root, tag) ||
                tag.name != "score-timewise") {
                _error = "the markup of its first measure cannot be read";
                return;
            }
            // The prolog without the document type, which names the time-wise layout.
            _head = WithoutXmlMarkup(_text.substr(0, root), "<!DOCTYPE") + "<score-partwise";
            _head.append(_text.substr(root + tag.name.size() + 1, music - root - tag.name.size() - 1));
            return;
        }
        for (size_t part = 0; part < _parts.size(); ++part) {
            const int64_t first = Offset(part, 1);
            const size_t start = first < 0 ? std::string_view::npos
                                           : StartTagBefore(_text, static_cast<size_t>(first), "part");
            if (start == std::string_view::npos) {
                _error = "the markup of part " + std::to_string(part + 1) + " cannot be read";
                return;
            }
            ReadXmlTag(_text, start, tag);
            _parts[part].start = start;
            _parts[part].tagEnd = tag.end;
        }
        _head = _text.substr(0, _parts.empty() ? 0 : _parts.front().start);
    }

    // The <measure> that holds a time-wise measure's parts; npos when it cannot be read.
    size_t MeasureStart(int measure) const {
        for (size_t part = 0; part < _parts.size(); ++part)
            if (const int64_t offset = Offset(part, measure); offset >= 0)
                return StartTagBefore(_text, static_cast<size_t>(offset), "measure");
        return std::string_view::npos;
    }

    // The attributes in force in the part where the measure begins, before its own.
    AttributesInForce Sweep(size_t part, int measure) {
        PartSweep& sweep = _parts[part];
        for (; sweep.next < measure; ++sweep.next) {
            const int64_t offset = Offset(part, sweep.next);
            if (offset < 0) continue;
            const size_t begin = static_cast<size_t>(offset);
            const auto after = std::upper_bound(_offsets.begin(), _offsets.end(), begin);
            const size_t end = after == _offsets.end() ? _text.size() : std::min(*after, _text.size());
            for (size_t at = NextAttributes(_text, begin, begin, end); at != std::string_view::npos;
                 at = NextAttributes(_text, begin, at + 1, end))
                sweep.inForce.Take(_text, at);
        }
        return sweep.inForce;
    }

    // The <attributes> among the children of the measure's element (part-wise <measure> or
    // time-wise <part>) at `at` before its first note.
    std::vector<XmlSpan> LeadingAttributes(size_t at) const {
        std::vector<XmlSpan> leading;
        XmlTag tag;
        if (!ReadXmlTag(_text, at, tag) || tag.empty) return leading;
        size_t start = 0;
        for (size_t pos = tag.end;
             NextXmlTag(_text, pos, start, tag) && !tag.closing && tag.name != "note";) {
            XmlSpan child;
            if (!ReadXmlElement(_text, start, child)) break;
            if (child.name == "attributes") leading.push_back(child);
            pos = child.end;
        }
        return leading;
    }

    std::string_view _text;
    const ScorePositions& _positions;
    std::vector<PartSweep> _parts;
    std::vector<size_t> _offsets;  // of every part's measures, in text order
    bool _prepared = false;
    bool _timewise = false;
    std::string _head;  // all before the music: the declaration, the root's start tag, the part list
    std::string _error;
};

}  // namespace

std::vector<ScoreExcerpt> CutMusicXmlExcerpts(std::string_view text, const ScorePositions& positions,
                                              const std::vector<int>& measures) {
    MusicXmlCutter cutter(text, positions);
    return CutExcerpts(positions, measures, [&](ScoreExcerpt& excerpt) { cutter.Cut(excerpt); });
}

#include "host/kern/kern_excerpt.h"

#include <algorithm>
#include <array>
#include <string>

#include "host/kern/kern_token.h"

namespace {

// The interpretations that hold on a spine until another of their kind replaces them, in the
// order an excerpt states them again. A kind is told by how its interpretation begins.
enum Kind {
    Staff,
    Part,
    Name,
    Abbreviation,
    Class,
    Group,
    Instrument,
    Transposing,
    Transposed,
    Clef,
    KeySignature,
    Key,
    Meter,
    MeterSign,
    Tempo,
    Cue,
    KindCount
};

struct Prefix {
    std::string_view prefix;
    Kind kind;
};
constexpr Prefix kPrefixes[] = {
    {"*staff", Staff}, {"*part", Part},       {"*I\"", Name},        {"*I'", Abbreviation},
    {"*IC", Class},    {"*IG", Group},        {"*ITr", Transposing}, {"*Tr", Transposed},
    {"*clef", Clef},   {"*k[", KeySignature}, {"*met(", MeterSign},  {"*MM", Tempo},
    {"*cue", Cue},     {"*Xcue", Cue},
};

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The kind of an interpretation that holds until replaced; KindCount for any other token.
Kind KindOf(std::string_view token) {
    for (const Prefix& prefix : kPrefixes)
        if (token.starts_with(prefix.prefix)) return prefix.kind;
    if (token.size() > 2 && token.starts_with("*I") && IsLower(token[2])) return Instrument;  // *Iviola
    if (token.size() > 2 && token.starts_with("*M") && (IsDigit(token[2]) || token[2] == '?')) return Meter;
    // A key: its tonic (upper case major, lower case minor), accidentals, a colon: *G:, *e-:
    if (token.size() > 2 && std::string_view("ABCDEFGabcdefg?").find(token[1]) != std::string_view::npos) {
        size_t at = 2;
        while (at < token.size() && (token[at] == '#' || token[at] == '-')) ++at;
        if (at < token.size() && token[at] == ':') return Key;
    }
    return KindCount;
}

// The spines open on a line, as the interpretations before it have split, joined, exchanged,
// added and ended them, and what holds on each.
class KernSpines {
public:
    // Opens the spines of the line of exclusive interpretations (**kern ...).
    void Open(std::string_view line) {
        SplitKernTokens(line, _tokens);
        _columns.clear();
        for (std::string_view token : _tokens) _columns.push_back({++_spines, std::string(token), false, {}});
    }
    // Follows a line of interpretations; false when its tokens are not one per spine.
    bool Follow(std::string_view line) {
        SplitKernTokens(line, _tokens);
        if (_tokens.size() != _columns.size()) return false;
        std::vector<Column> next;
        for (size_t index = 0; index < _tokens.size(); ++index) {
            const std::string_view token = _tokens[index];
            Column column = _columns[index];
            if (column.added) {
                // A spine opened by *+ is named on the next line.
                column.added = false;
                column.exclusive = std::string(token);
                next.push_back(std::move(column));
            } else if (token == "*^") {
                next.push_back(column);
                next.push_back(std::move(column));
            } else if (token == "*v") {
                // Neighbours that all join become one spine, the first one as it was.
                while (index + 1 < _tokens.size() && _tokens[index + 1] == "*v") ++index;
                next.push_back(std::move(column));
            } else if (token == "*x" && index + 1 < _tokens.size() && _tokens[index + 1] == "*x") {
                next.push_back(_columns[++index]);
                next.push_back(std::move(column));
            } else if (token == "*+") {
                next.push_back(std::move(column));
                next.push_back({++_spines, "", true, {}});
            } else if (token != "*-") {
                if (const Kind kind = KindOf(token); kind != KindCount)
                    column.held[kind] = std::string(token);
                next.push_back(std::move(column));
            }
        }
        _columns = std::move(next);
        return true;
    }
    bool Ended() const { return _columns.empty(); }
    // The lines that open these spines anew: the exclusive interpretations and what holds on
    // each spine, then the splits of the spines that were split (their subspines stand
    // together), then what holds on a subspine alone.
    std::string Restated() const {
        std::vector<size_t> first;  // of each spine, its first subspine's column
        std::vector<size_t> spineOf;
        for (size_t index = 0; index < _columns.size(); ++index) {
            if (first.empty() || _columns[first.back()].spine != _columns[index].spine)
                first.push_back(index);
            spineOf.push_back(first.size() - 1);
        }
        std::string lines;
        for (size_t spine = 0; spine < first.size(); ++spine) {
            const std::string& exclusive = _columns[first[spine]].exclusive;
            lines += (spine == 0 ? "" : "\t") + (exclusive.empty() ? "**blank" : exclusive);
        }
        lines += "\n";
        // A line of each kind held somewhere: `value` gives a column's token, "" for none.
        auto held = [&](size_t count, auto value) {
            for (size_t kind = 0; kind < KindCount; ++kind) {
                std::string line;
                bool any = false;
                for (size_t index = 0; index < count; ++index) {
                    const std::string& token = value(index, kind);
                    any = any || !token.empty();
                    line += (index == 0 ? "" : "\t") + (token.empty() ? "*" : token);
                }
                if (any) lines += line + "\n";
            }
        };
        held(first.size(), [&](size_t spine, size_t kind) -> const std::string& {
            return _columns[first[spine]].held[kind];
        });
        // Each line splits the first subspine of every spine that needs more.
        std::vector<size_t> open(first.size(), 1);
        for (bool splitting = true; splitting;) {
            std::string line;
            splitting = false;
            for (size_t spine = 0; spine < first.size(); ++spine) {
                const size_t wanted =
                    (spine + 1 < first.size() ? first[spine + 1] : _columns.size()) - first[spine];
                const bool split = open[spine] < wanted;
                for (size_t subspine = 0; subspine < open[spine]; ++subspine)
                    line += std::string(line.empty() ? "" : "\t") + (split && subspine == 0 ? "*^" : "*");
                open[spine] += split ? 1 : 0;
                splitting = splitting || split;
            }
            if (splitting) lines += line + "\n";
        }
        static const std::string kNone;
        held(_columns.size(), [&](size_t index, size_t kind) -> const std::string& {
            const std::string& own = _columns[index].held[kind];
            return own == _columns[first[spineOf[index]]].held[kind] ? kNone : own;
        });
        return lines;
    }
    // A line that ends every spine.
    std::string Ending() const {
        std::string line;
        for (size_t index = 0; index < _columns.size(); ++index) line += index == 0 ? "*-" : "\t*-";
        return line + "\n";
    }

private:
    struct Column {
        int spine;              // the spine it is, or was split from
        std::string exclusive;  // its exclusive interpretation: **kern, **dynam ...
        bool added;             // opened by *+, its exclusive interpretation still to come
        std::array<std::string, KindCount> held;
    };
    std::vector<Column> _columns;
    std::vector<std::string_view> _tokens;
    int _spines = 0;
};

// Calls `line` with each line (without its line break) that starts between the places, and
// where the line after it starts; stops when `line` returns false.
template <class Line>
void ForEachLine(std::string_view text, size_t begin, size_t end, Line line) {
    for (size_t start = begin; start < end && start < text.size();) {
        size_t close = text.find('\n', start);
        const size_t next = close == std::string_view::npos ? text.size() : close + 1;
        if (close == std::string_view::npos) close = text.size();
        std::string_view content = text.substr(start, close - start);
        if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
        if (!line(content, next)) return;
        start = next;
    }
}

class KernCutter {
public:
    KernCutter(std::string_view text, const ScorePositions& positions) : _text(text), _positions(positions) {}

    void Cut(ScoreExcerpt& excerpt) {
        if (!_prepared) {
            _prepared = true;
            Prepare();
        }
        const int64_t begin = _positions.OfPart(0, excerpt.first).offset;
        if (_at == std::string_view::npos || begin < static_cast<int64_t>(_at) ||
            static_cast<size_t>(begin) >= _text.size()) {
            excerpt.error = "where its measures stand in the text is not known";
            return;
        }
        const size_t start = static_cast<size_t>(begin);
        if (!Follow(_spines, _at, start)) {
            excerpt.error = "its spines cannot be followed to the measure";
            return;
        }
        _at = start;
        // The excerpt ends with the barline after its last measure, or where the spines end.
        KernSpines within = _spines;
        size_t end = _text.size();
        if (const int64_t after = _positions.OfPart(0, excerpt.last + 1).offset; after > begin) {
            ForEachLine(_text, static_cast<size_t>(after), _text.size(), [&](std::string_view, size_t next) {
                end = next;
                return false;
            });
            if (!Follow(within, start, end)) {
                excerpt.error = "its spines cannot be followed to its end";
                return;
            }
        } else {
            ForEachLine(_text, start, _text.size(), [&](std::string_view line, size_t next) {
                if (line.starts_with("*") && !within.Follow(line)) return false;
                end = next;
                return !within.Ended();
            });
        }
        excerpt.text = std::string(_text.substr(0, _header)) + _spines.Restated();
        excerpt.text.append(_text.substr(start, end - start));
        if (!excerpt.text.ends_with("\n")) excerpt.text += "\n";
        if (!within.Ended()) excerpt.text += within.Ending();
        excerpt.text += _signifiers;
    }

private:
    // Finds the spines' first line, and the signifiers the file defines after it.
    void Prepare() {
        _at = std::string_view::npos;
        ForEachLine(_text, 0, _text.size(), [&](std::string_view line, size_t next) {
            if (!line.starts_with("**")) return true;
            _header = static_cast<size_t>(line.data() - _text.data());
            _spines.Open(line);
            _at = next;
            return false;
        });
        if (_at == std::string_view::npos) return;
        static constexpr std::string_view kSignifier = "\n!!!RDF";
        for (size_t found = _text.find(kSignifier, _at); found != std::string_view::npos;
             found = _text.find(kSignifier, found + 1))
            ForEachLine(_text, found + 1, found + 2, [&](std::string_view line, size_t) {
                _signifiers.append(line).append("\n");
                return false;
            });
    }

    // Follows the spines over the interpretations between the places.
    bool Follow(KernSpines& spines, size_t begin, size_t end) const {
        bool followed = true;
        ForEachLine(_text, begin, end, [&](std::string_view line, size_t) {
            followed = !line.starts_with("*") || spines.Follow(line);
            return followed;
        });
        return followed;
    }

    std::string_view _text;
    const ScorePositions& _positions;
    bool _prepared = false;
    size_t _header = 0;  // where the spines begin: the records before are the file's header
    size_t _at = 0;      // how far the spines are followed; npos when the file has none
    KernSpines _spines;
    std::string _signifiers;
};

}  // namespace

std::vector<ScoreExcerpt> CutKernExcerpts(std::string_view text, const ScorePositions& positions,
                                          const std::vector<int>& measures) {
    KernCutter cutter(text, positions);
    return CutExcerpts(positions, measures, [&](ScoreExcerpt& excerpt) { cutter.Cut(excerpt); });
}

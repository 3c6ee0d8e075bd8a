#include "host/musicxml/part_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr int kLayers = 4;
constexpr double kUnitsPerQuarter = 1024;
constexpr double kLongestMeasure = 1 << 20;  // quarter notes; keeps positions within 32 bits

// Characters drawn in the music font for the marks a score may carry besides fermatas;
// none of them is a fermata glyph.
struct MarkGlyph {
    const char* element;
    uint8_t character;
};
constexpr MarkGlyph kMarkGlyphs[] = {
    {"accent", '>'},          {"strong-accent", '^'},  {"staccato", '.'},  {"tenuto", '-'},
    {"detached-legato", '_'}, {"staccatissimo", '\''}, {"spiccato", '!'},  {"breath-mark", ','},
    {"caesura", '"'},         {"stress", '/'},         {"unstress", '\\'},
};
constexpr uint8_t kOtherMark = '*';

uint8_t GlyphOfMark(const char* element) {
    for (const MarkGlyph& glyph : kMarkGlyphs)
        if (strcmp(glyph.element, element) == 0) return glyph.character;
    return kOtherMark;
}

uint8_t FermataGlyph(pugi::xml_node fermata) {
    return strcmp(fermata.attribute("type").value(), "inverted") == 0 ? 'u' : 'U';
}

// Where a note sits: scale steps from middle C, and the bit of its pitch class in
// ModelEntry::pitchClasses (an unpitched note has the thirteenth bit, so that its ties still
// join).
struct NotePitch {
    int16_t displacement = 0;
    uint16_t classBit = 0;
};

// The pitch of a <pitch> or <unpitched> element, found in one pass over its children (every
// pitched note of a score comes here). The alteration is read only when its name is given:
// an unpitched note has none.
NotePitch PitchOf(pugi::xml_node pitch, const char* stepName, const char* octaveName, const char* alterName) {
    static const char kSteps[] = "CDEFGAB";
    const char* step = "";
    const char* octaveText = "";
    const char* alterText = "";
    bool stepFound = false, octaveFound = false;
    for (pugi::xml_node child = pitch.first_child(); child && !(stepFound && octaveFound);
         child = child.next_sibling()) {
        const char* name = child.name();
        if (!stepFound && strcmp(name, stepName) == 0) {
            step = child.child_value();
            stepFound = true;
        } else if (!octaveFound && strcmp(name, octaveName) == 0) {
            octaveText = child.child_value();
            octaveFound = true;
        } else if (alterName && strcmp(name, alterName) == 0) {
            alterText = child.child_value();
        }
    }
    const char* at = step[0] ? strchr(kSteps, step[0]) : nullptr;
    const int index = at ? static_cast<int>(at - kSteps) : 0;
    int octave = 0;
    if (octaveText[0] >= '0' && octaveText[0] <= '9' && octaveText[1] == 0)
        octave = octaveText[0] - '0';  // the usual single digit
    else
        octave = std::clamp(atoi(octaveText), -10, 20);
    NotePitch found;
    found.displacement = static_cast<int16_t>((octave - 4) * 7 + index);
    if (!alterName) {
        found.classBit = uint16_t{1} << 12;
    } else if (at) {
        static constexpr int kNatural[] = {0, 2, 4, 5, 7, 9, 11};  // C D E F G A B
        // Nearly always one digit, maybe negative; a quarter tone rarely.
        int alter = 0;
        const bool negative = alterText[0] == '-';
        const char* digit = alterText + (negative ? 1 : 0);
        if (digit[0] >= '0' && digit[0] <= '9' && digit[1] == 0)
            alter = negative ? '0' - digit[0] : digit[0] - '0';
        else if (alterText[0])
            if (const double value = strtod(alterText, nullptr); std::isfinite(value))
                alter = static_cast<int>(std::lround(std::clamp(value, -12.0, 12.0)));
        found.classBit = static_cast<uint16_t>(1u << ((kNatural[index] + alter + 24) % 12));
    }
    return found;
}

}  // namespace

// What decides a note's entry, found in one pass over its children: every note of a score
// is read, and a look-up by name passes over all the children each time.
struct NoteParts {
    // The first child of each name; null when there is none.
    pugi::xml_node chord, rest, grace, pitch, unpitched, voice, staff, duration, notations;
    // What only the model asks, gathered in the same pass when it is asked.
    bool tieStart = false, tieStop = false, cue = false, lyric = false;
};

namespace {

constexpr std::pair<const char*, pugi::xml_node NoteParts::*> kNoteParts[] = {
    {"chord", &NoteParts::chord}, {"rest", &NoteParts::rest},           {"grace", &NoteParts::grace},
    {"pitch", &NoteParts::pitch}, {"unpitched", &NoteParts::unpitched}, {"voice", &NoteParts::voice},
    {"staff", &NoteParts::staff}, {"duration", &NoteParts::duration},   {"notations", &NoteParts::notations}};

// The wanted names begin with nine different letters: a child's first letter picks the one
// name it can be (the place in kNoteParts plus one; 0 for none).
constexpr bool FirstLettersDiffer() {
    for (size_t i = 0; i < std::size(kNoteParts); ++i)
        for (size_t k = i + 1; k < std::size(kNoteParts); ++k)
            if (kNoteParts[i].first[0] == kNoteParts[k].first[0]) return false;
    return true;
}
static_assert(FirstLettersDiffer(), "a note part is picked by its first letter");
constexpr std::array<uint8_t, 256> kPartByLetter = [] {
    std::array<uint8_t, 256> table{};
    for (size_t i = 0; i < std::size(kNoteParts); ++i)
        table[static_cast<uint8_t>(kNoteParts[i].first[0])] = static_cast<uint8_t>(i + 1);
    return table;
}();

// A <tie> or <tied> element's type.
void ReadTie(pugi::xml_node tie, bool& start, bool& stop) {
    const char* type = tie.attribute("type").value();
    start = start || strcmp(type, "start") == 0 || strcmp(type, "continue") == 0;
    stop = stop || strcmp(type, "stop") == 0 || strcmp(type, "continue") == 0;
}

// The facts of a note child that only the model asks.
void ReadModelPart(pugi::xml_node child, const char* name, NoteParts& parts) {
    switch (name[0]) {
        case 't':
            if (strcmp(name, "tie") == 0)
                ReadTie(child, parts.tieStart, parts.tieStop);
            else if (strcmp(name, "type") == 0 && child.first_attribute())
                parts.cue = parts.cue || strcmp(child.attribute("size").value(), "cue") == 0;
            break;
        case 'c':
            parts.cue = parts.cue || strcmp(name, "cue") == 0;
            break;
        case 'l':
            parts.lyric = parts.lyric || strcmp(name, "lyric") == 0;
            break;
    }
}

NoteParts PartsOf(pugi::xml_node note, bool forModel) {
    NoteParts parts;
    for (pugi::xml_node child = note.first_child(); child; child = child.next_sibling()) {
        const char* name = child.name();
        const int slot = kPartByLetter[static_cast<uint8_t>(name[0])];
        if (slot != 0) {
            const auto& [wanted, part] = kNoteParts[slot - 1];
            if (strcmp(name, wanted) == 0) {
                if (!(parts.*part)) parts.*part = child;
                continue;
            }
        }
        if (forModel) ReadModelPart(child, name, parts);
    }
    return parts;
}

// A note's voice, as the text of its <voice> cleaned of spaces; "1" when it has none.
// Nearly every score writes a bare number, which needs no cleaning.
std::string VoiceOf(pugi::xml_node voiceElement) {
    const char* text = voiceElement.child_value();
    const auto isSpace = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    const bool bare = text[0] && std::none_of(text, text + strlen(text), isSpace);
    std::string voice = bare ? std::string(text) : CleanName(text);
    if (voice.empty()) voice = "1";
    return voice;
}

double NumberIn(const char* text) {
    // Durations and divisions are nearly always a few plain digits: read those directly.
    uint32_t whole = 0;
    int digits = 0;
    for (; digits < 9 && text[digits] >= '0' && text[digits] <= '9'; ++digits)
        whole = whole * 10 + static_cast<uint32_t>(text[digits] - '0');
    if (digits > 0 && text[digits] == 0) return whole;
    char* end = nullptr;
    const double value = strtod(text, &end);
    return end != text && std::isfinite(value) ? value : -1;
}

bool IsMusicFont(const std::string& name) { return IsKnownMusicFont(name); }

// A font for words: the one the score names, unless it is a music font (words never draw
// a fermata) or its name would break the Enigma command.
std::string TextFontFor(pugi::xml_node words) {
    const std::string family = CleanName(words.attribute("font-family").value());
    const std::string first = family.substr(0, family.find(','));
    if (first.empty() || IsMusicFont(first) || first.find_first_of("^()") != std::string::npos)
        return "Times";
    return first;
}

}  // namespace

PartReader::PartReader(ImportContext& context, const ScorePart& part)
    : _context(context), _part(part), _voices(part.staves), _entriesInLayer(part.staves) {}

int32_t PartReader::Units(double quarters) {
    return static_cast<int32_t>(std::lround(quarters * kUnitsPerQuarter));
}

int16_t PartReader::LastStaff() const { return static_cast<int16_t>(_part.firstStaff + _part.staves - 1); }

std::string PartReader::Where() const {
    return "measure " + std::to_string(_measure) + " of part " +
           Quoted(_part.name.empty() ? _part.id : _part.name);
}

void PartReader::ReadMeasure(int16_t measure, pugi::xml_node content) {
    _measure = measure;
    _cursor = 0;
    _reached = 0;
    _pending.clear();
    _chordTarget = -1;
    for (auto& layers : _entriesInLayer) layers.assign(kLayers, 0);
    _voices.NewMeasure();
    for (pugi::xml_node child : content.children()) {
        const char* name = child.name();
        if (strcmp(name, "note") == 0) {
            ReadNote(child);
        } else if (strcmp(name, "backup") == 0) {
            _cursor = std::max(0.0, _cursor - QuartersOf(child));
        } else if (strcmp(name, "forward") == 0) {
            _cursor = std::min(kLongestMeasure, _cursor + QuartersOf(child));
        } else if (strcmp(name, "attributes") == 0) {
            ReadAttributes(child);
        } else if (strcmp(name, "direction") == 0) {
            ReadDirection(child);
        } else if (strcmp(name, "barline") == 0) {
            ReadBarline(child);
        }
        _reached = std::max(_reached, _cursor);
    }
    if (ScoreModel* model = _context.Options().model)
        model->reaches.push_back({_measure, _part.firstStaff, LastStaff(), Units(_reached)});
    _context.AddEntries(_measure, _pending);
}

void PartReader::ReadAttributes(pugi::xml_node attributes) {
    pugi::xml_node divisions = attributes.child("divisions");
    if (!divisions) return;
    const double value = NumberIn(divisions.child_value());
    if (value > 0)
        _divisions = value;
    else
        _context.Warn(Where() + ": divisions " + Quoted(divisions.child_value()) + " ignored");
}

double PartReader::QuartersIn(pugi::xml_node durationElement) const {
    const double duration = NumberIn(durationElement.child_value());
    if (duration <= 0) return 0;
    return std::min(kLongestMeasure, duration / _divisions);
}

int PartReader::StaffIndexIn(pugi::xml_node staff) {
    if (!staff) return 0;
    const int number = atoi(staff.child_value());
    if (number >= 1 && number <= _part.staves) return number - 1;
    _context.Warn(Where() + ": staff " + staff.child_value() + " is not one of the part's " +
                  std::to_string(_part.staves) + ", its first staff is used");
    return 0;
}

int16_t PartReader::LayerOf(int staffIndex, const std::string& voice) {
    bool crowded = false;
    const int16_t layer = _voices.LayerOf(staffIndex, voice, crowded);
    if (crowded)
        _context.Warn(Where() + ": staff " + std::to_string(_part.firstStaff + staffIndex) +
                      " has more than four voices, voice " + voice + " shares layer 4 with an earlier one");
    return layer;
}

void PartReader::ReadNote(pugi::xml_node note) {
    ScoreModel* model = _context.Options().model;
    const NoteParts parts = PartsOf(note, model != nullptr);
    const bool isChord = parts.chord;
    const bool isRest = parts.rest;
    const bool isGrace = parts.grace;
    NotePitch pitch;
    if (parts.pitch)
        pitch = PitchOf(parts.pitch, "step", "octave", "alter");
    else if (parts.unpitched)
        pitch = PitchOf(parts.unpitched, "display-step", "display-octave", nullptr);
    const int16_t displacement = pitch.displacement;

    if (isChord && _chordTarget >= 0) {
        PendingEntry& entry = _pending[_chordTarget];
        if (model) AddToModel(entry.model, note, parts, pitch.classBit, false);
        if (!isRest) {
            if (entry.noteCount == EXENTRY_MAX_NOTES)
                _context.Warn(Where() + ": a chord of more than " + std::to_string(EXENTRY_MAX_NOTES) +
                              " notes keeps its first " + std::to_string(EXENTRY_MAX_NOTES));
            if (entry.noteCount < EXENTRY_MAX_NOTES) entry.displacements[entry.noteCount] = displacement;
            ++entry.noteCount;
        }
        if (parts.notations) ReadMarks(note, entry, pitch.classBit);
        return;
    }

    const int staffIndex = StaffIndexIn(parts.staff);
    const std::string voice = VoiceOf(parts.voice);
    const int16_t layer = LayerOf(staffIndex, voice);
    const double quarters = isGrace ? 0 : QuartersIn(parts.duration);
    int& count = _entriesInLayer[staffIndex][layer];
    if (count++ == _context.Options().limits.maxEntriesPerLayer) {
        _context.Warn(Where() + ": more than " + std::to_string(count - 1) +
                      " notes in one layer, the rest left out");
    }
    if (count <= _context.Options().limits.maxEntriesPerLayer) {
        // Made in its place in the measure's list: every note of a score that starts an
        // entry passes here.
        PendingEntry& entry = _pending.emplace_back();
        entry.staff = static_cast<int16_t>(_part.firstStaff + staffIndex);
        entry.layer = layer;
        entry.position = Units(_cursor);
        entry.duration =
            static_cast<int16_t>(std::min<long>(INT16_MAX, std::lround(quarters * kUnitsPerQuarter)));
        if (!isRest) entry.displacements[entry.noteCount++] = displacement;
        // The entry in time and in the text is wanted only for the model.
        if (model) {
            entry.model.measure = _measure;
            entry.model.staff = entry.staff;
            entry.model.layer = layer;
            entry.model.voice = _voices.VoiceId(voice);
            entry.model.start = entry.position;
            entry.model.end = Units(_cursor + quarters);
            entry.model.grace = isGrace;
            entry.model.rest = isRest;
            if (_context.Options().modelPlaces)
                entry.model.textAt =
                    _part.textOffset + static_cast<size_t>(std::max<ptrdiff_t>(0, note.offset_debug() - 1));
            AddToModel(entry.model, note, parts, pitch.classBit, true);
        }
        if (parts.notations) ReadMarks(note, entry, pitch.classBit);
        _chordTarget = static_cast<int>(_pending.size()) - 1;
    } else {
        _chordTarget = -1;
    }
    _cursor = std::min(kLongestMeasure, _cursor + quarters);
}

// A chord's pitches, ties and looks gather note by note: it is invisible or cue-sized only
// when all its notes are.
void PartReader::AddToModel(ModelEntry& entry, pugi::xml_node note, const NoteParts& parts, uint16_t pitch,
                            bool first) {
    if (!parts.rest) entry.pitchClasses |= pitch;
    if (parts.tieStart) entry.tiedForward |= pitch;
    if (parts.tieStop) entry.tiedBack |= pitch;
    bool invisible = false;
    for (pugi::xml_attribute attribute = note.first_attribute(); attribute;
         attribute = attribute.next_attribute())
        if (attribute.name()[0] == 'p' && strcmp(attribute.name(), "print-object") == 0)
            invisible = strcmp(attribute.value(), "no") == 0;
    entry.invisible = first ? invisible : entry.invisible && invisible;
    entry.cue = first ? parts.cue : entry.cue && parts.cue;
    _lyrics = _lyrics || parts.lyric;
}

void PartReader::ReadMarks(pugi::xml_node note, PendingEntry& entry, uint16_t pitch) {
    auto add = [&](uint8_t character) { _context.AddMark(entry, character); };
    for (pugi::xml_node notations : note.children("notations")) {
        for (pugi::xml_node child : notations.children()) {
            if (strcmp(child.name(), "fermata") == 0) {
                add(FermataGlyph(child));
                if (entry.model.fermata == 0) entry.model.fermata = static_cast<char>(FermataGlyph(child));
            } else if (strcmp(child.name(), "tied") == 0) {
                bool start = false, stop = false;
                ReadTie(child, start, stop);
                if (start) entry.model.tiedForward |= pitch;
                if (stop) entry.model.tiedBack |= pitch;
            } else if (strcmp(child.name(), "articulations") == 0) {
                for (pugi::xml_node mark : child.children())
                    if (mark.type() == pugi::node_element) add(GlyphOfMark(mark.name()));
            }
        }
    }
}

void PartReader::ReadDirection(pugi::xml_node direction) {
    const int16_t staff = static_cast<int16_t>(_part.firstStaff + StaffIndexOf(direction));
    auto expression = [&](const std::string& enigma) {
        _context.AddExpression(_measure, staff, _context.TextDefinition(enigma));
    };
    for (pugi::xml_node type : direction.children("direction-type")) {
        for (pugi::xml_node mark : type.children()) {
            const char* name = mark.name();
            if (strcmp(name, "words") == 0 || strcmp(name, "rehearsal") == 0) {
                const std::string text = mark.child_value();
                if (!CleanName(text).empty())
                    expression("^fontTxt(" + TextFontFor(mark) + ")" + EnigmaEscape(CleanName(text)));
            } else if (strcmp(name, "dynamics") == 0) {
                for (pugi::xml_node dynamic : mark.children()) {
                    if (dynamic.type() != pugi::node_element) continue;
                    if (strcmp(dynamic.name(), "other-dynamics") == 0) {
                        if (!CleanName(dynamic.child_value()).empty())
                            expression("^fontTxt(Times)" + EnigmaEscape(CleanName(dynamic.child_value())));
                    } else {
                        expression("^fontMus(" + _context.Options().musicFont + ")" + dynamic.name());
                    }
                }
            }
        }
    }
}

void PartReader::ReadBarline(pugi::xml_node barline) {
    for (pugi::xml_node fermata : barline.children("fermata")) {
        const std::string location = barline.attribute("location").value();
        const BarlineAt at = location == "left"     ? BarlineAt::Start
                             : location == "middle" ? BarlineAt::Middle
                                                    : BarlineAt::End;
        _context.AddBarlineFermata(_measure, _part.firstStaff, LastStaff(), at, Units(_cursor),
                                   static_cast<char>(FermataGlyph(fermata)));
    }
}

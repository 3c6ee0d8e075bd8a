#include "host/mei/mei_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/model/measure_numbers.h"

namespace {

constexpr double kLongestMeasure = 1 << 20;  // quarter notes; keeps positions within 32 bits
constexpr int kDeepestGroup = 16;

int32_t Units(double quarters) { return static_cast<int32_t>(std::lround(quarters * kModelUnitsPerQuarter)); }

// An element's name without its namespace prefix: MEI is written with and without one.
const char* LocalName(pugi::xml_node node) {
    const char* name = node.name();
    const char* colon = strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool Is(pugi::xml_node node, const char* name) {
    return node.type() == pugi::node_element && strcmp(LocalName(node), name) == 0;
}

pugi::xml_node Child(pugi::xml_node node, const char* name) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (Is(child, name)) return child;
    return {};
}

bool Has(pugi::xml_node node, const char* name) { return Child(node, name); }

// Calls visit(element) for every element inside `root`, in document order, without recursion
// (markup may nest deeper than a recursion could go); visit returns whether to look inside.
template <class Visit>
void ForEachInside(pugi::xml_node root, Visit visit) {
    pugi::xml_node node = root.first_child();
    while (node) {
        const bool inside = node.type() == pugi::node_element && visit(node);
        if (inside && node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node != root && !node.next_sibling()) node = node.parent();
        if (node == root) return;
        node = node.next_sibling();
    }
}

// All the text inside an element (a label may hold line breaks and styled runs), as a name.
std::string TextOf(pugi::xml_node element) {
    std::string text;
    for (pugi::xml_node node = element.first_child(); node;) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) text += node.value();
        if (node.type() == pugi::node_element && strcmp(LocalName(node), "lb") == 0) text += ' ';
        if (node.type() == pugi::node_element && node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node != element && !node.next_sibling()) node = node.parent();
        if (node == element) break;
        node = node.next_sibling();
    }
    return CleanName(text);
}

// A staff's or group's label: @label, else its <label>.
std::string LabelOf(pugi::xml_node definition) {
    std::string label = CleanName(definition.attribute("label").value());
    if (label.empty()) label = TextOf(Child(definition, "label"));
    return label;
}

// A written duration in quarter notes; a negative number when there is none or it is unknown.
double QuartersOf(const char* duration) {
    struct Named {
        const char* name;
        double quarters;
    };
    static constexpr Named kNamed[] = {{"maxima", 32}, {"long", 16},      {"longa", 16}, {"breve", 8},
                                       {"brevis", 8},  {"semibrevis", 4}, {"minima", 2}, {"semiminima", 1},
                                       {"fusa", 0.5},  {"semifusa", 0.25}};
    for (const Named& named : kNamed)
        if (strcmp(duration, named.name) == 0) return named.quarters;
    char* end = nullptr;
    const long reciprocal = strtol(duration, &end, 10);
    if (end == duration || *end != 0 || reciprocal < 1 || reciprocal > 4096) return -1;
    return 4.0 / static_cast<double>(reciprocal);
}

int DotsOf(pugi::xml_node event) {
    int dots = std::clamp(event.attribute("dots").as_int(0), 0, 8);
    for (pugi::xml_node child = event.first_child(); child; child = child.next_sibling())
        dots += Is(child, "dot") ? 1 : 0;
    return std::min(dots, 8);
}

// The written length with its dots, and a tuplet ratio (@num/@numbase) of its own.
double LengthOf(double quarters, pugi::xml_node event) {
    double added = quarters;
    for (int dot = DotsOf(event); dot > 0; --dot) quarters += (added /= 2);
    const double num = event.attribute("num").as_double(0), numbase = event.attribute("numbase").as_double(0);
    if (num > 0 && numbase > 0 && std::isfinite(num / numbase)) quarters *= numbase / num;
    return quarters;
}

// An accidental's alteration in semitones; false for none or one not known.
bool AlterOf(const char* accidental, int& alter) {
    struct Named {
        const char* name;
        int alter;
    };
    static constexpr Named kNamed[] = {{"s", 1},  {"f", -1}, {"ss", 2}, {"x", 2},   {"ff", -2}, {"n", 0},
                                       {"xs", 3}, {"sx", 3}, {"ts", 3}, {"tf", -3}, {"nf", -1}, {"ns", 1}};
    for (const Named& named : kNamed) {
        if (strcmp(accidental, named.name) != 0) continue;
        alter = named.alter;
        return true;
    }
    return false;
}

int StepOf(char pname) {
    static constexpr char kSteps[] = "cdefgab";
    const char* at = pname ? strchr(kSteps, pname | 0x20) : nullptr;
    return at ? static_cast<int>(at - kSteps) : -1;
}

// The id a reference points at: "#n12" or "other.mei#n12" name "n12".
std::string Referred(const char* reference) {
    const char* hash = strrchr(reference, '#');
    return hash ? hash + 1 : reference;
}

// A fermata's type from its <fermata> element: inverted when its form says so, or when it
// stands below without a form.
char GlyphOfElement(pugi::xml_node fermata) {
    const char* form = fermata.attribute("form").value();
    if (strcmp(form, "inv") == 0) return 'u';
    if (strcmp(form, "norm") == 0) return 'U';
    return strcmp(fermata.attribute("place").value(), "below") == 0 ? 'u' : 'U';
}

// The characters the music font draws for articulations besides fermatas; none of them is a
// fermata glyph.
uint8_t GlyphOfArticulation(const std::string& name) {
    struct Named {
        const char* name;
        uint8_t character;
    };
    static constexpr Named kNamed[] = {{"acc", '>'},       {"marc", '^'},  {"stacc", '.'}, {"ten", '-'},
                                       {"stacciss", '\''}, {"spicc", '!'}, {"breath", ','}};
    for (const Named& named : kNamed)
        if (name == named.name) return named.character;
    return '*';
}

}  // namespace

MeiReader::MeiReader(ImportContext& context) : _context(context), _options(context.Options()) {}

std::string MeiReader::Where() const { return "measure " + std::to_string(_measure); }

void MeiReader::ReadDefinitionChange(pugi::xml_node definition, int staff) {
    auto apply = [&](auto change) {
        if (staff >= 0) {
            change(_staves[static_cast<size_t>(staff)]);
            return;
        }
        for (MeiStaff& each : _staves) change(each);
    };
    pugi::xml_node meter = Child(definition, "meterSig");
    const pugi::xml_node meterSource = definition.attribute("meter.count") ? definition : meter;
    const int count =
        atoi(meterSource.attribute(meterSource == definition ? "meter.count" : "count").value());
    const int unit = atoi(meterSource.attribute(meterSource == definition ? "meter.unit" : "unit").value());
    if (count > 0 && count <= 1000) apply([&](MeiStaff& s) { s.meterCount = count; });
    if (unit > 0 && unit <= 1024) apply([&](MeiStaff& s) { s.meterUnit = unit; });
    const char* key = definition.attribute("key.sig").value();
    if (!key[0]) key = Child(definition, "keySig").attribute("sig").value();
    if (!key[0]) return;
    // Sharps come in the order F C G D A E B, flats the other way round.
    static constexpr int kSharps[] = {3, 0, 4, 1, 5, 2, 6};
    const int number = std::clamp(atoi(key), 0, 7);
    const char sign = key[strspn(key, "0123456789")];
    if (number == 0 && sign != 's' && sign != 'f' && strcmp(key, "0") != 0) return;
    apply([&](MeiStaff& s) {
        std::fill(std::begin(s.keyAlter), std::end(s.keyAlter), 0);
        for (int at = 0; at < number; ++at) {
            if (sign == 's') s.keyAlter[kSharps[at]] = 1;
            if (sign == 'f') s.keyAlter[kSharps[6 - at]] = -1;
        }
    });
}

// A group of staves is one part when it stands for one instrument: a brace (a grand staff, or
// staves a label names together), or staves a label names together and whose barlines run
// through them; otherwise each staff, or inner group, is a part of its own. Groups nest a few
// levels in a score; one nested deeper than any score goes is taken as one part.
void MeiReader::AddGroup(pugi::xml_node group, int depth) {
    std::vector<pugi::xml_node> definitions;
    bool ownLabels = false;
    ForEachInside(group, [&](pugi::xml_node node) {
        if (Is(node, "staffDef")) {
            definitions.push_back(node);
            ownLabels = ownLabels || !LabelOf(node).empty();
            return false;
        }
        return Is(node, "staffGrp");
    });
    const std::string label = LabelOf(group);
    const bool brace = strcmp(group.attribute("symbol").value(), "brace") == 0;
    const bool barThrough = strcmp(group.attribute("bar.thru").value(), "true") == 0;
    const bool onePart = !definitions.empty() && Is(group, "staffGrp") &&
                         ((brace && (!label.empty() || definitions.size() == 2)) ||
                          (barThrough && !label.empty() && !ownLabels) || depth >= kDeepestGroup);
    auto addStaff = [&](pugi::xml_node definition) {
        // Past the most staves a score may have, the score is refused: the rest are not kept.
        if (static_cast<long long>(_staves.size()) > _options.limits.maxStaves) return;
        const int index = static_cast<int>(_staves.size());
        MeiStaff& staff = _staves.emplace_back();
        staff.n = definition.attribute("n").value();
        staff.part = static_cast<int>(_parts.size()) - 1;
        if (!_staffByN.try_emplace(staff.n, index).second)
            _context.Warn("two staff definitions are numbered " + Quoted(staff.n) +
                          ": the music goes to the first");
        MeiPart& part = _parts.back();
        ++part.outline.staves;
        if (part.outline.name.empty()) part.outline.name = LabelOf(definition);
        pugi::xml_node instrument = Child(definition, "instrDef");
        if (part.outline.midiProgram == 0 && instrument.attribute("midi.instrnum")) {
            const int program = instrument.attribute("midi.instrnum").as_int(-1) + 1;
            if (program >= 1 && program <= 128) part.outline.midiProgram = program;
        }
        if (part.outline.instrument.empty()) {
            std::string name = instrument.attribute("midi.instrname").value();
            std::replace(name.begin(), name.end(), '_', ' ');
            part.outline.instrument = CleanName(name);
        }
    };
    if (onePart) {
        MeiPart& part = _parts.emplace_back();
        part.outline.name = label;
        part.outline.staves = 0;
        for (pugi::xml_node definition : definitions) addStaff(definition);
        return;
    }
    for (pugi::xml_node child = group.first_child(); child; child = child.next_sibling()) {
        if (Is(child, "staffGrp")) {
            AddGroup(child, depth + 1);
        } else if (Is(child, "staffDef")) {
            _parts.emplace_back().outline.staves = 0;
            addStaff(child);
        }
    }
}

bool MeiReader::ReadStaffDefinitions(pugi::xml_node scoreDef, std::string& error) {
    AddGroup(scoreDef, 0);
    if (_staves.empty()) {
        error = "the score defines no staves (no <staffDef> in its <scoreDef>)";
        return false;
    }
    for (size_t index = 0; index < _parts.size(); ++index) {
        _parts[index].firstStaff = static_cast<int16_t>(
            index == 0 ? 1 : _parts[index - 1].firstStaff + _parts[index - 1].outline.staves);
    }
    ReadDefinitionChange(scoreDef, -1);
    ForEachInside(scoreDef, [&](pugi::xml_node node) {
        if (Is(node, "staffDef")) {
            auto found = _staffByN.find(node.attribute("n").value());
            if (found != _staffByN.end()) ReadDefinitionChange(node, found->second);
            return false;
        }
        return true;
    });
    return true;
}

// Fermatas and ties written as control events that point at their notes by id.
void MeiReader::ReadControlEvents(pugi::xml_node score) {
    ForEachInside(score, [&](pugi::xml_node node) {
        if (Is(node, "fermata")) {
            if (node.attribute("startid"))
                _fermataAt.try_emplace(Referred(node.attribute("startid").value()), GlyphOfElement(node));
            return false;
        }
        if (Is(node, "tie")) {
            if (node.attribute("startid")) _tieStarts.insert(Referred(node.attribute("startid").value()));
            if (node.attribute("endid")) _tieEnds.insert(Referred(node.attribute("endid").value()));
            return false;
        }
        // Control events stand in measures; the notes and the header hold none.
        return !Is(node, "layer") && !Is(node, "scoreDef");
    });
}

bool MeiReader::Read(pugi::xml_node root, ScorePositions& positions, std::string& error) {
    pugi::xml_node score;
    int scores = 0;
    ForEachInside(root, [&](pugi::xml_node node) {
        if (Is(node, "meiHead")) return false;
        if (!Is(node, "score")) return true;
        if (!score) score = node;
        ++scores;
        return false;
    });
    if (!score) {
        error = "the MEI file holds no score (<score>)";
        return false;
    }
    if (scores > 1)
        _context.Warn("the file holds " + std::to_string(scores) + " scores: only the first is checked");
    pugi::xml_node scoreDef = Child(score, "scoreDef");
    if (!scoreDef) {
        error = "the score has no staff definitions (<scoreDef>)";
        return false;
    }
    if (!ReadStaffDefinitions(scoreDef, error)) return false;

    // The measures in document order, and the changes of the staves' definitions between them.
    std::vector<pugi::xml_node> events;
    size_t measures = 0;
    ForEachInside(score, [&](pugi::xml_node node) {
        if (Is(node, "measure") || (Is(node, "scoreDef") && node != scoreDef)) {
            events.push_back(node);
            measures += Is(node, "measure") ? 1 : 0;
            return false;
        }
        return !Is(node, "scoreDef");
    });
    error = ScoreSizeError(static_cast<long long>(_staves.size()), static_cast<long long>(measures),
                           _options.limits);
    if (!error.empty()) return false;
    ReadControlEvents(score);

    if (measures == 0) _context.Warn("the score has no measures");
    for (const MeiPart& part : _parts) {
        _context.AddPart(part.outline, part.firstStaff);
        _voices.emplace_back(part.outline.staves);
    }
    std::vector<std::string> numbers;
    std::vector<int64_t> offsets;
    for (pugi::xml_node event : events) {
        if (!Is(event, "measure")) continue;
        numbers.push_back(CleanName(event.attribute("n").value()));
        const ptrdiff_t name = event.offset_debug();  // the name follows the '<'
        offsets.push_back(name > 0 ? name - 1 : -1);
    }
    CountOnUnnumbered(numbers);
    _context.SetMeasures(numbers);
    int16_t index = 0;
    for (pugi::xml_node event : events) {
        if (Is(event, "measure")) {
            ReadMeasure(event, ++index);
            continue;
        }
        ReadDefinitionChange(event, -1);
        ForEachInside(event, [&](pugi::xml_node node) {
            if (!Is(node, "staffDef")) return true;
            auto found = _staffByN.find(node.attribute("n").value());
            if (found != _staffByN.end()) ReadDefinitionChange(node, found->second);
            return false;
        });
    }
    for (size_t part = 0; part < _parts.size(); ++part) {
        positions.AddPart(_parts[part].outline.staves, offsets);
        if (_options.model) _options.model->parts[part].lyrics = _parts[part].sung;
    }
    return true;
}

double MeiReader::MeasureQuarters(int staffIndex) const {
    const MeiStaff& staff = _staves[static_cast<size_t>(staffIndex)];
    return staff.meterCount * 4.0 / staff.meterUnit;
}

void MeiReader::ReadMeasure(pugi::xml_node measure, int16_t index) {
    _measure = index;
    _pending.clear();
    _reach.assign(_staves.size(), 0);
    _entriesInLayer.assign(_staves.size(), std::vector<int>(4, 0));
    _accidentals.clear();
    _barlineHolds.clear();
    for (VoiceLayers& voices : _voices) voices.NewMeasure();
    for (pugi::xml_node staff = measure.first_child(); staff; staff = staff.next_sibling()) {
        if (!Is(staff, "staff")) continue;
        auto found = _staffByN.find(staff.attribute("n").value());
        if (found == _staffByN.end()) {
            if (!_toldUnknownStaff)
                _context.Warn(Where() + ": the music of staff " + Quoted(staff.attribute("n").value()) +
                              ", which no staff definition names, is passed by");
            _toldUnknownStaff = true;
            continue;
        }
        int layers = 0;
        for (pugi::xml_node layer = staff.first_child(); layer; layer = layer.next_sibling()) {
            if (!Is(layer, "layer")) continue;
            ++layers;
            const std::string n = layer.attribute("n").value();
            _cursor = 0;
            ReadLayer(layer, found->second,
                      _staves[static_cast<size_t>(found->second)].n + "/" +
                          (n.empty() ? std::to_string(layers) : n));
            _reach[static_cast<size_t>(found->second)] =
                std::max(_reach[static_cast<size_t>(found->second)], _cursor);
        }
    }
    ReadTimedFermatas(measure);
    for (const BarlineHold& hold : _barlineHolds) {
        const double reach = _reach[static_cast<size_t>(hold.staff - 1)];
        const BarlineAt at = hold.quarters >= reach && reach > 0 ? BarlineAt::End
                             : hold.quarters <= 0                ? BarlineAt::Start
                                                                 : BarlineAt::Middle;
        _context.AddBarlineFermata(_measure, hold.staff, hold.staff, at, Units(hold.quarters), hold.glyph);
    }
    if (ScoreModel* model = _options.model) {
        for (const MeiPart& part : _parts) {
            double reach = 0;
            for (int staff = part.firstStaff; staff < part.firstStaff + part.outline.staves; ++staff)
                reach = std::max(reach, _reach[static_cast<size_t>(staff - 1)]);
            model->reaches.push_back({_measure, part.firstStaff,
                                      static_cast<int16_t>(part.firstStaff + part.outline.staves - 1),
                                      Units(reach)});
        }
    }
    _context.AddEntries(_measure, _pending);
}

// The events of a layer in order; beams, tuplets, grace groups, tremolos and editorial markup
// hold them. Of readings and choices, the one an edition prints is read: the lemma, the
// correction, the regularisation.
void MeiReader::ReadLayer(pugi::xml_node layer, int staffIndex, const std::string& voice) {
    struct Frame {
        pugi::xml_node next;
        double ratio;
        bool grace;
    };
    std::vector<Frame> frames = {{layer.first_child(), 1.0, false}};
    while (!frames.empty()) {
        if (!frames.back().next) {
            frames.pop_back();
            continue;
        }
        const pugi::xml_node node = frames.back().next;
        frames.back().next = node.next_sibling();
        const double ratio = frames.back().ratio;
        const bool grace = frames.back().grace;
        if (node.type() != pugi::node_element) continue;
        const char* name = LocalName(node);
        if (!strcmp(name, "note") || !strcmp(name, "chord") || !strcmp(name, "rest") ||
            !strcmp(name, "mRest")) {
            _cursor = std::min(kLongestMeasure, _cursor + ReadEvent(node, staffIndex, voice, ratio, grace));
        } else if (!strcmp(name, "space") || !strcmp(name, "mSpace")) {
            const double quarters = !strcmp(name, "mSpace")
                                        ? MeasureQuarters(staffIndex)
                                        : LengthOf(QuartersOf(node.attribute("dur").value()), node);
            if (quarters > 0 && !grace) _cursor = std::min(kLongestMeasure, _cursor + quarters * ratio);
        } else if (!strcmp(name, "barLine")) {
            const std::string id = node.attribute("xml:id").value();
            const auto held = _fermataAt.find(id);
            const char* own = node.attribute("fermata").value();
            if (own[0] || (!id.empty() && held != _fermataAt.end()))
                _barlineHolds.push_back({static_cast<int16_t>(staffIndex + 1), _cursor,
                                         own[0] ? (strcmp(own, "below") == 0 ? 'u' : 'U') : held->second});
        } else if (!strcmp(name, "tuplet")) {
            const double num = node.attribute("num").as_double(0),
                         numbase = node.attribute("numbase").as_double(0);
            const double own = num > 0 && numbase > 0 && std::isfinite(numbase / num) ? numbase / num : 1.0;
            frames.push_back({node.first_child(), ratio * own, grace});
        } else if (!strcmp(name, "graceGrp")) {
            frames.push_back({node.first_child(), ratio, true});
        } else if (!strcmp(name, "app") || !strcmp(name, "choice")) {
            static constexpr const char* kPreferred[] = {"lem", "corr", "reg", "expan"};
            pugi::xml_node chosen;
            for (const char* preferred : kPreferred)
                if (!chosen) chosen = Child(node, preferred);
            for (pugi::xml_node child = node.first_child(); child && !chosen; child = child.next_sibling())
                if (child.type() == pugi::node_element) chosen = child;
            if (chosen) frames.push_back({chosen.first_child(), ratio, grace});
        } else if (strcmp(name, "del") != 0 && strcmp(name, "syl") != 0 && strcmp(name, "verse") != 0) {
            // Beams, tremolos, ligatures and editorial markup around the music.
            frames.push_back({node.first_child(), ratio, grace});
        }
    }
}

double MeiReader::ReadEvent(pugi::xml_node event, int staffIndex, const std::string& voice, double ratio,
                            bool grace) {
    const char* name = LocalName(event);
    const bool chord = !strcmp(name, "chord"), rest = !strcmp(name, "rest") || !strcmp(name, "mRest");
    double quarters = 0;
    if (!strcmp(name, "mRest")) {
        quarters = MeasureQuarters(staffIndex);
    } else {
        const char* duration = event.attribute("dur").value();
        if (!duration[0] && chord) duration = Child(event, "note").attribute("dur").value();
        quarters = std::max(0.0, LengthOf(QuartersOf(duration), event) * ratio);
        grace = grace || event.attribute("grace");
        if (QuartersOf(duration) < 0 && !grace && !_toldNoDuration) {
            _context.Warn(Where() + ": a " + name + " without a duration (@dur) is read as taking no time");
            _toldNoDuration = true;
        }
    }
    grace = grace || event.attribute("grace");
    if (grace) quarters = 0;
    quarters = std::min(quarters, kLongestMeasure);
    // A note may be drawn on another staff of its part.
    const MeiStaff& own = _staves[static_cast<size_t>(staffIndex)];
    const MeiPart& part = _parts[static_cast<size_t>(own.part)];
    int drawn = staffIndex;
    if (event.attribute("staff")) {
        auto found = _staffByN.find(event.attribute("staff").value());
        if (found != _staffByN.end() && _staves[static_cast<size_t>(found->second)].part == own.part)
            drawn = found->second;
    }
    VoiceLayers& voices = _voices[static_cast<size_t>(own.part)];
    bool crowded = false;
    const int16_t layer = voices.LayerOf(drawn + 1 - part.firstStaff, voice, crowded);
    if (crowded)
        _context.Warn(Where() + ": staff " + std::to_string(drawn + 1) +
                      " has more than four voices, voice " + Quoted(voice) +
                      " shares layer 4 with an earlier one");
    int& count = _entriesInLayer[static_cast<size_t>(drawn)][static_cast<size_t>(layer)];
    if (count++ == _options.limits.maxEntriesPerLayer)
        _context.Warn(Where() + ": more than " + std::to_string(count - 1) + " notes in one layer of staff " +
                      std::to_string(drawn + 1) + ", the rest left out");
    if (count > _options.limits.maxEntriesPerLayer) return quarters;

    PendingEntry& entry = _pending.emplace_back();
    entry.staff = static_cast<int16_t>(drawn + 1);
    entry.layer = layer;
    entry.position = Units(_cursor);
    entry.duration =
        static_cast<int16_t>(std::min<long>(INT16_MAX, std::lround(quarters * kModelUnitsPerQuarter)));
    entry.noteCount = 0;
    ModelEntry& model = entry.model;
    model.measure = _measure;
    model.staff = entry.staff;
    model.layer = layer;
    model.voice = voices.VoiceId(voice);
    model.start = entry.position;
    model.end = Units(std::min(kLongestMeasure, _cursor + quarters));
    model.grace = grace;
    model.rest = rest;
    model.invisible = strcmp(event.attribute("visible").value(), "false") == 0;
    model.cue = strcmp(event.attribute("cue").value(), "true") == 0;
    model.textAt = static_cast<size_t>(std::max<ptrdiff_t>(0, event.offset_debug() - 1));
    auto hold = [&](pugi::xml_node holder) {
        const char* written = holder.attribute("fermata").value();
        char glyph = written[0] ? (strcmp(written, "below") == 0 ? 'u' : 'U') : 0;
        const auto referred = _fermataAt.find(holder.attribute("xml:id").value());
        if (!glyph && holder.attribute("xml:id") && referred != _fermataAt.end()) glyph = referred->second;
        if (!glyph) return;
        model.fermatas += glyph;
        _context.AddMark(entry, static_cast<uint8_t>(glyph));
    };
    hold(event);
    if (!strcmp(name, "note")) AddNote(entry, event, staffIndex, false);
    if (chord) {
        const bool chordTied = event.attribute("tie") ||
                               _tieStarts.count(event.attribute("xml:id").value()) ||
                               _tieEnds.count(event.attribute("xml:id").value());
        for (pugi::xml_node note = event.first_child(); note; note = note.next_sibling()) {
            if (!Is(note, "note")) continue;
            AddNote(entry, note, staffIndex, chordTied);
            hold(note);
        }
    }
    for (pugi::xml_node artic : event.children()) {
        if (!Is(artic, "artic")) continue;
        _context.AddMark(entry, GlyphOfArticulation(artic.attribute("artic").value()));
    }
    if (event.attribute("artic")) {
        const std::string written = event.attribute("artic").value();
        for (size_t start = 0; start < written.size();) {
            const size_t space = std::min(written.find(' ', start), written.size());
            if (space > start)
                _context.AddMark(entry, GlyphOfArticulation(written.substr(start, space - start)));
            start = space + 1;
        }
    }
    return quarters;
}

// A note's pitch into its entry: the sounding accidental when the music gives it, else the
// written one, else one written earlier in the measure on the same step and octave, else the
// key's. Its ties, and whether it is sung.
void MeiReader::AddNote(PendingEntry& entry, pugi::xml_node note, int staffIndex, bool chordTied) {
    const int step = StepOf(note.attribute("pname").value()[0]);
    const int octave = std::clamp(note.attribute("oct").as_int(4), -10, 20);
    uint16_t bit = 0;
    if (step >= 0) {
        const std::pair<int, int> place{staffIndex, octave * 7 + step};
        pugi::xml_node accid = Child(note, "accid");
        int alter = 0, written = 0;
        const bool writtenHere = AlterOf(note.attribute("accid").value(), written) ||
                                 AlterOf(accid.attribute("accid").value(), written);
        if (writtenHere) _accidentals[place] = written;
        const bool sounding = AlterOf(note.attribute("accid.ges").value(), alter) ||
                              AlterOf(accid.attribute("accid.ges").value(), alter);
        if (!sounding) {
            const auto carried = _accidentals.find(place);
            alter = carried != _accidentals.end() ? carried->second
                                                  : _staves[static_cast<size_t>(staffIndex)].keyAlter[step];
        }
        bit = static_cast<uint16_t>(1u << PitchClassOf("CDEFGAB"[step], alter));
        if (entry.noteCount == EXENTRY_MAX_NOTES)
            _context.Warn(Where() + ": a chord of more than " + std::to_string(EXENTRY_MAX_NOTES) +
                          " notes keeps its first " + std::to_string(EXENTRY_MAX_NOTES));
        if (entry.noteCount < EXENTRY_MAX_NOTES)
            entry.displacements[entry.noteCount] = static_cast<int16_t>((octave - 4) * 7 + step);
        ++entry.noteCount;
    }
    ModelEntry& model = entry.model;
    model.pitchClasses |= bit;
    const std::string tie = note.attribute("tie").value();
    const std::string id = note.attribute("xml:id").value();
    const std::string chordTie = chordTied ? note.parent().attribute("tie").value() : "";
    auto marked = [&](char kind) {
        return tie.find(kind) != std::string::npos || chordTie.find(kind) != std::string::npos;
    };
    const std::string chordId = chordTied ? note.parent().attribute("xml:id").value() : "";
    if (marked('i') || marked('m') || (!id.empty() && _tieStarts.count(id)) ||
        (!chordId.empty() && _tieStarts.count(chordId)))
        model.tiedForward |= bit;
    if (marked('t') || marked('m') || (!id.empty() && _tieEnds.count(id)) ||
        (!chordId.empty() && _tieEnds.count(chordId)))
        model.tiedBack |= bit;
    if (Has(note, "verse") || Has(note, "syl"))
        _parts[static_cast<size_t>(_staves[static_cast<size_t>(staffIndex)].part)].sung = true;
}

// Fermatas placed by time stamp (@tstamp and @staff): on the note or rest of the staff starting
// there, else on the barline when the time stamp is the measure's end, else on the note
// sounding through it.
void MeiReader::ReadTimedFermatas(pugi::xml_node measure) {
    for (pugi::xml_node fermata = measure.first_child(); fermata; fermata = fermata.next_sibling()) {
        if (!Is(fermata, "fermata") || fermata.attribute("startid") || !fermata.attribute("tstamp")) continue;
        const double tstamp = fermata.attribute("tstamp").as_double(-1);
        const std::string staves = fermata.attribute("staff").value();
        if (!std::isfinite(tstamp) || tstamp < 0 || staves.empty()) {
            _context.Warn(Where() + ": a fermata without a time stamp and a staff is passed by");
            continue;
        }
        const char glyph = GlyphOfElement(fermata);
        for (size_t start = 0; start < staves.size();) {
            const size_t space = std::min(staves.find(' ', start), staves.size());
            auto found = _staffByN.find(staves.substr(start, space - start));
            start = space + 1;
            if (found == _staffByN.end()) continue;
            const int staff = found->second;
            const double quarters =
                std::min(kLongestMeasure,
                         std::max(0.0, tstamp - 1) * 4.0 / _staves[static_cast<size_t>(staff)].meterUnit);
            const int32_t at = Units(quarters);
            PendingEntry* starting = nullptr;
            PendingEntry* through = nullptr;
            for (PendingEntry& entry : _pending) {
                if (entry.staff != staff + 1 || entry.model.grace) continue;
                if (entry.position == at && (!starting || entry.layer < starting->layer)) starting = &entry;
                if (entry.position < at && entry.model.end > at && (!through || entry.layer < through->layer))
                    through = &entry;
            }
            const double reach = _reach[static_cast<size_t>(staff)];
            PendingEntry* holding = starting ? starting : quarters >= reach && reach > 0 ? nullptr : through;
            if (!holding) {
                _barlineHolds.push_back({static_cast<int16_t>(staff + 1), quarters, glyph});
                continue;
            }
            holding->model.fermatas += glyph;
            _context.AddMark(*holding, static_cast<uint8_t>(glyph));
        }
    }
}

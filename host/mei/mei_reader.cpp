/*
 * Reads an MEI score into the import context. Read picks the first <score> outside <meiHead>,
 * builds parts and staves from its <scoreDef> through AddGroup, and collects fermatas and ties
 * that point at notes by id before it reads any measure. It then walks the measures and any later
 * <scoreDef> in document order. Each measure resets the per-measure state (_pending, _reach,
 * _accidentals, _barlineHolds) and reads every layer with ReadLayer. ReadEvent, AddNote and Hold
 * turn each event into a PendingEntry, and time-stamped and barline fermatas are placed before the
 * measure's entries go to the context. Meter and key are kept on each MeiStaff, so a definition
 * change must be read before the measures it governs.
 */
#include "host/mei/mei_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/mei/mei_markup.h"
#include "host/model/measure_numbers.h"

namespace {

// Every cursor advance and every entry end is clamped to this with std::min, so a run of long
// durations cannot push a position past it.
constexpr double kLongestMeasure = 1 << 20;  // quarter notes; keeps positions within 32 bits
// AddGroup's nesting depth from which a group counts as one part whatever its markup; this also
// ends the recursion there.
constexpr int kDeepestGroup = 16;

// Rounds to the nearest model unit with lround. The narrowing to 32 bits holds because callers
// pass at most kLongestMeasure quarters.
int32_t Units(double quarters) { return static_cast<int32_t>(std::lround(quarters * kModelUnitsPerQuarter)); }

// The written length with its dots, and a tuplet ratio (@num/@numbase) of its own.
double LengthOf(double quarters, const EventMarkup& markup) {
    // Each dot adds half of what the previous dot added, e.g. a quarter (1.0) with two dots: +0.5,
    // then +0.25, giving 1.75. @dots is clamped to 0..8 and added to the <dot> children, and the
    // sum is capped at 8.
    double added = quarters;
    for (int dot = std::min(std::clamp(atoi(markup.dots), 0, 8) + markup.dotElements, 8); dot > 0; --dot)
        quarters += (added /= 2);
    const double num = atof(markup.num), numbase = atof(markup.numbase);
    // E.g. num 3, numbase 2 scales an eighth (0.5) to 1/3. A zero, negative or unreadable value
    // (atof gives 0) leaves the length as it is.
    if (num > 0 && numbase > 0 && std::isfinite(numbase / num)) quarters *= numbase / num;
    return quarters;
}

// True when a tie attribute (i initial, m medial, t terminal) has one of the kinds.
bool TiedAs(const char* tie, const char* kinds) { return strpbrk(tie, kinds) != nullptr; }

}  // namespace

MeiReader::MeiReader(ImportContext& context) : _context(context), _options(context.Options()) {}

// _measure is the 1-based index of the measure in document order, set by ReadMeasure, not the
// measure's @n.
std::string MeiReader::Where() const { return "measure " + std::to_string(_measure); }

// A negative staff applies the change to every staff (a <scoreDef>); otherwise to that staff
// index. Values out of range leave the staff's earlier meter or key in place.
void MeiReader::ReadDefinitionChange(pugi::xml_node definition, int staff) {
    auto apply = [&](auto change) {
        if (staff >= 0) {
            change(_staves[static_cast<size_t>(staff)]);
            return;
        }
        for (MeiStaff& each : _staves) change(each);
    };
    pugi::xml_node meter = Child(definition, "meterSig");
    // The source is chosen on @meter.count alone: when it is present, @meter.unit is also read
    // from the definition; when it is absent, both come from <meterSig>.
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
    // The sign is the first character after the leading digits, e.g. 's' in "2s". A count above 7
    // is clamped to 7.
    const char sign = key[strspn(key, "0123456789")];
    // "0", "0s" or "0f" reset the key to no alterations; any other text without s or f leaves the
    // key unchanged.
    if (number == 0 && sign != 's' && sign != 'f' && strcmp(key, "0") != 0) return;
    apply([&](MeiStaff& s) {
        // Clears all alterations first, so a new key replaces the old one rather than adding to
        // it.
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
    // Collects every <staffDef> of the group, including those inside nested <staffGrp>, without
    // entering a <staffDef> or any other element.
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
    // E.g. a brace over two unlabelled staves (a grand staff) is one part; a brace over three
    // unlabelled staves is not. The top call passes the <scoreDef>, which is not a <staffGrp>, so
    // it is never one part.
    const bool onePart = !definitions.empty() && Is(group, "staffGrp") &&
                         ((brace && (!label.empty() || definitions.size() == 2)) ||
                          (barThrough && !label.empty() && !ownLabels) || depth >= kDeepestGroup);
    // Adds the staff to the last part in _parts, so a part must be added before each call.
    auto addStaff = [&](pugi::xml_node definition) {
        // Past the most staves a score may have, the score is refused: the rest are not kept.
        if (static_cast<long long>(_staves.size()) > _options.limits.maxStaves) return;
        const int index = static_cast<int>(_staves.size());
        MeiStaff& staff = _staves.emplace_back();
        staff.n = definition.attribute("n").value();
        staff.part = static_cast<int>(_parts.size()) - 1;
        // A later duplicate still gets its MeiStaff and counts in its part's staves, but <staff n>
        // in measures always resolves to the first staff with that number.
        if (!_staffByN.try_emplace(staff.n, index).second)
            _context.Warn("two staff definitions are numbered " + Quoted(staff.n) +
                          ": the music goes to the first");
        MeiPart& part = _parts.back();
        ++part.outline.staves;
        // A label on the group wins; otherwise the first staff with a label names the part.
        if (part.outline.name.empty()) part.outline.name = LabelOf(definition);
        pugi::xml_node instrument = Child(definition, "instrDef");
        // Only the first staff with a usable program sets it. The attribute is taken as counting
        // from 0: 0 becomes program 1, 127 becomes 128. An unreadable value gives -1 + 1 = 0,
        // which is refused.
        if (part.outline.midiProgram == 0 && instrument.attribute("midi.instrnum")) {
            const int program = instrument.attribute("midi.instrnum").as_int(-1) + 1;
            if (program >= 1 && program <= 128) part.outline.midiProgram = program;
        }
        // Underscores become spaces before cleaning, e.g. "a_b" gives "a b". An empty result
        // leaves the field for a later staff of the part to fill.
        if (part.outline.instrument.empty()) {
            std::string name = instrument.attribute("midi.instrname").value();
            std::replace(name.begin(), name.end(), '_', ' ');
            part.outline.instrument = CleanName(name);
        }
    };
    if (onePart) {
        MeiPart& part = _parts.emplace_back();
        part.outline.name = label;
        // Counted up again by addStaff, one per kept staff.
        part.outline.staves = 0;
        for (pugi::xml_node definition : definitions) addStaff(definition);
        return;
    }
    // Not one part: only direct children are taken, and this group's own label is not used. Each
    // <staffDef> becomes a part of its own, and each inner group is decided again one level
    // deeper.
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
    // Staves are numbered from 1 across parts in order, e.g. parts of 2, 1 and 3 staves start at
    // staves 1, 3 and 4.
    for (size_t index = 0; index < _parts.size(); ++index) {
        _parts[index].firstStaff = static_cast<int16_t>(
            index == 0 ? 1 : _parts[index - 1].firstStaff + _parts[index - 1].outline.staves);
    }
    // The score-wide meter and key go to every staff first, so that any <staffDef> of its own then
    // overrides them.
    ReadDefinitionChange(scoreDef, -1);
    // Enters everything except a <staffDef>, so definitions inside nested groups are found. Staves
    // dropped past the limit are not in _staffByN and are passed by.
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
    // Runs over the whole score before any measure is read, so an id resolves whether its control
    // event stands before or after the note. For a fermata, the first one pointing at an id wins;
    // fermatas without @startid are left to ReadTimedFermatas.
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
    // Later scores are only counted for the warning; the header is not searched.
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
    // Enters sections and other containers but neither measures nor any <scoreDef>, so the first
    // <scoreDef> and its contents are skipped, having already been read.
    ForEachInside(score, [&](pugi::xml_node node) {
        if (Is(node, "measure") || (Is(node, "scoreDef") && node != scoreDef)) {
            events.push_back(node);
            measures += Is(node, "measure") ? 1 : 0;
            return false;
        }
        return !Is(node, "scoreDef");
    });
    // The size check runs before any part or entry reaches the context, so a refused score adds
    // nothing there.
    error = ScoreSizeError(static_cast<long long>(_staves.size()), static_cast<long long>(measures),
                           _options.limits);
    if (!error.empty()) return false;
    ReadControlEvents(score);

    if (measures == 0) _context.Warn("the score has no measures");
    for (const MeiPart& part : _parts) {
        _context.AddPart(part.outline, part.firstStaff);
        // One VoiceLayers per part, given its number of staves.
        _voices.emplace_back(part.outline.staves);
    }
    std::vector<std::string> numbers;
    std::vector<int64_t> offsets;
    for (pugi::xml_node event : events) {
        if (!Is(event, "measure")) continue;
        numbers.push_back(CleanName(event.attribute("n").value()));
        const ptrdiff_t name = event.offset_debug();  // the name follows the '<'
        // -1 when pugixml cannot give the offset; otherwise it points at the '<'.
        offsets.push_back(name > 0 ? name - 1 : -1);
    }
    // All measure numbers are given to the context before any measure is read.
    CountOnUnnumbered(numbers);
    _context.SetMeasures(numbers);
    int16_t index = 0;
    for (pugi::xml_node event : events) {
        if (Is(event, "measure")) {
            ReadMeasure(event, ++index);
            continue;
        }
        // A change between measures is read in the same order as at the start: score-wide first,
        // then each staff's own.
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
        // A part's lyrics flag comes from AddNote, which sets sung when any of its notes has a
        // <verse> or <syl>.
        if (_options.model) _options.model->parts[part].lyrics = _parts[part].sung;
    }
    return true;
}

double MeiReader::MeasureQuarters(int staffIndex) const {
    const MeiStaff& staff = _staves[static_cast<size_t>(staffIndex)];
    // E.g. 3/8 gives 3 * 4 / 8 = 1.5 quarters, and 4/4 gives 4.
    return staff.meterCount * 4.0 / staff.meterUnit;
}

void MeiReader::ReadMeasure(pugi::xml_node measure, int16_t index) {
    _measure = index;
    _pending.clear();
    _reach.assign(_staves.size(), 0);
    _entriesInLayer.resize(_staves.size());
    for (auto& layers : _entriesInLayer) layers.fill(0);
    // Written accidentals carry only to the end of the measure.
    _accidentals.clear();
    _barlineHolds.clear();
    for (VoiceLayers& voices : _voices) voices.NewMeasure();
    for (pugi::xml_node staff = measure.first_child(); staff; staff = staff.next_sibling()) {
        if (!Is(staff, "staff")) continue;
        auto found = _staffByN.find(staff.attribute("n").value());
        if (found == _staffByN.end()) {
            // Warned once per reader; the music of any later unknown staff is passed by silently.
            if (!_toldUnknownStaff)
                _context.Warn(Where() + ": the music of staff " + Quoted(staff.attribute("n").value()) +
                              ", which no staff definition names, is passed by");
            _toldUnknownStaff = true;
            continue;
        }
        int layers = 0;
        const int staffIndex = found->second;
        for (pugi::xml_node layer = staff.first_child(); layer; layer = layer.next_sibling()) {
            if (!Is(layer, "layer")) continue;
            ++layers;
            // A voice is the layer's number on its staff; it takes its layer of the staff once.
            const char* n = layer.attribute("n").value();
            LayerRead read;
            read.staffIndex = staffIndex;
            // E.g. staff "2" with an unnumbered second layer gives voice "2/2". The same text on
            // later measures maps to the same voice and layer.
            read.voice = _staves[static_cast<size_t>(staffIndex)].n + "/" +
                         (n[0] ? std::string(n) : std::to_string(layers));
            read.layer = LayerOf(staffIndex, read.voice);
            read.voiceId =
                _voices[static_cast<size_t>(_staves[static_cast<size_t>(staffIndex)].part)].VoiceId(
                    read.voice);
            // Each layer starts at the measure's start; _reach keeps the furthest point any layer
            // of the staff got to.
            _cursor = 0;
            ReadLayer(layer, read);
            _reach[static_cast<size_t>(staffIndex)] =
                std::max(_reach[static_cast<size_t>(staffIndex)], _cursor);
        }
    }
    // Runs after every layer, because it looks among the measure's entries and needs the staves'
    // final reach.
    ReadTimedFermatas(measure);
    for (const BarlineHold& hold : _barlineHolds) {
        const double reach = _reach[static_cast<size_t>(hold.staff - 1)];
        // hold.staff counts from 1, hence the -1. E.g. with a reach of 4: a hold at 4 or later is
        // End, at 0 is Start, at 2 is Middle. A staff with no music (reach 0) puts a hold at 0 at
        // Start and anything later in the Middle.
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
    // Goes last, since fermatas placed by time stamp change entries already in _pending.
    _context.AddEntries(_measure, _pending);
}

int16_t MeiReader::LayerOf(int staffIndex, const std::string& voice) {
    const MeiStaff& staff = _staves[static_cast<size_t>(staffIndex)];
    const MeiPart& part = _parts[static_cast<size_t>(staff.part)];
    bool crowded = false;
    const int16_t layer =
        _voices[static_cast<size_t>(staff.part)].LayerOf(staffIndex + 1 - part.firstStaff, voice, crowded);
    if (crowded)
        _context.Warn(Where() + ": staff " + std::to_string(staffIndex + 1) +
                      " has more than four voices, voice " + Quoted(voice) +
                      " shares layer 4 with an earlier one");
    return layer;
}

// The events of a layer in order; beams, tuplets, grace groups, tremolos and editorial markup
// hold them. Of readings and choices, the one an edition prints is read: the lemma, the
// correction, the regularisation.
void MeiReader::ReadLayer(pugi::xml_node layer, const LayerRead& read) {
    // An explicit stack: each frame holds the next sibling to read, the product of the enclosing
    // tuplet ratios and whether it is inside a grace group. _frames is a member, so its storage is
    // reused for every layer.
    std::vector<Frame>& frames = _frames;
    frames.assign(1, {layer.first_child(), 1.0, false});
    while (!frames.empty()) {
        if (!frames.back().next) {
            frames.pop_back();
            continue;
        }
        const pugi::xml_node node = frames.back().next;
        // Advanced before the element is handled, so a frame pushed for a container's children
        // returns to that container's next sibling once popped.
        frames.back().next = node.next_sibling();
        const double ratio = frames.back().ratio;
        const bool grace = frames.back().grace;
        if (node.type() != pugi::node_element) continue;
        switch (const LayerElement kind = KindOf(node)) {
            case LayerElement::Note:
            case LayerElement::Chord:
            case LayerElement::Rest:
            case LayerElement::MeasureRest:
                _cursor = std::min(kLongestMeasure, _cursor + ReadEvent(node, kind, read, ratio, grace));
                break;
            case LayerElement::Space:
            case LayerElement::MeasureSpace: {
                // Spaces move the cursor but make no entry; inside a grace group they take no
                // time.
                const double quarters =
                    kind == LayerElement::MeasureSpace
                        ? MeasureQuarters(read.staffIndex)
                        : LengthOf(QuartersOf(node.attribute("dur").value()), MarkupOf(node));
                if (quarters > 0 && !grace) _cursor = std::min(kLongestMeasure, _cursor + quarters * ratio);
                break;
            }
            case LayerElement::Barline: {
                const char* own = node.attribute("fermata").value();
                // The barline's own @fermata wins over a <fermata> pointing at its xml:id. The
                // hold is stored and placed once the staff's reach is known.
                char glyph = own[0] ? GlyphOfPlace(own) : 0;
                if (!glyph && !_fermataAt.empty()) {
                    const auto held = _fermataAt.find(node.attribute("xml:id").value());
                    if (held != _fermataAt.end()) glyph = held->second;
                }
                if (glyph)
                    _barlineHolds.push_back({static_cast<int16_t>(read.staffIndex + 1), _cursor, glyph});
                break;
            }
            case LayerElement::Tuplet: {
                // A missing or unreadable count gives 0 and so a ratio of 1. Nested tuplets
                // multiply, e.g. a triplet within a triplet gives 2/3 * 2/3 = 4/9.
                const double num = node.attribute("num").as_double(0),
                             numbase = node.attribute("numbase").as_double(0);
                const double own =
                    num > 0 && numbase > 0 && std::isfinite(numbase / num) ? numbase / num : 1.0;
                frames.push_back({node.first_child(), ratio * own, grace});
                break;
            }
            case LayerElement::GraceGroup:
                frames.push_back({node.first_child(), ratio, true});
                break;
            case LayerElement::Choice: {
                // The first of these present wins, in this order, so <choice> holding <sic> and
                // <corr> reads <corr>. Without any of them, the first child element is read.
                static constexpr const char* kPreferred[] = {"lem", "corr", "reg", "expan"};
                pugi::xml_node chosen;
                for (const char* preferred : kPreferred)
                    if (!chosen) chosen = Child(node, preferred);
                for (pugi::xml_node child = node.first_child(); child && !chosen;
                     child = child.next_sibling())
                    if (child.type() == pugi::node_element) chosen = child;
                if (chosen) frames.push_back({chosen.first_child(), ratio, grace});
                break;
            }
            case LayerElement::Passed:
                // Passed elements make no entry and take no time.
                break;
            case LayerElement::Holder:
                // Beams, tremolos, ligatures and editorial markup around the music.
                frames.push_back({node.first_child(), ratio, grace});
                break;
        }
    }
}

double MeiReader::ReadEvent(pugi::xml_node event, LayerElement kind, const LayerRead& read, double ratio,
                            bool grace) {
    const EventMarkup markup = MarkupOf(event);
    double quarters = 0;
    // A grace of the event itself, or of its group, makes it take no time; markup.grace is
    // non-null whenever @grace is written.
    grace = grace || markup.grace;
    if (kind == LayerElement::MeasureRest) {
        quarters = MeasureQuarters(read.staffIndex);
    } else {
        const char* duration = markup.dur;
        if (!duration[0] && kind == LayerElement::Chord)
            duration = Child(event, "note").attribute("dur").value();
        const double written = QuartersOf(duration);
        // The event's own dots and tuplet ratio apply first, then the enclosing tuplets. A missing
        // duration is negative and ends at 0.
        quarters = std::max(0.0, LengthOf(written, markup) * ratio);
        if (written < 0 && !grace && !_toldNoDuration) {
            _context.Warn(Where() + ": a " + LocalName(event) +
                          " without a duration (@dur) is read as taking no time");
            _toldNoDuration = true;
        }
    }
    if (grace) quarters = 0;
    quarters = std::min(quarters, kLongestMeasure);
    // A note may be drawn on another staff of its part.
    int drawn = read.staffIndex;
    int16_t layer = read.layer;
    if (markup.staff) {
        auto found = _staffByN.find(markup.staff);
        if (found != _staffByN.end() && found->second != drawn &&
            _staves[static_cast<size_t>(found->second)].part == _staves[static_cast<size_t>(drawn)].part) {
            drawn = found->second;
            layer = LayerOf(drawn, read.voice);
        }
    }
    int& count = _entriesInLayer[static_cast<size_t>(drawn)][static_cast<size_t>(layer)];
    // The count is per staff and layer. E.g. with a limit of 1000, the 1001st event warns once and
    // it and every later one are left out; their time still moves the cursor, since the length is
    // returned.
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
    model.voice = read.voiceId;
    model.start = entry.position;
    model.end = Units(std::min(kLongestMeasure, _cursor + quarters));
    model.grace = grace;
    model.rest = kind == LayerElement::Rest || kind == LayerElement::MeasureRest;
    model.invisible = strcmp(markup.visible, "false") == 0;
    model.cue = strcmp(markup.cue, "true") == 0;
    // The offset of the '<' in the source text; 0 when pugixml cannot give one (-1 - 1 is raised
    // to 0).
    model.textAt = static_cast<size_t>(std::max<ptrdiff_t>(0, event.offset_debug() - 1));
    // A chord's own fermata is read first, then each note's in turn; the first found sets
    // model.fermata, and each adds a mark.
    Hold(entry, markup);
    if (kind == LayerElement::Note) AddNote(entry, markup, read.staffIndex, nullptr);
    if (kind == LayerElement::Chord) {
        for (pugi::xml_node note = event.first_child(); note; note = note.next_sibling()) {
            if (!Is(note, "note")) continue;
            const EventMarkup noteMarkup = MarkupOf(note);
            // Each note gets the chord's markup as well, so the chord's ties and id apply to all
            // its notes.
            AddNote(entry, noteMarkup, read.staffIndex, &markup);
            Hold(entry, noteMarkup);
        }
    }
    if (markup.articElements)
        for (pugi::xml_node artic = event.first_child(); artic; artic = artic.next_sibling())
            if (Is(artic, "artic"))
                _context.AddMark(entry, GlyphOfArticulation(artic.attribute("artic").value()));
    // @artic is split on spaces, e.g. "acc stacc" gives two marks; a doubled space gives an empty
    // token, which is skipped.
    for (std::string_view written = markup.artic; !written.empty();) {
        const size_t space = std::min(written.find(' '), written.size());
        if (space > 0) _context.AddMark(entry, GlyphOfArticulation(written.substr(0, space)));
        written.remove_prefix(std::min(space + 1, written.size()));
    }
    return quarters;
}

// A fermata written on the event, or pointed at it by a control event.
void MeiReader::Hold(PendingEntry& entry, const EventMarkup& markup) {
    // The event's @fermata wins over a <fermata> pointing at its id.
    char glyph = markup.fermata[0] ? GlyphOfPlace(markup.fermata) : 0;
    if (!glyph && markup.id[0] && !_fermataAt.empty()) {
        const auto referred = _fermataAt.find(markup.id);
        if (referred != _fermataAt.end()) glyph = referred->second;
    }
    if (!glyph) return;
    if (entry.model.fermata == 0) entry.model.fermata = glyph;
    _context.AddMark(entry, static_cast<uint8_t>(glyph));
}

// A note's pitch into its entry: the sounding accidental when the music gives it, else the
// written one, else one written earlier in the measure on the same step and octave, else the
// key's. Its ties (its own, its chord's, and those of <tie> elements), and whether it is sung.
void MeiReader::AddNote(PendingEntry& entry, const EventMarkup& note, int staffIndex,
                        const EventMarkup* chord) {
    const int step = StepOf(note.pname[0]);
    // Without @oct the octave is 4; a written one is clamped to -10..20.
    const int octave = note.oct[0] ? std::clamp(atoi(note.oct), -10, 20) : 4;
    uint16_t bit = 0;
    // A note without a pitch name adds no pitch class and no displacement, so its ties set
    // nothing, though its sung flag still counts.
    if (step >= 0) {
        // Step and octave in one number, e.g. C4 is 28 and F4 is 31.
        const int place = octave * 7 + step;
        int alter = 0, written = 0;
        // A written accidental (@accid, else that of its first <accid>) is kept for this staff and
        // place, so later notes on the same step and octave in the measure take it. The staff is
        // the layer's own, even for a note drawn on another staff.
        const bool writtenHere =
            AlterOf(note.accid, written) || AlterOf(note.accidElement.attribute("accid").value(), written);
        auto carried = std::find_if(
            _accidentals.begin(), _accidentals.end(),
            [&](const WrittenAccidental& each) { return each.staff == staffIndex && each.place == place; });
        if (writtenHere && carried != _accidentals.end()) carried->alter = written;
        if (writtenHere && carried == _accidentals.end())
            carried = _accidentals.insert(_accidentals.end(), {staffIndex, place, written});
        const bool sounding =
            AlterOf(note.accidGes, alter) || AlterOf(note.accidElement.attribute("accid.ges").value(), alter);
        // Without a sounding accidental, an accidental written earlier in the measure (or on this
        // note) is used, else the key's alteration for the step.
        if (!sounding)
            alter = carried != _accidentals.end() ? carried->alter
                                                  : _staves[static_cast<size_t>(staffIndex)].keyAlter[step];
        bit = static_cast<uint16_t>(1u << PitchClassOf("CDEFGAB"[step], alter));
        // Warns once per entry, when the next note would be past the limit. Later notes still add
        // their pitch class and ties and still count, but keep no displacement.
        if (entry.noteCount == EXENTRY_MAX_NOTES)
            _context.Warn(Where() + ": a chord of more than " + std::to_string(EXENTRY_MAX_NOTES) +
                          " notes keeps its first " + std::to_string(EXENTRY_MAX_NOTES));
        if (entry.noteCount < EXENTRY_MAX_NOTES)
            entry.displacements[entry.noteCount] = static_cast<int16_t>((octave - 4) * 7 + step);
        ++entry.noteCount;
    }
    ModelEntry& model = entry.model;
    model.pitchClasses |= bit;
    const char* chordTie = chord ? chord->tie : "";
    // A note matches through its own id or its chord's, so a <tie> pointing at a chord ties every
    // note of it.
    auto listed = [&](const std::unordered_set<std::string_view>& ids) {
        return !ids.empty() &&
               ((note.id[0] && ids.count(note.id)) || (chord && chord->id[0] && ids.count(chord->id)));
    };
    // Initial and medial ties go forward; medial and terminal ties go back, so "m" sets both.
    if (TiedAs(note.tie, "im") || TiedAs(chordTie, "im") || listed(_tieStarts)) model.tiedForward |= bit;
    if (TiedAs(note.tie, "tm") || TiedAs(chordTie, "tm") || listed(_tieEnds)) model.tiedBack |= bit;
    if (note.sung) _parts[static_cast<size_t>(_staves[static_cast<size_t>(staffIndex)].part)].sung = true;
}

// Fermatas placed by time stamp (@tstamp and @staff): on the note or rest of the staff starting
// there, else on the barline when the time stamp is the measure's end, else on the note
// sounding through it.
void MeiReader::ReadTimedFermatas(pugi::xml_node measure) {
    for (pugi::xml_node fermata = measure.first_child(); fermata; fermata = fermata.next_sibling()) {
        // Only fermatas standing directly in the measure. Those with @startid were placed through
        // _fermataAt, and those without @tstamp are passed by silently.
        if (!Is(fermata, "fermata") || fermata.attribute("startid") || !fermata.attribute("tstamp")) continue;
        const double tstamp = fermata.attribute("tstamp").as_double(-1);
        const std::string staves = fermata.attribute("staff").value();
        if (!std::isfinite(tstamp) || tstamp < 0 || staves.empty()) {
            _context.Warn(Where() + ": a fermata without a time stamp and a staff is passed by");
            continue;
        }
        const char glyph = GlyphOfElement(fermata);
        // @staff may list several staves, e.g. "1 2", each read in turn; numbers no definition
        // names are skipped.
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
            // Grace notes are passed by. Among entries starting exactly there, and among those
            // sounding through it, the lowest layer wins. Entries are matched on the staff they
            // are drawn on.
            for (PendingEntry& entry : _pending) {
                if (entry.staff != staff + 1 || entry.model.grace) continue;
                if (entry.position == at && (!starting || entry.layer < starting->layer)) starting = &entry;
                if (entry.position < at && entry.model.end > at && (!through || entry.layer < through->layer))
                    through = &entry;
            }
            const double reach = _reach[static_cast<size_t>(staff)];
            // A note or rest starting there wins. Failing that, a point at or past the reach of a
            // staff with music goes to the barline, else to the note sounding through it. With
            // neither, the barline takes it at Start or in the Middle.
            PendingEntry* holding = starting ? starting : quarters >= reach && reach > 0 ? nullptr : through;
            if (!holding) {
                _barlineHolds.push_back({static_cast<int16_t>(staff + 1), quarters, glyph});
                continue;
            }
            if (holding->model.fermata == 0) holding->model.fermata = glyph;
            _context.AddMark(*holding, static_cast<uint8_t>(glyph));
        }
    }
}

/*
 * Holds the state every importer shares while filling the host document: the capped warning list,
 * caches that make one text or articulation definition per distinct drawing, per-measure
 * expression counts, and VoiceLayers' per-staff layer lists. An importer adds parts with AddPart
 * and gives the measures with SetMeasures. It gathers each measure's entries as PendingEntry
 * values and hands them to AddEntries, which writes them into the document's cell layers and, when
 * the options carry a model, into the model too. Barline fermatas go in through AddBarlineFermata
 * as text expressions.
 */
#include "host/model/import_context.h"

#include <algorithm>

#include "host/model/measure_numbers.h"

namespace {
constexpr int kMaxWarnings = 100;
constexpr int kLayers = 4;
}  // namespace

const char* const KnownMusicFonts[6] = {"Maestro", "Maestro Wide",     "EngraverFontSet",
                                        "Jazz",    "Broadway Copyist", "Articulations"};

bool IsKnownMusicFont(const std::string& name) {
    for (const char* font : KnownMusicFonts)
        if (name == font) return true;
    return false;
}

std::string ScoreSizeError(long long staves, long long measures, const ImportLimits& limits) {
    // The checks run in order, so a score with too many staves and too many measures is refused
    // for its staves; the cell check catches scores passing both, e.g. 200 staves of 1000 measures
    // make 200000 cells.
    if (staves > limits.maxStaves) return "too many staves: more than " + std::to_string(limits.maxStaves);
    if (measures > limits.maxMeasures)
        return "too many measures: " + std::to_string(measures) + ", more than " +
               std::to_string(limits.maxMeasures);
    if (staves * measures > limits.maxCells)
        return "the score is too large to check: " + std::to_string(staves) + " staves of " +
               std::to_string(measures) + " measures";
    return "";
}

void VoiceLayers::NewMeasure() {
    // Only the per-staff layer lists are cleared; the voice numbers from VoiceId last for the
    // whole part.
    for (auto& voices : _voices) voices.clear();
}

int16_t VoiceLayers::LayerOf(int staffIndex, const std::string& voice, bool& crowded) {
    // staffIndex must lie within the staves the object was made for; it is not checked.
    std::vector<std::string>& voices = _voices[static_cast<size_t>(staffIndex)];
    auto found = std::find(voices.begin(), voices.end(), voice);
    const int index = static_cast<int>(found - voices.begin());
    crowded = false;
    if (found == voices.end()) {
        voices.push_back(voice);
        // Set for every voice first seen once four are on the staff, so a fifth and a sixth voice
        // each report it; asking again for a listed voice leaves it false. Example: voices A to E
        // in turn take layers 0, 1, 2, 3 and 3, and E is crowded.
        crowded = index >= kLayers;
    }
    return static_cast<int16_t>(std::min(index, kLayers - 1));
}

int16_t VoiceLayers::VoiceId(const std::string& voice) {
    // A part has a few voices: a search of them is quicker than a hash of the name.
    auto found = std::find(_ids.begin(), _ids.end(), voice);
    if (found == _ids.end()) found = _ids.insert(_ids.end(), voice);
    // The id is the list position plus one, held at INT16_MAX for an outsized list.
    return static_cast<int16_t>(std::min<ptrdiff_t>(found - _ids.begin() + 1, INT16_MAX));
}

ImportContext::ImportContext(HostDocument& document, const ImportOptions& options, ScoreImport& result)
    : _document(document), _options(options), _result(result) {}

void ImportContext::Warn(const std::string& warning) {
    ++_warnings;
    // Every warning is counted; the hundred-and-first is replaced by the note, and later ones are
    // counted but dropped.
    if (_warnings <= kMaxWarnings)
        _result.warnings.push_back(warning);
    else if (_warnings == kMaxWarnings + 1)
        _result.warnings.push_back("further warnings left out");
}

int16_t ImportContext::TextDefinition(const std::string& enigmaText) {
    auto found = _textDefinitions.find(enigmaText);
    if (found != _textDefinitions.end()) return found->second;
    // The limit is on distinct texts: a text already defined is still found above after the limit
    // is reached.
    if (static_cast<int>(_textDefinitions.size()) >= _options.limits.maxTextDefinitions) {
        if (!_toldTextLimit)
            Warn("more than " + std::to_string(_options.limits.maxTextDefinitions) +
                 " different texts: the rest are left out");
        _toldTextLimit = true;
        // AddExpression rejects 0, so expressions of left-out texts are never added.
        return 0;
    }
    const int16_t definition = _document.AddTextExpressionDef(enigmaText);
    _textDefinitions[enigmaText] = definition;
    return definition;
}

int16_t ImportContext::ArticulationDefinition(uint8_t character) {
    auto found = _articulationDefinitions.find(character);
    if (found != _articulationDefinitions.end()) return found->second;
    const int16_t definition = _document.AddArticulationDef(_options.musicFont, character);
    _articulationDefinitions[character] = definition;
    return definition;
}

bool ImportContext::AddExpression(int16_t measure, int16_t staff, int16_t definition) {
    if (definition == 0 || measure < 1) return false;
    // The counts grow on demand and are indexed by measure number directly, slot 0 unused.
    if (measure >= static_cast<int>(_expressionsInMeasure.size()))
        _expressionsInMeasure.resize(measure + 1, 0);
    int& count = _expressionsInMeasure[measure];
    if (count >= _options.limits.maxExpressionsPerMeasure) {
        // Warns only on the first overflow; the count keeps rising past the limit, so the warning
        // is not repeated.
        if (count == _options.limits.maxExpressionsPerMeasure)
            Warn("measure " + std::to_string(measure) + ": more than " + std::to_string(count) +
                 " expressions, the rest left out");
        ++count;
        return false;
    }
    ++count;
    _document.AddExpression(measure, staff, definition);
    return true;
}

void ImportContext::AddPart(const PartOutline& part, int16_t firstStaff) {
    ScoreModel* model = _options.model;
    if (model)
        model->parts.push_back({part.name, part.instrument, part.midiProgram, false, firstStaff,
                                static_cast<int16_t>(firstStaff + part.staves - 1)});
    for (int index = 0; index < part.staves; ++index) {
        const int16_t staff = static_cast<int16_t>(firstStaff + index);
        const std::string name = StaffNameOf(part.name, part.staves, index, staff);
        // The document gets the escaped name, the model the plain one.
        _document.AddStaff(EnigmaEscape(name), staff);
        if (model) model->staffNames.push_back(name);
    }
}

void ImportContext::SetMeasures(const std::vector<std::string>& numbers) {
    _document.SetMeasureCount(static_cast<int16_t>(numbers.size()));
    _document.maxLayers = kLayers;
    _document.hiddenLayers.clear();
    std::vector<std::string> numberWarnings;
    AddMeasureNumberRegions(_document, numbers, numberWarnings,
                            _options.model ? &_options.model->measureNumbers : nullptr);
    // Measure number warnings go through Warn, so they count toward the hundred.
    for (const std::string& warning : numberWarnings) Warn(warning);
}

void ImportContext::AddMark(PendingEntry& entry, uint8_t character) {
    const int16_t definition = ArticulationDefinition(character);
    if (std::find(entry.articulations.begin(), entry.articulations.end(), definition) ==
        entry.articulations.end())
        entry.articulations.push_back(definition);
}

void ImportContext::AddBarlineFermata(int16_t measure, int16_t firstStaff, int16_t lastStaff, BarlineAt at,
                                      int32_t position, char glyph) {
    // The text is the music-font command followed by the glyph; TextDefinition's cache makes each
    // font and glyph pair one definition, shared by every staff and measure.
    const int16_t definition = TextDefinition("^fontMus(" + _options.musicFont + ")" + std::string(1, glyph));
    for (int staff = firstStaff; staff <= lastStaff; ++staff)
        AddExpression(measure, static_cast<int16_t>(staff), definition);
    if (_options.model)
        _options.model->barlineFermatas.push_back({measure, firstStaff, lastStaff, at, position, glyph});
}

void ImportContext::AddEntries(int16_t measure, std::vector<PendingEntry>& pending) {
    // Music is mostly written staff by staff and voice by voice: nothing to sort then.
    auto inOrder = [](const PendingEntry& a, const PendingEntry& b) {
        if (a.staff != b.staff) return a.staff < b.staff;
        if (a.layer != b.layer) return a.layer < b.layer;
        return a.position < b.position;
    };
    if (!std::is_sorted(pending.begin(), pending.end(), inOrder))
        std::stable_sort(pending.begin(), pending.end(), inOrder);
    // Each cell layer's entries arrive together: its array is sized for them at once, and
    // they go straight into it.
    for (auto run = pending.begin(); run != pending.end();) {
        // A run is the contiguous entries of one staff and layer, which the sort brings together.
        const auto end = std::find_if(run, pending.end(), [&](const PendingEntry& entry) {
            return entry.staff != run->staff || entry.layer != run->layer;
        });
        CellLayer& cell = _document.CellLayerAt(run->staff, measure, run->layer);
        // Only an empty cell is reserved for; one already holding entries grows as it would.
        if (cell.entries.empty()) cell.entries.reserve(static_cast<size_t>(end - run));
        for (; run != end; ++run) {
            EXENTRY& entry =
                _document.AddEntry(cell, measure, run->position, run->duration, run->displacements,
                                   std::min(run->noteCount, EXENTRY_MAX_NOTES));
            for (int16_t definition : run->articulations) _document.AddArticulation(entry, definition);
            // The model entry is moved out; the list is cleared just below, so nothing reads it
            // after.
            if (_options.model) _options.model->entries.push_back(std::move(run->model));
        }
    }
    pending.clear();
}

std::string StaffNameOf(const std::string& partName, int staves, int index, int staffNumber) {
    if (partName.empty()) return "Staff " + std::to_string(staffNumber);
    if (staves == 1) return partName;
    // Example: "Piano" with 2 staves gives "Piano (1)" and "Piano (2)"; staff 7 of an unnamed part
    // is "Staff 7".
    return partName + " (" + std::to_string(index + 1) + ")";
}

std::string EnigmaEscape(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        escaped += c;
        // Example: "a^b" becomes "a^^b".
        if (c == '^') escaped += '^';
    }
    return escaped;
}

std::string CleanName(const std::string& text) {
    std::string clean;
    clean.reserve(text.size());
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            // White space before any text leaves space false, and trailing white space is dropped
            // because a space is written only before the next character: "  Violin\n  I " becomes
            // "Violin I".
            space = !clean.empty();
            continue;
        }
        if (space) clean += ' ';
        space = false;
        clean += c;
    }
    return clean;
}

std::string Quoted(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        // Example: a"b becomes "a\"b" with its surrounding quotes.
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

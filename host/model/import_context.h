// What the importers of every score format share while they build the host's document: the
// document, the options and the report, the definitions made so far (one per distinct drawing,
// as a score keeps them), the parts and measures of the score, and the entries of each measure
// as they go into the document's cells and the model.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/document.h"
#include "host/model/score_import.h"

// The music fonts whose fermata glyphs the plug-in knows; fermatas are drawn in one of them.
extern const char* const KnownMusicFonts[6];
// True when the name is one of the six music fonts, exactly (same bytes, same case).
bool IsKnownMusicFont(const std::string& name);

// A part as the document is given it.
struct PartOutline {
    std::string name;        // as the score names the part; "" when it has none
    std::string instrument;  // the instrument's name when the score gives one besides
    int midiProgram = 0;     // the General MIDI program, 1 to 128; 0 when not given
    int staves = 1;
};

// "" when a score of this many staves and measures may be built; else why it is refused, one
// line.
std::string ScoreSizeError(long long staves, long long measures, const ImportLimits& limits);

// An entry being gathered: a chord grows note by note until the entry is complete.
struct PendingEntry {
    int16_t staff;
    int16_t layer;
    int32_t position;
    int16_t duration;
    // The chord's notes as scale steps, kept in place: every note of a score passes here.
    // noteCount goes on counting past the notes an entry can hold.
    int noteCount;
    int16_t displacements[EXENTRY_MAX_NOTES];
    std::vector<int16_t> articulations;
    ModelEntry model;  // the entry in time and where it stands in the text, for the model
};

// The layers of a part's staves in one measure: each voice takes the next layer of the staff
// it is drawn on in order of first use in the measure, so that a voice crossing to another
// staff for a few notes is not carried into every later measure; and each voice keeps one
// number throughout the part.
class VoiceLayers {
public:
    explicit VoiceLayers(int staves) : _voices(static_cast<size_t>(staves)) {}

    // Forgets the layers given out in the measure before.
    void NewMeasure();
    // The layer (from 0) of the voice on the part's staff (from 0); a fifth voice shares the
    // fourth layer, and `crowded` is set when the voice is the first to.
    int16_t LayerOf(int staffIndex, const std::string& voice, bool& crowded);
    // The voice's number within the part, from 1 in order of first use.
    int16_t VoiceId(const std::string& voice);

private:
    std::vector<std::vector<std::string>> _voices;  // per staff, in order of first use
    std::vector<std::string> _ids;  // the part's voices in order of first use, numbered from 1
};

class ImportContext {
public:
    ImportContext(HostDocument& document, const ImportOptions& options, ScoreImport& result);

    HostDocument& Document() { return _document; }
    const ImportOptions& Options() const { return _options; }

    // Records a warning; after a hundred, one more line says that the rest are left out.
    void Warn(const std::string& warning);
    // The text expression definition drawing this Enigma text; 0 when no more may be made.
    int16_t TextDefinition(const std::string& enigmaText);
    // The articulation definition drawing this character in the music font.
    int16_t ArticulationDefinition(uint8_t character);
    // Puts an expression in a measure on a staff; false when the measure holds too many.
    bool AddExpression(int16_t measure, int16_t staff, int16_t definition);

    // Adds a part's staves to the document from `firstStaff` on, each named as the host shows
    // it, and the part to the model.
    void AddPart(const PartOutline& part, int16_t firstStaff);
    // Gives the document its measures, shown with these numbers (numbers[0] is measure 1), and
    // four layers in every cell.
    void SetMeasures(const std::vector<std::string>& numbers);
    // Gives a pending entry an articulation drawing the character, once.
    void AddMark(PendingEntry& entry, uint8_t character);
    // A fermata ('U' upright, 'u' inverted) on the barline of a measure for the staves
    // first to last: a one-character text expression in the music font on each.
    void AddBarlineFermata(int16_t measure, int16_t firstStaff, int16_t lastStaff, BarlineAt at,
                           int32_t position, char glyph);
    // Puts a measure's pending entries into the document's cell layers and into the model,
    // by staff, layer and position; the list is left empty.
    void AddEntries(int16_t measure, std::vector<PendingEntry>& pending);

private:
    HostDocument& _document;
    const ImportOptions& _options;
    ScoreImport& _result;
    std::map<std::string, int16_t> _textDefinitions;
    std::map<uint8_t, int16_t> _articulationDefinitions;
    std::vector<int> _expressionsInMeasure;  // by measure, from 1
    int _warnings = 0;
    bool _toldTextLimit = false;
};

// Each staff's full name: the part's name, numbered when the part has several staves;
// "Staff N" when the part has no name.
std::string StaffNameOf(const std::string& partName, int staves, int index, int staffNumber);
// Enigma text for plain text: a caret is written as two carets.
std::string EnigmaEscape(const std::string& text);
// The text as a name is shown: surrounding white space removed and each run of white space
// inside (line breaks, indentation) made one space.
std::string CleanName(const std::string& text);
// A name from the score in double quotes for a message, its quotes and backslashes escaped.
std::string Quoted(const std::string& name);

// Reads the spines of a Humdrum file line by line: the **kern spines and the subspines they
// split into (voices, each a layer of its staff), the interpretations that name the staves and
// group them into parts, barlines into measures, and the notes of every token. Comments,
// reference records, interpretations the check does not need and the other spines (**dynam,
// **text ...) are passed by. What is read is then built into the host's document and the model.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/kern/kern_token.h"
#include "host/model/import_context.h"

class KernReader {
public:
    KernReader(std::string_view text, ImportContext& context);

    // Reads the whole text; false with a one-line reason naming the line when it is not
    // Humdrum the reader can follow.
    bool Read(std::string& error);
    // Builds the document and the model from what was read, and gives each measure its line.
    void Build(ScorePositions& positions);

private:
    // A spine or subspine open on the current line.
    struct Spine {
        int staff = -1;      // the **kern spine it belongs to (its index in _staves); -1 for another spine
        int16_t layer = 0;   // its place among its staff's spines on the line, left to right
        bool added = false;  // opened by *+: its exclusive interpretation is still to come
        bool cue = false;    // between *cue and *Xcue: cue-sized notes
        // *ITrdNcM: the notes are written at sounding pitch for an instrument that reads them N
        // steps and M semitones away; the model, as the other formats, holds what it reads.
        int transposeSteps = 0;
        int transposeSemitones = 0;
        double cursor = 0;  // quarter notes into the measure
    };
    // A **kern spine as the interpretations before the music describe it.
    struct KernStaff {
        std::string name;          // *I"
        std::string abbreviation;  // *I'
        std::string instrument;    // *I followed by an instrument's code
        int part = 0;              // *partN; 0 when not given
        int staffNumber = 0;       // *staffN: spines with the same number share one staff
        bool sung = false;         // a **text spine follows it, or its class is the voice
        int16_t hostStaff = 0;     // the staff it is drawn on, from 1 at the top
    };
    // A measure as read: where its barline stands, its number, and its music staff by staff.
    struct KernMeasure {
        std::string number;
        int64_t offset = 0;
        std::vector<std::vector<PendingEntry>> entries;  // by staff - 1
        std::vector<double> reach;                       // by staff - 1, in quarter notes
        std::vector<int16_t> barlineFermatas;            // staves whose barline at its end holds
    };
    // A part: consecutive staves of one *partN, or a staff of its own.
    struct KernPart {
        PartOutline outline;
        int16_t firstStaff = 0;
        bool sung = false;
    };

    bool ReadLine(std::string_view line, std::string& error);
    bool ReadExclusive(const std::vector<std::string_view>& tokens);
    bool ReadInterpretations(const std::vector<std::string_view>& tokens, std::string& error);
    void ReadStaffInterpretation(KernStaff& staff, std::string_view token);
    void ReadTransposition(Spine& spine, std::string_view interval);
    void ReadBarline(const std::vector<std::string_view>& tokens);
    bool ReadData(const std::vector<std::string_view>& tokens, std::string& error);
    bool ReadToken(Spine& spine, std::string_view token, std::string& error);
    // Fixes each staff's place in the score once the interpretations before the music are read.
    bool ArrangeStaves(std::string& error);
    void NumberLayers();
    void CloseMeasure();
    std::vector<KernPart> Parts() const;
    std::string AtLine() const;

    std::string_view _text;
    ImportContext& _context;
    const ImportOptions& _options;
    size_t _lineStart = 0;
    int _lineNumber = 0;
    bool _started = false;   // the exclusive interpretations are read
    bool _arranged = false;  // the staves are placed: the music has begun
    bool _ended = false;     // every spine is terminated
    std::vector<Spine> _spines;
    std::vector<KernStaff> _staves;
    int _staffCount = 0;
    std::vector<KernMeasure> _measures;
    KernMeasure _current;
    bool _currentHasData = false;
    std::vector<std::vector<int>> _entriesInLayer;  // by staff - 1 and layer, in this measure
    std::vector<std::string_view> _tokens;          // of the line being read
    std::vector<KernNote> _notes;                   // of the token being read
};

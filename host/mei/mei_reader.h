// Reads the first score of a parsed MEI document: its staff definitions in score order,
// grouped into parts by their staff groups, its measures in document order, each staff's layers
// as voices, and the fermatas and ties written on notes or as control events of the measure.
#pragma once

#include <cstdint>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/model/import_context.h"

class MeiReader {
public:
    explicit MeiReader(ImportContext& context);

    // Builds the document and the model from the document's root element; false with a
    // one-line reason when the score cannot be taken.
    bool Read(pugi::xml_node root, ScorePositions& positions, std::string& error);

private:
    // A staff as its definition and the score's changes of it give it.
    struct MeiStaff {
        std::string n;  // its @n, as the music names it
        int part = 0;   // its part's index
        int meterCount = 4;
        int meterUnit = 4;
        int keyAlter[7] = {};  // the key signature's alteration of each step, C to B
    };
    struct MeiPart {
        PartOutline outline;
        int16_t firstStaff = 0;
        bool sung = false;
    };
    // Where a fermata stands on a barline of a staff in the measure being read.
    struct BarlineHold {
        int16_t staff;
        double quarters;  // into the measure
        char glyph;
    };

    bool ReadStaffDefinitions(pugi::xml_node scoreDef, std::string& error);
    void AddGroup(pugi::xml_node group, int depth);
    void ReadDefinitionChange(pugi::xml_node definition, int staff);
    void ReadControlEvents(pugi::xml_node score);
    void ReadMeasure(pugi::xml_node measure, int16_t index);
    void ReadLayer(pugi::xml_node layer, int staffIndex, const std::string& voice);
    // Reads a note, chord or rest at the layer's cursor; returns its length in quarter notes.
    double ReadEvent(pugi::xml_node event, int staffIndex, const std::string& voice, double ratio,
                     bool grace);
    void AddNote(PendingEntry& entry, pugi::xml_node note, int staffIndex, bool chordTied);
    void ReadTimedFermatas(pugi::xml_node measure);
    double MeasureQuarters(int staffIndex) const;
    std::string Where() const;

    ImportContext& _context;
    const ImportOptions& _options;
    std::vector<MeiStaff> _staves;
    std::unordered_map<std::string, int> _staffByN;
    std::vector<MeiPart> _parts;
    std::vector<VoiceLayers> _voices;  // by part
    // Control events that point at notes by their xml:id.
    std::unordered_map<std::string, char> _fermataAt;
    std::unordered_set<std::string> _tieStarts, _tieEnds;
    // The measure being read.
    int16_t _measure = 0;
    std::vector<PendingEntry> _pending;
    std::vector<double> _reach;                       // by staff, in quarter notes
    std::vector<std::vector<int>> _entriesInLayer;    // by staff and layer
    std::map<std::pair<int, int>, int> _accidentals;  // (staff, pitch's scale step) -> its alteration
    std::vector<BarlineHold> _barlineHolds;
    double _cursor = 0;
    bool _toldUnknownStaff = false;
    bool _toldNoDuration = false;
};

// Reads the first score of a parsed MEI document: its staff definitions in score order,
// grouped into parts by their staff groups, its measures in document order, each staff's layers
// as voices, and the fermatas and ties written on notes or as control events of the measure.
#pragma once

#include <array>
#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/mei/mei_markup.h"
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
    // The layer being read: its staff, its voice, and the layer and number the voice took.
    struct LayerRead {
        int staffIndex = 0;
        std::string voice;
        int16_t layer = 0;
        int16_t voiceId = 0;
    };
    // An accidental written in the measure, which holds for later notes of its step and octave.
    struct WrittenAccidental {
        int staff;
        int place;  // octave * 7 + step
        int alter;
    };

    // The layer of a voice on a staff, told when a fifth voice shares the fourth.
    int16_t LayerOf(int staffIndex, const std::string& voice);
    void ReadLayer(pugi::xml_node layer, const LayerRead& read);
    // Reads a note, chord or rest at the layer's cursor; returns its length in quarter notes.
    double ReadEvent(pugi::xml_node event, LayerElement kind, const LayerRead& read, double ratio,
                     bool grace);
    void Hold(PendingEntry& entry, const EventMarkup& markup);
    void AddNote(PendingEntry& entry, const EventMarkup& note, int staffIndex, const EventMarkup* chord);
    void ReadTimedFermatas(pugi::xml_node measure);
    double MeasureQuarters(int staffIndex) const;
    std::string Where() const;

    ImportContext& _context;
    const ImportOptions& _options;
    std::vector<MeiStaff> _staves;
    std::unordered_map<std::string, int> _staffByN;
    std::vector<MeiPart> _parts;
    std::vector<VoiceLayers> _voices;  // by part
    // Control events that point at notes by their xml:id; the ids are the document's own text.
    std::unordered_map<std::string_view, char> _fermataAt;
    std::unordered_set<std::string_view> _tieStarts, _tieEnds;
    // The measure being read.
    int16_t _measure = 0;
    std::vector<PendingEntry> _pending;
    std::vector<double> _reach;                       // by staff, in quarter notes
    std::vector<std::array<int, 4>> _entriesInLayer;  // by staff and layer
    std::vector<WrittenAccidental> _accidentals;
    std::vector<BarlineHold> _barlineHolds;
    double _cursor = 0;
    // The elements of the layer still to read, each level with its tuplets' ratio and whether
    // it is a grace group.
    struct Frame {
        pugi::xml_node next;
        double ratio;
        bool grace;
    };
    std::vector<Frame> _frames;
    bool _toldUnknownStaff = false;
    bool _toldNoDuration = false;
};

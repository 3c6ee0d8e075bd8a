// Reads the music of one part, measure by measure: notes become entries on the layer of
// their voice, fermatas and other marks become articulations and text expressions.
#pragma once

#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "host/model/import_context.h"

// One measure of one part: the element holding its music, and the number it is shown with.
struct PartMeasure {
    pugi::xml_node content;
    const char* number = "";
};

// A part in document order, with the staves it was given.
struct ScorePart {
    std::string id;
    std::string name;  // as written in the part list; "" when the part has none
    // A part-wise score's measures are read straight from its <part> element; a time-wise
    // score's are gathered from the score's measures. Counted either way.
    pugi::xml_node element;
    std::vector<PartMeasure> gathered;
    size_t measureCount = 0;
    int staves = 1;
    int16_t firstStaff = 0;
    // Where the text the element was parsed from begins in the score's text: a large score is
    // parsed a part at a time.
    size_t textOffset = 0;
};

struct NoteParts;

class PartReader {
public:
    PartReader(ImportContext& context, const ScorePart& part);

    // Reads the music of measure `measure` from its element into the document.
    void ReadMeasure(int16_t measure, pugi::xml_node content);
    // True when some note of the part carries a syllable (known when the model is filled).
    bool Sung() const { return _lyrics; }

private:
    void ReadAttributes(pugi::xml_node attributes);
    void AddToModel(ModelEntry& entry, pugi::xml_node note, const NoteParts& parts, uint16_t pitch,
                    bool first);
    void ReadNote(pugi::xml_node note);
    // The note's marks; its pitch's bit takes the ties its notations draw, for the model.
    void ReadMarks(pugi::xml_node note, PendingEntry& entry, uint16_t pitch);
    void ReadDirection(pugi::xml_node direction);
    void ReadBarline(pugi::xml_node barline);
    // The part's staff (0-based) for an element with an optional <staff> child.
    int StaffIndexOf(pugi::xml_node element) { return StaffIndexIn(element.child("staff")); }
    // The same for the <staff> element itself (null: the first staff).
    int StaffIndexIn(pugi::xml_node staff);
    int16_t LayerOf(int staffIndex, const std::string& voice);
    // The length of an element's <duration> in quarter notes; 0 when absent or invalid.
    double QuartersOf(pugi::xml_node element) const { return QuartersIn(element.child("duration")); }
    double QuartersIn(pugi::xml_node duration) const;
    std::string Where() const;
    // A position in quarter notes as the host counts it within a measure.
    static int32_t Units(double quarters);
    int16_t LastStaff() const;

    ImportContext& _context;
    const ScorePart& _part;
    double _divisions = 1;
    double _cursor = 0;   // in quarter notes from the start of the measure
    double _reached = 0;  // the furthest the cursor went in this measure
    int16_t _measure = 0;
    VoiceLayers _voices;
    // The measure's entries; a <chord/> joins the one at _chordTarget.
    std::vector<PendingEntry> _pending;
    int _chordTarget = -1;                          // index in _pending of the entry a <chord/> joins
    std::vector<std::vector<int>> _entriesInLayer;  // per staff and layer, in this measure
    bool _lyrics = false;
};

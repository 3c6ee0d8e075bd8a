// Reads the music of one part, measure by measure: notes become entries on the layer of
// their voice, fermatas and other marks become articulations and text expressions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/musicxml/import_context.h"

struct NoteParts;

class PartReader {
public:
    PartReader(ImportContext& context, const ScorePart& part);

    // Reads the music of measure `measure` from its element into the document.
    void ReadMeasure(int16_t measure, pugi::xml_node content);
    // True when some note of the part carries a syllable (known when the model is filled).
    bool Sung() const { return _lyrics; }

private:
    // An entry being gathered: a chord grows until the next note that is not part of it.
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

    void ReadAttributes(pugi::xml_node attributes);
    int16_t VoiceIdOf(const std::string& voice);
    void AddToModel(ModelEntry& entry, pugi::xml_node note, const NoteParts& parts, uint16_t pitch,
                    bool first);
    void ReadNote(pugi::xml_node note);
    // The note's marks; its pitch's bit takes the ties its notations draw, for the model.
    void ReadMarks(pugi::xml_node note, PendingEntry& entry, uint16_t pitch);
    void ReadDirection(pugi::xml_node direction);
    void ReadBarline(pugi::xml_node barline);
    void Flush();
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
    std::vector<std::vector<std::string>>
        _voices;  // per staff of the part, in order of first use in the measure
    std::vector<PendingEntry> _pending;
    int _chordTarget = -1;                          // index in _pending of the entry a <chord/> joins
    std::vector<std::vector<int>> _entriesInLayer;  // per staff and layer, in this measure
    std::vector<std::string> _voiceIds;  // the part's voices in order of first use, numbered from 1
    bool _lyrics = false;
};

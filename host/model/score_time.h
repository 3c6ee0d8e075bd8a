// The model's music on one clock: where each measure starts, each staff's entries in time
// order, the tie chains that make one held note of several entries, each voice's own staff,
// and every fermata as a hold in time. Built once per score; the rules and --fix ask it.
#pragma once

#include <compare>
#include <cstdint>
#include <span>
#include <vector>

#include "host/model/score_model.h"

// A moment in the score: units (1024 to the quarter note) from the start of its first measure.
using ScoreClock = int64_t;

// A moment within a measure (1024 to the quarter note), or its end.
struct HoldMoment {
    bool atEnd = false;
    int32_t position = 0;
    auto operator<=>(const HoldMoment&) const = default;
};

// A fermata held on one staff: the note or rest carrying it, with the notes tied to it, or
// the moment of a barline.
struct Hold {
    int16_t measure = 0;
    int16_t staff = 0;
    int32_t entry = -1;    // the entry carrying the fermata; -1 for a fermata on a barline
    ScoreClock onset = 0;  // where that entry, or the barline, stands
    ScoreClock start = 0;  // where its tie chain begins
    ScoreClock end = 0;    // where its tie chain ends: a tied note holds to the end of its tie
    HoldMoment moment;     // where it stands within its measure
    char glyph = 'U';
};

class ScoreTime {
public:
    // The model must outlive the clock.
    explicit ScoreTime(const ScoreModel& model);

    const ScoreModel& Model() const { return _model; }
    int MeasureCount() const { return static_cast<int>(_measureStarts.size()) - 1; }
    int StaffCount() const { return _staves; }
    // Where a measure (from 1) starts and ends; one outside the score is clamped to it.
    ScoreClock MeasureStart(int measure) const;
    ScoreClock MeasureEnd(int measure) const { return MeasureStart(measure + 1); }
    // The measure whose span holds the moment: the first for one before the score, the last
    // for one at or after its end; 0 for a score without measures.
    int MeasureAt(ScoreClock moment) const;

    // The entries of a staff in a measure (indices into the model's entries) by onset, then
    // layer; empty outside the score.
    std::span<const int32_t> EntriesOf(int staff, int measure) const;
    const ModelEntry& Entry(int32_t index) const { return _model.entries[static_cast<size_t>(index)]; }
    ScoreClock Onset(int32_t index) const;
    ScoreClock End(int32_t index) const;
    // Where the tie chain that holds the entry begins and ends; the entry's own span when it
    // is tied to nothing.
    ScoreClock ChainStart(int32_t index) const { return _chains[static_cast<size_t>(index)].start; }
    ScoreClock ChainEnd(int32_t index) const { return _chains[static_cast<size_t>(index)].end; }
    // True when the entry's voice lives on another staff of its part and only this entry (or a
    // few) crosses to the staff it is drawn on.
    bool CrossesStaff(int32_t index) const { return _crosses[static_cast<size_t>(index)]; }

    // Where the staff's part's music ends in the measure; -1 when the part has no music there.
    int32_t ReachOf(int staff, int measure) const;

    // The part of a staff (an index into the model's parts); -1 when no part holds it.
    int PartOf(int staff) const;
    // True when one player plays every staff of the part.
    bool OnePlayer(int part) const;
    // True when the staff has a note, not a rest or grace note, in the measure.
    bool HasNotes(int staff, int measure) const;
    // The end of the staff's last note; -1 when it has none.
    ScoreClock LastNoteEnd(int staff) const;
    // The first measure after `measure` with a note on the staff; 0 when there is none.
    int NextMeasureWithNotes(int staff, int measure) const;

    // Every fermata, by measure, then staff, then onset.
    const std::vector<Hold>& Holds() const { return _holds; }
    // The fermatas of one measure.
    std::span<const Hold> HoldsIn(int measure) const;

private:
    struct Chain {
        ScoreClock start = 0;
        ScoreClock end = 0;
    };

    size_t Cell(int staff, int measure) const;
    void PlaceMeasures();
    void IndexEntries();
    void LinkTies();
    void FindCrossings();
    void FindHolds();

    const ScoreModel& _model;
    int _staves = 0;
    std::vector<ScoreClock> _measureStarts;  // by measure - 1, and the end of the score last
    std::vector<int32_t> _cellStarts;        // where each cell's entries begin in _order
    std::vector<int32_t> _order;             // entry indices by staff, measure, onset, layer
    std::vector<Chain> _chains;              // by entry
    std::vector<bool> _crosses;              // by entry
    std::vector<int> _partOfStaff;           // by staff - 1
    std::vector<bool> _onePlayer;            // by part
    std::vector<ScoreClock> _lastNoteEnd;    // by staff - 1
    std::vector<bool> _hasNotes;             // by cell
    std::vector<int32_t> _reaches;           // by cell
    std::vector<Hold> _holds;
    std::vector<int32_t> _holdStarts;  // where each measure's holds begin in _holds
};

// Where a missing fermata goes. For a staff of a measure without one, the moment is where
// the other staves hold: the onset within the measure of their notes or rests that carry a
// fermata (the most common onset when they differ, the earliest of equally common ones),
// or the end of the measure for a fermata on the barline. On the staff, the note or rest
// sounding at that moment takes a fermata of the type most of the others have: the entry
// starting at the moment, else the one sounding through it; of several voices, the first;
// never a grace note. A chord's first note stands for the chord.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/musicxml/source_map.h"

// A moment within a measure (1024 to the quarter note), or its end.
struct HoldMoment {
    bool atEnd = false;
    int32_t position = 0;
    auto operator<=>(const HoldMoment&) const = default;
};

struct FermataPlacement {
    bool placed = false;
    HoldMoment moment;
    char glyph = 'U';    // 'U' upright, 'u' inverted
    size_t noteAt = 0;   // the '<' of the <note> to carry it
    std::string reason;  // why it could not be placed
};

// Places missing fermatas in one imported score; the source map must outlive it.
class FermataPlacer {
public:
    explicit FermataPlacer(const MusicXmlSourceMap& map);

    // Places the fermata missing on `staff` in `measure`, comparing with the staves in `staves`.
    FermataPlacement Place(int16_t measure, int16_t staff, const std::set<int16_t>& staves) const;

private:
    // What the map holds for one measure.
    struct MeasureSources {
        std::vector<const SourceEntry*> entries;
        std::vector<const SourceBarlineFermata*> barlineFermatas;
        std::vector<const SourceMeasure*> reaches;
    };
    // How many staves hold at a moment, and how many of them with an inverted fermata.
    struct Votes {
        int staves = 0;
        int inverted = 0;
    };

    std::map<HoldMoment, Votes> CountHolds(const MeasureSources& sources, int16_t staff,
                                           const std::set<int16_t>& staves) const;
    const SourceEntry* SoundingAt(const MeasureSources& sources, int16_t staff,
                                  const HoldMoment& moment) const;

    std::map<int16_t, MeasureSources> _measures;
};

// "2.5 quarter notes into the measure", "at the end of the measure".
std::string DescribeMoment(const HoldMoment& moment);

#include "host/musicxml/fermata_placement.h"

#include <cstdio>

namespace {
constexpr int32_t kUnitsPerQuarter = 1024;
}

FermataPlacer::FermataPlacer(const MusicXmlSourceMap& map) {
    for (const SourceEntry& entry : map.entries) _measures[entry.measure].entries.push_back(&entry);
    for (const SourceBarlineFermata& barline : map.barlineFermatas)
        _measures[barline.measure].barlineFermatas.push_back(&barline);
    for (const SourceMeasure& reach : map.measures) _measures[reach.measure].reaches.push_back(&reach);
}

// Each other staff counts once per moment at which it holds, with the type of its first
// fermata there: a chord or several voices holding together are one staff holding.
std::map<HoldMoment, FermataPlacer::Votes> FermataPlacer::CountHolds(const MeasureSources& sources,
                                                                     int16_t staff,
                                                                     const std::set<int16_t>& staves) const {
    std::map<int16_t, std::map<HoldMoment, char>> held;  // staff -> moment -> type
    for (const SourceEntry* entry : sources.entries)
        if (entry->staff != staff && staves.count(entry->staff) && !entry->fermatas.empty())
            held[entry->staff].try_emplace(HoldMoment{false, entry->start}, entry->fermatas[0]);
    for (const SourceBarlineFermata* barline : sources.barlineFermatas) {
        const HoldMoment moment = barline->at == BarlineAt::End     ? HoldMoment{true, 0}
                                  : barline->at == BarlineAt::Start ? HoldMoment{false, 0}
                                                                    : HoldMoment{false, barline->position};
        for (int16_t other = barline->firstStaff; other <= barline->lastStaff; ++other)
            if (other != staff && staves.count(other)) held[other].try_emplace(moment, barline->glyph);
    }
    std::map<HoldMoment, Votes> votes;
    for (const auto& [other, moments] : held)
        for (const auto& [moment, glyph] : moments) {
            Votes& count = votes[moment];
            ++count.staves;
            count.inverted += glyph == 'u' ? 1 : 0;
        }
    return votes;
}

// One entry starting at the moment, else one sounding through it; at the end of the
// measure (where the staff's part reaches), one sounding up to it. The lowest layer wins,
// then the earlier note in the text; grace notes take no time and are never chosen.
const SourceEntry* FermataPlacer::SoundingAt(const MeasureSources& sources, int16_t staff,
                                             const HoldMoment& moment) const {
    int32_t at = moment.position;
    if (moment.atEnd) {
        at = -1;
        for (const SourceMeasure* reach : sources.reaches)
            if (reach->firstStaff <= staff && staff <= reach->lastStaff) at = reach->end;
        if (at < 0) return nullptr;
    }
    const SourceEntry* starting = nullptr;
    const SourceEntry* through = nullptr;
    auto better = [](const SourceEntry* chosen, const SourceEntry* entry) {
        return !chosen || entry->layer < chosen->layer ||
               (entry->layer == chosen->layer && entry->noteAt < chosen->noteAt);
    };
    for (const SourceEntry* entry : sources.entries) {
        if (entry->staff != staff || entry->grace) continue;
        if (!moment.atEnd && entry->start == at) {
            if (better(starting, entry)) starting = entry;
        } else if (entry->start < at && (moment.atEnd ? entry->end >= at : entry->end > at)) {
            if (better(through, entry)) through = entry;
        }
    }
    return starting ? starting : through;
}

FermataPlacement FermataPlacer::Place(int16_t measure, int16_t staff, const std::set<int16_t>& staves) const {
    FermataPlacement placement;
    static const MeasureSources kNothing;
    auto found = _measures.find(measure);
    const MeasureSources& sources = found == _measures.end() ? kNothing : found->second;
    const std::map<HoldMoment, Votes> votes = CountHolds(sources, staff, staves);
    if (votes.empty()) {
        placement.reason = "no other staff's fermata was found on a note or barline";
        return placement;
    }
    // The most common moment; of equally common ones the earliest (the map is in time order).
    auto chosen = votes.begin();
    for (auto at = votes.begin(); at != votes.end(); ++at)
        if (at->second.staves > chosen->second.staves) chosen = at;
    placement.moment = chosen->first;
    placement.glyph = 2 * chosen->second.inverted > chosen->second.staves ? 'u' : 'U';
    const SourceEntry* entry = SoundingAt(sources, staff, placement.moment);
    if (!entry) {
        placement.reason =
            "nothing on the staff sounds where the other staves hold, " + DescribeMoment(placement.moment);
        return placement;
    }
    placement.placed = true;
    placement.noteAt = entry->noteAt;
    return placement;
}

std::string DescribeMoment(const HoldMoment& moment) {
    if (moment.atEnd) return "at the end of the measure";
    if (moment.position == 0) return "at the start of the measure";
    char quarters[32];
    snprintf(quarters, sizeof quarters, "%.3g", static_cast<double>(moment.position) / kUnitsPerQuarter);
    return std::string(quarters) +
           (moment.position == kUnitsPerQuarter ? " quarter note" : " quarter notes") + " into the measure";
}

/*
 * Chooses, for one staff of one measure, the entry that should carry a fermata the other staves
 * have and it lacks, or says why none should. Place asks HoldOfOthers for the moment and type most
 * of the other staves hold with. It refuses when the staff already holds through a tie (HeldWith),
 * or when every other hold at that moment sits on a note tied from before it. Only then does it
 * let SoundingAt search the staff's entries. The returned placement carries the moment and glyph
 * even when it is not placed, so a message can name them.
 */
#include "host/model/fermata_placement.h"

namespace {

// Why a notation program would draw a fermata on the entry out of line; "" when it would not.
const char* Unfit(const ScoreTime& time, int32_t index) {
    const ModelEntry& entry = time.Entry(index);
    // The checks run in this order, so an invisible cue note is reported as invisible.
    if (entry.invisible) return entry.rest ? "an invisible rest" : "an invisible note";
    if (entry.cue) return "a cue-sized note";
    if (time.CrossesStaff(index)) return "a note crossing from another staff";
    return "";
}

}  // namespace

// One entry starting at the moment, else one sounding through it; at the end of the
// measure (where the staff's part reaches), one sounding up to it. The lowest layer wins,
// then the earlier in the text; grace notes take no time and are never chosen.
int32_t FermataPlacer::SoundingAt(int measure, int staff, const HoldMoment& moment,
                                  std::string& passed) const {
    int32_t at = moment.position;
    if (moment.atEnd) {
        at = _time.ReachOf(staff, measure);
        // A negative reach means the staff has nothing to measure the end by; passed stays empty,
        // so Place reports that nothing sounds.
        if (at < 0) return -1;
    }
    int32_t starting = -1, through = -1;
    auto better = [&](int32_t chosen, int32_t index) {
        const ModelEntry& entry = _time.Entry(index);
        return chosen < 0 || entry.layer < _time.Entry(chosen).layer ||
               (entry.layer == _time.Entry(chosen).layer && entry.textAt < _time.Entry(chosen).textAt);
    };
    for (const int32_t index : _time.EntriesOf(staff, measure)) {
        const ModelEntry& entry = _time.Entry(index);
        if (entry.grace) continue;
        const bool starts = !moment.atEnd && entry.start == at;
        // At the end, an entry ending exactly at the reach sounds up to it, and no entry can start
        // there; elsewhere an entry ending at the moment has stopped. Example: at 2 quarters in,
        // an entry from 1 to 3 sounds through it, and one from 1 to 2 does not.
        const bool sounds = entry.start < at && (moment.atEnd ? entry.end >= at : entry.end > at);
        if (!starts && !sounds) continue;
        if (const char* unfit = Unfit(_time, index); unfit[0]) {
            // Only the first unfit entry met is named in the reason.
            if (passed.empty()) passed = unfit;
            continue;
        }
        int32_t& chosen = starts ? starting : through;
        if (better(chosen, index)) chosen = index;
    }
    // An entry starting at the moment beats one only sounding through it, whatever their layers.
    return starting >= 0 ? starting : through;
}

FermataPlacement FermataPlacer::Place(int16_t measure, int16_t staff, const std::set<int16_t>& staves) const {
    FermataPlacement placement;
    const OthersHold others = HoldOfOthers(_time, measure, staff, staves);
    if (!others.Found()) {
        placement.reason = "no other staff's fermata was found on a note or barline";
        return placement;
    }
    placement.moment = others.moment;
    placement.glyph = others.glyph;
    if (const Hold* own = HeldWith(_time, staff, others.holds)) {
        placement.reason = "the staff holds with the others already: its fermata in measure " +
                           std::to_string(own->measure) + " stands on a note tied over the barline";
        return placement;
    }
    // Starts true and turns false once any hold at the chosen moment begins at its own onset; at
    // least one hold has that moment, since the moment was voted from them.
    bool tiedOver = true;
    int since = measure;
    for (const Hold* hold : others.holds) {
        if (hold->moment != others.moment) continue;
        tiedOver = tiedOver && hold->start < hold->onset;
        // since ends as the earliest measure where those tied notes begin, never later than this
        // one.
        since = std::min(since, _time.MeasureAt(hold->start));
    }
    if (tiedOver) {
        placement.reason =
            "the other staves' fermatas stand on notes tied over from " +
            (since < measure ? "measure " + std::to_string(since) : std::string("earlier in the measure")) +
            ": the fermata belongs where the tie begins";
        return placement;
    }
    std::string passed;
    placement.entry = SoundingAt(measure, staff, placement.moment, passed);
    if (placement.entry < 0) {
        placement.reason =
            (passed.empty() ? "nothing on the staff sounds" : "only " + passed + " sounds on the staff") +
            " where the other staves hold, " + DescribeMoment(placement.moment);
        return placement;
    }
    placement.placed = true;
    return placement;
}

/*
 * Lays the model's entries on one clock and indexes them for queries by staff, measure and entry.
 * The constructor sizes the score, then runs five passes in a fixed order. Measure starts come
 * first, since every onset and end adds one. The staff-by-measure cell index comes next, and the
 * later passes read it through EntriesOf. Then come the tie chains, which FindHolds copies into
 * each hold. Cells are laid out staff by staff, with each staff's measures in a row, and every
 * public query checks its staff and measure before it touches a cell.
 */
#include "host/model/score_time.h"

#include <algorithm>

// The score has as many measures as the largest of the measure-number list's length and any
// entry's or reach's measure. It has as many staves as the largest of the staff-name list's
// length, any entry's staff and any part's last staff.
ScoreTime::ScoreTime(const ScoreModel& model) : _model(model) {
    int measures = static_cast<int>(model.measureNumbers.size());
    _staves = static_cast<int>(model.staffNames.size());
    for (const ModelEntry& entry : model.entries) {
        measures = std::max<int>(measures, entry.measure);
        _staves = std::max<int>(_staves, entry.staff);
    }
    for (const ModelReach& reach : model.reaches) measures = std::max<int>(measures, reach.measure);
    for (const ModelPart& part : model.parts) _staves = std::max<int>(_staves, part.lastStaff);
    // There is one slot more than the measures: the last slot holds the end of the score, which
    // MeasureEnd of the last measure and MeasureAt read.
    _measureStarts.assign(static_cast<size_t>(measures) + 1, 0);
    // PlaceMeasures must run before the other passes, because Onset and End, which they use, add
    // the measure's start to an entry's offset.
    PlaceMeasures();
    IndexEntries();
    LinkTies();
    FindCrossings();
    FindHolds();
}

ScoreClock ScoreTime::MeasureStart(int measure) const {
    // Clamping to one past the last measure gives the end of the score. With 3 measures,
    // MeasureStart(5) reads slot 3, the end, and MeasureStart(0) reads slot 0, the start.
    const int clamped = std::clamp(measure, 1, MeasureCount() + 1);
    return _measureStarts[static_cast<size_t>(clamped - 1)];
}

int ScoreTime::MeasureAt(ScoreClock moment) const {
    if (MeasureCount() == 0) return 0;
    // The last measure starting at or before the moment; empty measures give way to the next.
    const auto after = std::upper_bound(_measureStarts.begin(), _measureStarts.end() - 1, moment);
    // The search leaves out the end-of-score slot. With measure lengths 4096, 0 and 4096, the
    // starts are 0, 4096, 4096 and 8192. Moment 4096 finds position 3, which is measure 3 and not
    // the empty measure 2. Moment 9000 clamps to 3, and a negative moment clamps to 1.
    return std::clamp(static_cast<int>(after - _measureStarts.begin()), 1, MeasureCount());
}

// Cells are staff-major: staff 2, measure 3 of a 10-measure score is cell 1*10 + 2 = 12. There is
// no range check here; callers check first.
size_t ScoreTime::Cell(int staff, int measure) const {
    return static_cast<size_t>(staff - 1) * static_cast<size_t>(MeasureCount()) +
           static_cast<size_t>(measure - 1);
}

// A cell's entries are the run of _order from its own start to the next cell's start, as
// IndexEntries wrote them.
std::span<const int32_t> ScoreTime::EntriesOf(int staff, int measure) const {
    if (staff < 1 || staff > _staves || measure < 1 || measure > MeasureCount()) return {};
    const size_t cell = Cell(staff, measure);
    return std::span<const int32_t>(_order).subspan(
        static_cast<size_t>(_cellStarts[cell]),
        static_cast<size_t>(_cellStarts[cell + 1] - _cellStarts[cell]));
}

// MeasureStart clamps an entry's measure, so an entry whose measure lies outside the score is
// timed from the score's start or end.
ScoreClock ScoreTime::Onset(int32_t index) const {
    const ModelEntry& entry = Entry(index);
    return MeasureStart(entry.measure) + entry.start;
}

// An end before the start counts as the start, so the span is never negative.
ScoreClock ScoreTime::End(int32_t index) const {
    const ModelEntry& entry = Entry(index);
    return MeasureStart(entry.measure) + std::max(entry.start, entry.end);
}

int ScoreTime::PartOf(int staff) const {
    if (staff < 1 || staff > _staves) return -1;
    return _partOfStaff[static_cast<size_t>(staff - 1)];
}

bool ScoreTime::OnePlayer(int part) const {
    return part >= 0 && static_cast<size_t>(part) < _onePlayer.size() &&
           _onePlayer[static_cast<size_t>(part)];
}

bool ScoreTime::HasNotes(int staff, int measure) const {
    if (staff < 1 || staff > _staves || measure < 1 || measure > MeasureCount()) return false;
    return _hasNotes[Cell(staff, measure)];
}

int32_t ScoreTime::ReachOf(int staff, int measure) const {
    if (staff < 1 || staff > _staves || measure < 1 || measure > MeasureCount()) return -1;
    return _reaches[Cell(staff, measure)];
}

// Returns -1 both for a staff outside the score and for a staff with no notes.
ScoreClock ScoreTime::LastNoteEnd(int staff) const {
    if (staff < 1 || staff > _staves) return -1;
    return _lastNoteEnd[static_cast<size_t>(staff - 1)];
}

// A linear scan from the measure after `measure`; a measure below 0 starts the scan at measure 1.
int ScoreTime::NextMeasureWithNotes(int staff, int measure) const {
    for (int later = std::max(measure, 0) + 1; later <= MeasureCount(); ++later)
        if (HasNotes(staff, later)) return later;
    return 0;
}

// A measure's holds are the run of _holds between its slot in _holdStarts and the next slot, which
// FindHolds fills after sorting by measure.
std::span<const Hold> ScoreTime::HoldsIn(int measure) const {
    if (measure < 1 || measure > MeasureCount()) return {};
    const auto first = static_cast<size_t>(_holdStarts[static_cast<size_t>(measure - 1)]);
    const auto last = static_cast<size_t>(_holdStarts[static_cast<size_t>(measure)]);
    return std::span<const Hold>(_holds).subspan(first, last - first);
}

// A measure lasts as far as its longest part's music reaches.
void ScoreTime::PlaceMeasures() {
    // There is one slot per measure, plus a last slot that is never read. Each measure's length is
    // the latest reach end, entry start or entry end in it. Measures above the count cannot occur,
    // because the constructor counted them.
    std::vector<int32_t> lengths(_measureStarts.size(), 0);
    for (const ModelReach& reach : _model.reaches)
        if (reach.measure >= 1)
            lengths[static_cast<size_t>(reach.measure - 1)] =
                std::max(lengths[static_cast<size_t>(reach.measure - 1)], reach.end);
    for (const ModelEntry& entry : _model.entries)
        if (entry.measure >= 1)
            lengths[static_cast<size_t>(entry.measure - 1)] =
                std::max({lengths[static_cast<size_t>(entry.measure - 1)], entry.start, entry.end});
    // Starts are running sums of the lengths, with a negative length counting as 0. Lengths 3072,
    // 0 and 4096 give starts 0, 3072 and 3072, and the score's end is 7168.
    for (size_t measure = 1; measure < _measureStarts.size(); ++measure)
        _measureStarts[measure] = _measureStarts[measure - 1] + std::max(lengths[measure - 1], 0);
}

// Sorts the entries into cells by counting, then derives the per-cell data from that index. An
// entry whose staff or measure falls outside the grid is left out of every cell, and so of every
// pass that reads cells.
void ScoreTime::IndexEntries() {
    const size_t cells = static_cast<size_t>(_staves) * static_cast<size_t>(MeasureCount());
    std::vector<int32_t> counts(cells + 1, 0);
    const auto& entries = _model.entries;
    const auto inScore = [&](const ModelEntry& entry) {
        return entry.staff >= 1 && entry.staff <= _staves && entry.measure >= 1 &&
               entry.measure <= MeasureCount();
    };
    for (const ModelEntry& entry : entries)
        if (inScore(entry)) ++counts[Cell(entry.staff, entry.measure) + 1];
    for (size_t cell = 0; cell < cells; ++cell) counts[cell + 1] += counts[cell];
    // _cellStarts keeps the starts before the fill loop uses counts as a per-cell write cursor
    // that it advances.
    _cellStarts = counts;
    _order.assign(static_cast<size_t>(counts[cells]), 0);
    // Entries land in model order within a cell, and the stable sort below keeps that order among
    // entries of equal start and layer.
    for (size_t index = 0; index < entries.size(); ++index)
        if (inScore(entries[index]))
            _order[static_cast<size_t>(counts[Cell(entries[index].staff, entries[index].measure)]++)] =
                static_cast<int32_t>(index);
    // Each cell keeps the latest end among the reaches whose staff range, clipped to the score,
    // covers it; it stays -1 where no reach does.
    _reaches.assign(cells, -1);
    for (const ModelReach& reach : _model.reaches)
        if (reach.measure >= 1 && reach.measure <= MeasureCount())
            for (int staff = std::max<int>(reach.firstStaff, 1);
                 staff <= std::min<int>(reach.lastStaff, _staves); ++staff)
                _reaches[Cell(staff, reach.measure)] =
                    std::max(_reaches[Cell(staff, reach.measure)], reach.end);
    _hasNotes.assign(cells, false);
    _lastNoteEnd.assign(static_cast<size_t>(_staves), -1);
    // The sort runs only when a cell is out of order, and it puts entries by their start within
    // the measure, then by layer.
    for (size_t cell = 0; cell < cells; ++cell) {
        const auto first = _order.begin() + _cellStarts[cell];
        const auto last = _order.begin() + _cellStarts[cell + 1];
        const auto inTime = [&](int32_t a, int32_t b) {
            const ModelEntry& x = Entry(a);
            const ModelEntry& y = Entry(b);
            return x.start != y.start ? x.start < y.start : x.layer < y.layer;
        };
        // A cell of one voice comes in time order from every importer.
        if (!std::is_sorted(first, last, inTime)) std::stable_sort(first, last, inTime);
        // Rests and grace notes do not count as notes, here or in the search for the last note
        // below.
        _hasNotes[cell] = std::any_of(
            first, last, [&](int32_t index) { return !Entry(index).rest && !Entry(index).grace; });
    }
    // Each staff's last note is in the last measure with notes.
    for (int staff = 1; staff <= _staves; ++staff)
        for (int measure = MeasureCount(); measure >= 1 && _lastNoteEnd[static_cast<size_t>(staff - 1)] < 0;
             --measure)
            for (const int32_t index : EntriesOf(staff, measure))
                if (!Entry(index).rest && !Entry(index).grace)
                    _lastNoteEnd[static_cast<size_t>(staff - 1)] =
                        std::max(_lastNoteEnd[static_cast<size_t>(staff - 1)], End(index));
    // A staff that lies in several parts' ranges belongs to the last of them, and a staff in none
    // keeps -1. _onePlayer gains one flag per part in part order, so it lines up with part
    // indices.
    _partOfStaff.assign(static_cast<size_t>(_staves), -1);
    for (size_t part = 0; part < _model.parts.size(); ++part) {
        const ModelPart& listed = _model.parts[part];
        for (int staff = std::max<int>(listed.firstStaff, 1);
             staff <= std::min<int>(listed.lastStaff, _staves); ++staff)
            _partOfStaff[static_cast<size_t>(staff - 1)] = static_cast<int>(part);
        _onePlayer.push_back(PlayedByOnePlayer(listed));
    }
}

// A tie joins an entry to the entry of the same staff that starts where it ends and shares a
// tied pitch: of the same voice when there is one, else of any.
void ScoreTime::LinkTies() {
    // The first pass links each tied entry forward to at most one continuation. The second walks
    // each chain from its head and gives every member the head's start and the tail's end.
    const auto& entries = _model.entries;
    _chains.resize(entries.size());
    // next[i] is the entry that entry i's tie continues into. continues[i] marks an entry already
    // claimed as the continuation of some entry.
    std::vector<int32_t> next(entries.size(), -1);
    std::vector<bool> continues(entries.size(), false);
    for (size_t at = 0; at < entries.size(); ++at) {
        const ModelEntry& entry = entries[at];
        const auto index = static_cast<int32_t>(at);
        // Skipped entries are those with no forward tie bits, grace notes, entries outside the
        // grid (only then is their own cell empty), and entries of no length, whose continuation
        // would start where they do.
        if (entry.tiedForward == 0 || entry.grace || EntriesOf(entry.staff, entry.measure).empty() ||
            End(index) <= Onset(index))
            continue;
        const ScoreClock end = End(index);
        int32_t found = -1;
        // The continuation starts in this measure or at the start of a later one.
        for (int later = entry.measure; later <= MeasureCount() && MeasureStart(later) <= end && found < 0;
             ++later) {
            // A candidate must start exactly at the tied entry's end, must not be a grace note and
            // must share a tie bit. The first one found in cell order wins, unless a later one
            // shares the entry's voice and the first does not.
            for (const int32_t candidate : EntriesOf(entry.staff, later)) {
                const ModelEntry& other = Entry(candidate);
                if (Onset(candidate) != end || other.grace || (other.tiedBack & entry.tiedForward) == 0)
                    continue;
                if (found < 0 || (other.voice == entry.voice && Entry(found).voice != entry.voice))
                    found = candidate;
            }
        }
        // Each entry continues at most one tie. Entries are linked in model order, so an earlier
        // entry that claims a continuation keeps it, and a later entry that finds the same one
        // stays unlinked.
        if (found >= 0 && !continues[static_cast<size_t>(found)]) {
            next[at] = found;
            continues[static_cast<size_t>(found)] = true;
        }
    }
    // Each chain from its first entry: links only go forward in time, so every walk ends.
    // Most notes are tied to nothing, and their chain is their own span.
    for (size_t first = 0; first < entries.size(); ++first) {
        const ModelEntry& entry = entries[first];
        // Applies the same clamp as MeasureStart, reading the starts directly.
        const ScoreClock measureStart = _measureStarts[static_cast<size_t>(
            std::clamp(static_cast<int>(entry.measure), 1, MeasureCount() + 1) - 1)];
        if (next[first] < 0 && !continues[first]) {
            _chains[first] = {measureStart + entry.start, measureStart + std::max(entry.start, entry.end)};
            continue;
        }
        // Members other than the head are written when their head is reached, whatever their own
        // place in model order.
        if (continues[first]) continue;
        const ScoreClock start = measureStart + entry.start;
        int32_t last = static_cast<int32_t>(first);
        while (next[static_cast<size_t>(last)] >= 0) last = next[static_cast<size_t>(last)];
        // The whole chain shares one span. A half note at 0 tied to a quarter at 2048 gives both
        // entries 0 to 3072.
        const ScoreClock end = End(last);
        for (int32_t at = static_cast<int32_t>(first); at >= 0; at = next[static_cast<size_t>(at)])
            _chains[static_cast<size_t>(at)] = {start, end};
    }
}

// A voice's own staff is the one most of its notes are drawn on. Only a part of several
// staves has voices that cross.
void ScoreTime::FindCrossings() {
    const auto& entries = _model.entries;
    _crosses.assign(entries.size(), false);
    for (const ModelPart& part : _model.parts) {
        const int first = std::max<int>(part.firstStaff, 1), last = std::min<int>(part.lastStaff, _staves);
        // A part of one staff, or one whose range clips to one staff or none, has no crossings,
        // and its entries stay false.
        if (last <= first) continue;
        const auto staves = static_cast<size_t>(last - first + 1);
        // Notes per voice and staff of the part; voices are numbered from 1 within it.
        std::vector<int> notes;
        // The table grows as higher voice numbers turn up, by a whole row of staves at a time,
        // since the largest voice is not known beforehand.
        auto count = [&](int voice, int staff) -> int& {
            const size_t at = static_cast<size_t>(voice) * staves + static_cast<size_t>(staff - first);
            if (at >= notes.size()) notes.resize(at + staves, 0);
            return notes[at];
        };
        // The first pass counts each voice's non-rest entries per staff, grace notes included.
        for (int staff = first; staff <= last; ++staff)
            for (int measure = 1; measure <= MeasureCount(); ++measure)
                for (const int32_t index : EntriesOf(staff, measure))
                    if (Entry(index).voice > 0 && !Entry(index).rest) ++count(Entry(index).voice, staff);
        // The second pass marks every entry of a positive voice, rests included, whose staff is
        // not its voice's home. A tie in the count goes to the lowest staff: voice 1 with 5 notes
        // on each of staves 1 and 2 has home 1, so its entries on staff 2 cross.
        for (int staff = first; staff <= last; ++staff)
            for (int measure = 1; measure <= MeasureCount(); ++measure)
                for (const int32_t index : EntriesOf(staff, measure)) {
                    const int voice = Entry(index).voice;
                    if (voice <= 0) continue;
                    int home = first;
                    for (int other = first; other <= last; ++other)
                        if (count(voice, other) > count(voice, home)) home = other;
                    _crosses[static_cast<size_t>(index)] = home != staff;
                }
    }
}

void ScoreTime::FindHolds() {
    const auto& entries = _model.entries;
    // Note and rest holds come from the cell index, so an entry outside the grid carries none.
    // Their tie-chain span comes from LinkTies, which must already have run.
    for (int measure = 1; measure <= MeasureCount(); ++measure) {
        for (int staff = 1; staff <= _staves; ++staff) {
            for (const int32_t index : EntriesOf(staff, measure)) {
                const ModelEntry& entry = entries[static_cast<size_t>(index)];
                if (entry.fermata == 0 || entry.grace) continue;
                _holds.push_back({entry.measure, entry.staff, index, Onset(index), ChainStart(index),
                                  ChainEnd(index), HoldMoment{false, entry.start}, entry.fermata});
            }
        }
    }
    // A barline fermata in a measure of the score becomes one hold per staff of its range, clipped
    // to the score. Each has no entry (-1), and its onset, start and end all stand at its moment:
    // the measure's end, its start, or its start plus the given position.
    for (const ModelBarlineFermata& barline : _model.barlineFermatas) {
        if (barline.measure < 1 || barline.measure > MeasureCount()) continue;
        const HoldMoment within = barline.at == BarlineAt::End     ? HoldMoment{true, 0}
                                  : barline.at == BarlineAt::Start ? HoldMoment{false, 0}
                                                                   : HoldMoment{false, barline.position};
        const ScoreClock moment =
            within.atEnd ? MeasureEnd(barline.measure) : MeasureStart(barline.measure) + within.position;
        for (int staff = std::max<int>(barline.firstStaff, 1);
             staff <= std::min<int>(barline.lastStaff, _staves); ++staff)
            _holds.push_back({barline.measure, static_cast<int16_t>(staff), -1, moment, moment, moment,
                              within, barline.glyph});
    }
    // The sort is stable, so holds with the same measure, staff and onset keep their order, with
    // note holds before barline holds.
    std::stable_sort(_holds.begin(), _holds.end(), [](const Hold& a, const Hold& b) {
        if (a.measure != b.measure) return a.measure < b.measure;
        if (a.staff != b.staff) return a.staff < b.staff;
        return a.onset < b.onset;
    });
    // _holdStarts[m-1] is the first hold of measure m or later. Holds in measures 1, 1 and 3 of a
    // 3-measure score give 0, 2 and 2, then the total 3, so HoldsIn(2) is empty.
    _holdStarts.assign(static_cast<size_t>(MeasureCount()) + 1, 0);
    size_t at = 0;
    for (int measure = 1; measure <= MeasureCount(); ++measure) {
        while (at < _holds.size() && _holds[at].measure < measure) ++at;
        _holdStarts[static_cast<size_t>(measure - 1)] = static_cast<int32_t>(at);
    }
    _holdStarts[static_cast<size_t>(MeasureCount())] = static_cast<int32_t>(_holds.size());
}

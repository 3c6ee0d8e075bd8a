/*
 * Reads the text of a Humdrum score and builds it into the host's parts, measures and entries.
 * Read goes through the lines in order and keeps the open spines, the **kern staves and the
 * measure being filled; each finished measure is moved into the list of measures once it holds
 * music. The staves are placed on the score the first time a barline or data line is met. Build
 * then groups the staves into parts and passes each part's entries on, measure by measure. Build
 * is to be called only after Read has returned true.
 */
#include "host/kern/kern_reader.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "host/kern/kern_token.h"
#include "host/model/measure_numbers.h"

namespace {

// Voices per staff that get a layer of their own; NumberLayers puts a staff's fifth and later
// spines in the last one.
constexpr int kLayers = 4;
constexpr double kLongestMeasure = 1 << 20;  // quarter notes; keeps positions within 32 bits

// Rounds to the nearest model unit, so a position or length that is a fraction of a unit is kept
// as a whole unit.
int32_t Units(double quarters) { return static_cast<int32_t>(std::lround(quarters * kModelUnitsPerQuarter)); }

// A number written after a prefix of the token ("*part2", "*staff12"); 0 when there is none.
int NumberAfter(std::string_view token, std::string_view prefix) {
    // The prefix alone and "*part0" both give 0, the same value as no number at all.
    if (!token.starts_with(prefix)) return 0;
    int value = 0;
    size_t at = prefix.size();
    // Reading stops at the first non-digit, so "*part2a" gives 2. It also stops once the value
    // reaches 100000: "*part1234567" gives 123456.
    for (; at < token.size() && token[at] >= '0' && token[at] <= '9' && value < 100000; ++at)
        value = value * 10 + (token[at] - '0');
    return at == prefix.size() ? 0 : value;
}

// A barline's number ("=12", "=12a:|!"): its digits and a letter after them; "" for none.
std::string BarlineNumber(std::string_view token) {
    // Every leading '=' is skipped, so a double barline "==" has no digits and gives "".
    size_t at = 0;
    while (at < token.size() && token[at] == '=') ++at;
    const size_t digits = at;
    while (at < token.size() && token[at] >= '0' && token[at] <= '9') ++at;
    if (at == digits) return "";
    // Only one lowercase letter is kept after the digits; the rest of the barline's signs are
    // dropped.
    if (at < token.size() && token[at] >= 'a' && token[at] <= 'z') ++at;
    return std::string(token.substr(digits, at - digits));
}

}  // namespace

// _text must outlive the reader: tokens are views into it, and textAt offsets are measured from
// its start.
KernReader::KernReader(std::string_view text, ImportContext& context)
    : _text(text), _context(context), _options(context.Options()) {}

std::string KernReader::AtLine() const { return "line " + std::to_string(_lineNumber); }

bool KernReader::Read(std::string& error) {
    // The loop ends when start moves past the text, so a last line without a newline is still
    // read.
    for (size_t start = 0; start < _text.size();) {
        size_t end = _text.find('\n', start);
        if (end == std::string_view::npos) end = _text.size();
        // Recorded before the line is read, so ReadBarline and ReadData can store where their
        // measure begins.
        _lineStart = start;
        ++_lineNumber;
        std::string_view line = _text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        // Once every spine has been terminated, only blank lines and global records may follow
        // without a warning.
        if (!_ended) {
            if (!ReadLine(line, error)) return false;
        } else if (!line.empty() && !line.starts_with("!!")) {
            // A file may hold several pieces one after another; the first is the score checked.
            _context.Warn(AtLine() + ": what follows the end of every spine is passed by");
            break;
        }
    }
    if (!_started) {
        error = "not Humdrum: no line of spines (**kern ...)";
        return false;
    }
    // A score whose spines end before any barline or data still gets its staves placed; this fails
    // when it holds no **kern spine.
    if (!_arranged && !ArrangeStaves(error)) return false;
    // Stores the last measure, if it holds music; its end needs no barline.
    CloseMeasure();
    return true;
}

bool KernReader::ReadLine(std::string_view line, std::string& error) {
    // Blank lines, global comments and reference records belong to no spine.
    if (line.empty() || line.starts_with("!!")) return true;
    // Before the line that opens the spines, only blank lines and global records are allowed.
    if (!_started && !line.starts_with("**")) {
        error = AtLine() + ": not Humdrum: music before the line that opens the spines (**kern ...)";
        return false;
    }
    // A score's staves and the spines beside them are a few per staff: a line of more is refused
    // before its tokens take the memory.
    const size_t mostSpines = 4 * static_cast<size_t>(std::max(_options.limits.maxStaves, 1));
    if (static_cast<size_t>(std::count(line.begin(), line.end(), '\t')) >= mostSpines) {
        error = AtLine() + ": more than " + std::to_string(mostSpines) + " spines";
        return false;
    }
    // A member buffer is reused from line to line, so its memory is not allocated again for each
    // line.
    std::vector<std::string_view>& tokens = _tokens;
    SplitKernTokens(line, tokens);
    if (!_started) return ReadExclusive(tokens);
    // Splits and joins change _spines only after the line that holds them has been read, so every
    // line must match the count left by the one before it.
    if (tokens.size() != _spines.size()) {
        error = AtLine() + ": " + std::to_string(tokens.size()) + " spines where " +
                std::to_string(_spines.size()) + (_spines.size() == 1 ? " is" : " are") +
                " open: the spine count changed without a split or join";
        return false;
    }
    // Every token of a line is of one kind: interpretation, comment, barline or data.
    const char kind = line[0] == '*' || line[0] == '!' || line[0] == '=' ? line[0] : '.';
    for (std::string_view token : tokens) {
        const char own =
            !token.empty() && (token[0] == '*' || token[0] == '!' || token[0] == '=') ? token[0] : '.';
        if (own == kind) continue;
        // When the kinds differ, a barline is named first, then an interpretation; otherwise one
        // token is a comment and the other data.
        const char* what = kind == '=' || own == '='   ? "a barline"
                           : kind == '*' || own == '*' ? "an interpretation"
                                                       : "a comment";
        error = AtLine() + ": " + what + " in some spines but not in others";
        return false;
    }
    switch (kind) {
        case '*':
            return ReadInterpretations(tokens, error);
        case '!':
            return true;
        case '=':
            // The first barline or data line places the staves, so only interpretations before it
            // can name staves.
            if (!_arranged && !ArrangeStaves(error)) return false;
            ReadBarline(tokens);
            return true;
        default:
            return (_arranged || ArrangeStaves(error)) && ReadData(tokens, error);
    }
}

// Each exclusive token becomes a spine. Only **kern spines get a staff, numbered left to right; a
// **text or **silbe before the first **kern marks no staff. Always returns true.
bool KernReader::ReadExclusive(const std::vector<std::string_view>& tokens) {
    _started = true;
    for (std::string_view token : tokens) {
        Spine& spine = _spines.emplace_back();
        if (token == "**kern") {
            spine.staff = static_cast<int>(_staves.size());
            _staves.emplace_back();
        } else if ((token == "**text" || token == "**silbe") && !_staves.empty()) {
            // Syllables belong to the **kern spine on their left: its notes are sung.
            _staves.back().sung = true;
        }
    }
    return true;
}

void KernReader::ReadStaffInterpretation(KernStaff& staff, std::string_view token) {
    // The first name given wins; substr(3) drops the *I" sign.
    if (token.starts_with("*I\"")) {
        if (staff.name.empty()) staff.name = CleanName(std::string(token.substr(3)));
    } else if (token.starts_with("*I'")) {
        if (staff.abbreviation.empty()) staff.abbreviation = CleanName(std::string(token.substr(3)));
    } else if (token.starts_with("*IC")) {
        // Only *ICvox marks the staff as sung; another class never clears the mark.
        staff.sung = staff.sung || token == "*ICvox";
    } else if (token.size() > 2 && token.starts_with("*I") && token[2] >= 'a' && token[2] <= 'z') {
        if (staff.instrument.empty()) staff.instrument = std::string(token.substr(2));
    } else if (int part = NumberAfter(token, "*part")) {
        staff.part = part;
    } else if (int number = NumberAfter(token, "*staff")) {
        staff.staffNumber = number;
    }
}

bool KernReader::ReadInterpretations(const std::vector<std::string_view>& tokens, std::string& error) {
    std::vector<Spine> next;
    next.reserve(_spines.size() + 1);
    for (size_t index = 0; index < tokens.size(); ++index) {
        const std::string_view token = tokens[index];
        // A copy: changes made on this line take effect in the list that replaces _spines.
        Spine spine = _spines[index];
        // This token is the new spine's exclusive interpretation. The spine keeps staff -1 even
        // when it is **kern.
        if (spine.added) {
            // A spine opened by *+ is named on the next line; a new **kern spine would be a
            // staff the score did not begin with, and is passed by.
            spine.added = false;
            if (token == "**kern")
                _context.Warn(AtLine() + ": a **kern spine opened in the middle of the score is passed by");
            next.push_back(spine);
            continue;
        }
        // Both subspines carry the parent's staff, cursor, cue mark and transposition, so they go
        // on from the same point in the measure.
        if (token == "*^") {
            next.push_back(spine);
            next.push_back(spine);
        } else if (token == "*v") {
            // Neighbours that all join become one spine; it keeps the first one's staff.
            size_t last = index;
            while (last + 1 < tokens.size() && tokens[last + 1] == "*v") ++last;
            if (last == index) {
                error = AtLine() + ": a spine joins no neighbour (*v alone)";
                return false;
            }
            for (size_t joined = index + 1; joined <= last; ++joined)
                spine.cursor = std::max(spine.cursor, _spines[joined].cursor);
            next.push_back(spine);
            // A run of three or more *v also merges into one spine; the loop goes on after the
            // run.
            index = last;
        } else if (token == "*x") {
            // Only the next token is checked, so *x pairs are read left to right, two at a time.
            if (index + 1 >= tokens.size() || tokens[index + 1] != "*x") {
                error = AtLine() + ": a spine exchanges with no neighbour (*x alone)";
                return false;
            }
            next.push_back(_spines[index + 1]);
            next.push_back(spine);
            ++index;
        } else if (token == "*+") {
            next.push_back(spine);
            // The new spine belongs to no staff until its exclusive interpretation, which is
            // passed by.
            next.push_back(Spine{-1, 0, true});
        } else if (token == "*-") {
            // A terminated spine is left out of the next list.
            continue;
        } else {
            if (spine.staff >= 0) {
                if (token == "*cue") spine.cue = true;
                if (token == "*Xcue") spine.cue = false;
                if (token.starts_with("*ITr")) ReadTransposition(spine, token.substr(4));
                // Names, instruments, parts and staff numbers count only until the staves are
                // placed; later ones are passed by.
                if (!_arranged) ReadStaffInterpretation(_staves[static_cast<size_t>(spine.staff)], token);
            }
            next.push_back(spine);
        }
    }
    // Layers depend on how many spines a staff has on the line, so they are numbered again only
    // when the count changes.
    const bool changed = next.size() != _spines.size();
    _spines = std::move(next);
    if (_spines.empty()) _ended = true;
    // Before the staves are placed, ArrangeStaves numbers the layers itself.
    if (changed && _arranged) NumberLayers();
    return true;
}

// For example, "d-1c-2" gives steps -1 and semitones -2. Any malformed text returns early and
// leaves the spine's earlier values in place.
void KernReader::ReadTransposition(Spine& spine, std::string_view interval) {
    // d and c each followed by a whole number, which may be negative: "d-1c-2".
    int values[2] = {};
    size_t at = 0;
    for (int part = 0; part < 2; ++part) {
        // "dc"[part] asks for 'd' first, then 'c'.
        if (at >= interval.size() || interval[at] != "dc"[part]) return;
        ++at;
        const bool negative = at < interval.size() && interval[at] == '-';
        if (negative) ++at;
        const size_t digits = at;
        // At most three digits are read; a fourth one leaves characters over, so the whole
        // interval is passed by.
        while (at < interval.size() && at - digits < 3 && interval[at] >= '0' && interval[at] <= '9')
            values[part] = values[part] * 10 + (interval[at++] - '0');
        if (at == digits) return;
        if (negative) values[part] = -values[part];
    }
    if (at != interval.size()) return;
    spine.transposeSteps = values[0];
    spine.transposeSemitones = values[1];
}

bool KernReader::ArrangeStaves(std::string& error) {
    // Set first, so the staves are placed only once, even when this fails.
    _arranged = true;
    // Spines of one *staffN share a staff; the right-most spine's staff is the top one.
    std::vector<int> staffOf(_staves.size(), -1);
    std::vector<int> order;  // of the staves' representative spines, top first
    // Going right to left gives the right-most **kern spine the top staff. For example, A(*staff1)
    // B(*staff2) C(*staff1) puts C on staff 1 and B on staff 2, and A shares C's staff.
    for (size_t spine = _staves.size(); spine-- > 0;) {
        const int number = _staves[spine].staffNumber;
        int shared = -1;
        // Only spines to the right, which are already placed, are searched; staffNumber 0 never
        // shares.
        if (number != 0)
            for (size_t other = spine + 1; other < _staves.size() && shared < 0; ++other)
                if (_staves[other].staffNumber == number) shared = staffOf[other];
        if (shared < 0) {
            shared = static_cast<int>(order.size());
            order.push_back(static_cast<int>(spine));
        }
        staffOf[spine] = shared;
    }
    _staffCount = static_cast<int>(order.size());
    for (size_t spine = 0; spine < _staves.size(); ++spine)
        _staves[spine].hostStaff = static_cast<int16_t>(std::min(staffOf[spine] + 1, int{INT16_MAX}));
    if (_staffCount == 0) {
        error = "no **kern spine: the file holds no music to check";
        return false;
    }
    // With 0 measures, only the staff count is checked against the limits.
    error = ScoreSizeError(_staffCount, 0, _options.limits);
    if (!error.empty()) return false;
    // -1 means the measure has neither a barline nor data yet; ReadData sets it to a pickup's
    // first line.
    _current.offset = -1;
    _current.entries.assign(static_cast<size_t>(_staffCount), {});
    _current.reach.assign(static_cast<size_t>(_staffCount), 0);
    _entriesInLayer.assign(static_cast<size_t>(_staffCount), std::vector<int>(kLayers, 0));
    NumberLayers();
    return true;
}

void KernReader::NumberLayers() {
    std::vector<int16_t> used(static_cast<size_t>(_staffCount), 0);
    // Spines are counted left to right on each host staff, so a staff's left-most spine is layer
    // 0. Spines of no staff are skipped.
    for (Spine& spine : _spines) {
        if (spine.staff < 0) continue;
        const int16_t staff = _staves[static_cast<size_t>(spine.staff)].hostStaff;
        int16_t& count = used[static_cast<size_t>(staff - 1)];
        // Warns once for each spine beyond the fourth.
        if (count == kLayers)
            _context.Warn(AtLine() + ": staff " + std::to_string(staff) +
                          " has more than four voices, voice " + std::to_string(count + 1) +
                          " shares layer 4 with an earlier one");
        spine.layer = std::min<int16_t>(count, kLayers - 1);
        ++count;
    }
}

// A measure is the music between two barlines, or before the first: a pickup. Barlines with no
// music between them open nothing.
void KernReader::CloseMeasure() {
    // A measure with no music is dropped, and its number with it.
    if (_currentHasData) _measures.push_back(std::move(_current));
    _current = KernMeasure{};
    _current.offset = -1;
    _current.entries.assign(static_cast<size_t>(_staffCount), {});
    _current.reach.assign(static_cast<size_t>(_staffCount), 0);
    _currentHasData = false;
    // The counts of entries per layer and every open spine's cursor start over with each measure.
    for (auto& layers : _entriesInLayer) std::fill(layers.begin(), layers.end(), 0);
    for (Spine& spine : _spines) spine.cursor = 0;
}

void KernReader::ReadBarline(const std::vector<std::string_view>& tokens) {
    // The previous measure is closed first, so the number read here belongs to the measure that
    // begins at this barline.
    CloseMeasure();
    for (size_t index = 0; index < tokens.size(); ++index) {
        // The first spine whose barline carries a number names the measure.
        if (_current.number.empty()) _current.number = BarlineNumber(tokens[index]);
        // A fermata on a barline holds at the end of the measure before it.
        const int staff = _spines[index].staff;
        // The fermata goes to the last stored measure, which is the one just closed when it held
        // music. Each host staff is listed once.
        if (staff >= 0 && tokens[index].find(';') != std::string_view::npos && !_measures.empty()) {
            std::vector<int16_t>& holding = _measures.back().barlineFermatas;
            const int16_t host = _staves[static_cast<size_t>(staff)].hostStaff;
            if (std::find(holding.begin(), holding.end(), host) == holding.end()) holding.push_back(host);
        }
    }
    _current.offset = static_cast<int64_t>(_lineStart);
}

bool KernReader::ReadData(const std::vector<std::string_view>& tokens, std::string& error) {
    if (!_currentHasData) {
        // The measure is counted: the score must still be one the host may hold.
        error = ScoreSizeError(_staffCount, static_cast<long long>(_measures.size()) + 1, _options.limits);
        if (!error.empty()) return false;
        if (_current.offset < 0) _current.offset = static_cast<int64_t>(_lineStart);
        _currentHasData = true;
    }
    for (size_t index = 0; index < tokens.size(); ++index) {
        Spine& spine = _spines[index];
        // Null tokens and other spines add no entry and leave the cursor where it was.
        if (spine.staff < 0 || tokens[index] == ".") continue;
        if (!ReadToken(spine, tokens[index], error)) return false;
    }
    return true;
}

bool KernReader::ReadToken(Spine& spine, std::string_view token, std::string& error) {
    // The token is a view into _text, so the difference in pointers is its offset in the whole
    // text.
    const size_t tokenAt = static_cast<size_t>(token.data() - _text.data());
    std::vector<KernNote>& notes = _notes;
    notes.clear();
    // A chord's notes are separated by spaces; a double space gives an empty piece, which is
    // skipped.
    for (size_t start = 0; start <= token.size();) {
        const size_t space = std::min(token.find(' ', start), token.size());
        const std::string_view text = token.substr(start, space - start);
        start = space + 1;
        if (text.empty()) continue;
        if (!ReadKernNote(text, notes.emplace_back())) {
            error = AtLine() + ": cannot read the **kern token " + Quoted(std::string(token));
            return false;
        }
    }
    if (notes.empty()) {
        error = AtLine() + ": an empty **kern token";
        return false;
    }
    const KernNote& first = notes.front();
    // Only the first note decides whether the chord is a grace note; its length comes from the
    // first note that has one.
    const bool grace = first.grace;
    const auto timed =
        std::find_if(notes.begin(), notes.end(), [](const KernNote& note) { return note.hasDuration; });
    if (!grace && timed == notes.end()) {
        error = AtLine() + ": the **kern token " + Quoted(std::string(token)) + " has no duration";
        return false;
    }
    // A grace note takes no time. Other lengths are clamped to kLongestMeasure.
    const double quarters = grace ? 0 : std::min(timed->quarters, kLongestMeasure);
    const KernStaff& staff = _staves[static_cast<size_t>(spine.staff)];
    const int16_t host = staff.hostStaff;
    int& count = _entriesInLayer[static_cast<size_t>(host - 1)][static_cast<size_t>(spine.layer)];
    // The count is compared before it is raised, so the warning comes once. With a limit of 100,
    // the 101st token warns and is left out, and so is every later one.
    if (count++ == _options.limits.maxEntriesPerLayer)
        _context.Warn(AtLine() + ": more than " + std::to_string(count - 1) +
                      " notes in one layer of staff " + std::to_string(host) + ", the rest left out");
    if (count <= _options.limits.maxEntriesPerLayer) {
        PendingEntry& entry = _current.entries[static_cast<size_t>(host - 1)].emplace_back();
        entry.staff = host;
        entry.layer = spine.layer;
        // The entry starts where the spine's cursor stood before this token.
        entry.position = Units(spine.cursor);
        entry.duration =
            static_cast<int16_t>(std::min<long>(INT16_MAX, std::lround(quarters * kModelUnitsPerQuarter)));
        entry.noteCount = 0;
        // A chord counts as a rest only when every one of its notes is a rest.
        const bool rest =
            std::all_of(notes.begin(), notes.end(), [](const KernNote& note) { return note.rest; });
        ModelEntry& model = entry.model;
        model.measure = static_cast<int16_t>(_measures.size() + 1);
        model.staff = host;
        model.layer = spine.layer;
        model.start = entry.position;
        model.end = Units(std::min(spine.cursor + quarters, kLongestMeasure));
        model.grace = grace;
        model.rest = rest;
        // Starts true and is ANDed with each note, so any visible note makes the entry visible.
        model.invisible = true;
        model.cue = spine.cue;
        model.textAt = tokenAt;
        for (const KernNote& note : notes) {
            model.invisible = model.invisible && note.invisible;
            if (note.fermata) model.fermata = 'U';
            if (!note.rest) {
                // The warning comes once, when the first note beyond the limit is met; notes
                // beyond the limit get no displacement.
                if (entry.noteCount == EXENTRY_MAX_NOTES)
                    _context.Warn(AtLine() + ": a chord of more than " + std::to_string(EXENTRY_MAX_NOTES) +
                                  " notes keeps its first " + std::to_string(EXENTRY_MAX_NOTES));
                if (entry.noteCount < EXENTRY_MAX_NOTES)
                    entry.displacements[entry.noteCount] =
                        static_cast<int16_t>(note.displacement + spine.transposeSteps);
                ++entry.noteCount;
                // The double modulo keeps the result between 0 and 11: pitch class 1 with -2
                // semitones gives (-1 % 12 + 12) % 12 = 11.
                const int pitchClass = ((note.pitchClass + spine.transposeSemitones) % 12 + 12) % 12;
                // A note with no pitch class (negative) sets no bit in the pitch, tie or mark
                // masks.
                const uint16_t bit = note.pitchClass < 0 ? 0 : static_cast<uint16_t>(1u << pitchClass);
                model.pitchClasses |= bit;
                if (note.tieStart) model.tiedForward |= bit;
                if (note.tieEnd) model.tiedBack |= bit;
            }
        }
        // The host draws a fermata on an entry once, whichever of its notes carries it.
        if (model.fermata != 0) _context.AddMark(entry, 'U');
        for (const KernNote& note : notes)
            for (char mark : note.marks) _context.AddMark(entry, static_cast<uint8_t>(mark));
    }
    // The cursor moves on even when the entry was left out, so later entries keep their places.
    spine.cursor = std::min(kLongestMeasure, spine.cursor + quarters);
    double& reach = _current.reach[static_cast<size_t>(host - 1)];
    // A staff's reach is the furthest cursor any of its spines got to in this measure.
    reach = std::max(reach, spine.cursor);
    return true;
}

std::vector<KernReader::KernPart> KernReader::Parts() const {
    std::vector<std::vector<size_t>> spinesOf(static_cast<size_t>(_staffCount));  // top first on each staff
    // Host staves are filled right to left, so each staff's spines are listed top first.
    for (size_t spine = _staves.size(); spine-- > 0;)
        spinesOf[static_cast<size_t>(_staves[spine].hostStaff - 1)].push_back(spine);
    // A part is a run of staves whose spines name one *partN; a staff without one is a part
    // of its own.
    std::vector<KernPart> parts;
    std::vector<int> numbers;
    for (int staff = 1; staff <= _staffCount; ++staff) {
        int number = 0;
        for (size_t spine : spinesOf[static_cast<size_t>(staff - 1)])
            if (number == 0) number = _staves[spine].part;
        // Only neighbouring staves with the same nonzero number join one part; the same number
        // further down starts a new part.
        if (number != 0 && !numbers.empty() && numbers.back() == number) {
            ++parts.back().outline.staves;
            continue;
        }
        parts.push_back({{}, static_cast<int16_t>(staff), false});
        numbers.push_back(number);
    }
    for (size_t index = 0; index < parts.size(); ++index) {
        KernPart& part = parts[index];
        std::string abbreviation;
        for (int staff = part.firstStaff; staff < part.firstStaff + part.outline.staves; ++staff) {
            for (size_t spine : spinesOf[static_cast<size_t>(staff - 1)]) {
                const KernStaff& read = _staves[spine];
                // The first name, abbreviation and instrument found on the part's staves, top
                // first, count.
                if (part.outline.name.empty()) part.outline.name = read.name;
                if (abbreviation.empty()) abbreviation = read.abbreviation;
                if (part.outline.instrument.empty()) part.outline.instrument = read.instrument;
                part.sung = part.sung || read.sung;
            }
        }
        // With no name, the abbreviation is used, then "Part N" when a number was given.
        if (part.outline.name.empty()) part.outline.name = abbreviation;
        if (part.outline.name.empty() && numbers[index] != 0)
            part.outline.name = "Part " + std::to_string(numbers[index]);
    }
    return parts;
}

void KernReader::Build(ScorePositions& positions) {
    const std::vector<KernPart> parts = Parts();
    if (_measures.empty()) _context.Warn("the score has no measures");
    for (const KernPart& part : parts) _context.AddPart(part.outline, part.firstStaff);
    std::vector<std::string> numbers;
    std::vector<int64_t> offsets;
    for (const KernMeasure& measure : _measures) {
        numbers.push_back(measure.number);
        offsets.push_back(measure.offset);
    }
    CountOnUnnumbered(numbers);
    _context.SetMeasures(numbers);
    ScoreModel* model = _options.model;
    std::vector<PendingEntry> pending;
    for (size_t index = 0; index < parts.size(); ++index) {
        const KernPart& part = parts[index];
        const int16_t last = static_cast<int16_t>(part.firstStaff + part.outline.staves - 1);
        // Voices are keyed by the staff's place in the part and the layer: the part's second
        // staff, layer 1, gives "1/1".
        VoiceLayers voices(part.outline.staves);
        for (size_t at = 0; at < _measures.size(); ++at) {
            KernMeasure& read = _measures[at];
            const int16_t measure = static_cast<int16_t>(at + 1);
            // A part's measure ends where the furthest of its staves reaches.
            double reach = 0;
            for (int16_t staff = part.firstStaff; staff <= last; ++staff)
                reach = std::max(reach, read.reach[static_cast<size_t>(staff - 1)]);
            for (int16_t staff : read.barlineFermatas)
                if (staff >= part.firstStaff && staff <= last)
                    _context.AddBarlineFermata(measure, staff, staff, BarlineAt::End, Units(reach), 'U');
            if (model) model->reaches.push_back({measure, part.firstStaff, last, Units(reach)});
            for (int16_t staff = part.firstStaff; staff <= last; ++staff) {
                for (PendingEntry& entry : read.entries[static_cast<size_t>(staff - 1)]) {
                    entry.model.voice = voices.VoiceId(std::to_string(staff - part.firstStaff) + "/" +
                                                       std::to_string(entry.layer));
                    // Entries are moved out of the stored measures, so Build is meant to run once.
                    pending.push_back(std::move(entry));
                }
            }
            _context.AddEntries(measure, pending);
        }
        // Every part is given the same barline offsets, one per measure.
        positions.AddPart(part.outline.staves, offsets);
        if (model) model->parts[index].lyrics = part.sung;
    }
    positions.FindLines(_text);
}

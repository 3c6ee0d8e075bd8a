#include "host/kern/kern_token.h"

#include <algorithm>
#include <cstring>

#include "host/model/score_model.h"

namespace {

// The characters the music font draws for the marks of a note besides fermatas; none of them
// is a fermata glyph.
struct MarkGlyph {
    char sign;
    char character;
};
constexpr MarkGlyph kMarkGlyphs[] = {{'^', '>'}, {'\'', '.'}, {'~', '-'}, {'`', '\''}, {',', ','}};

// The longest reciprocal duration taken: a note shorter than a 1/65536 takes no time.
constexpr int kLongestDigits = 5;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsStep(char c) { return (c >= 'a' && c <= 'g') || (c >= 'A' && c <= 'G'); }
bool IsAccidental(char c) { return c == '#' || c == '-' || c == 'n'; }
// Signs that qualify the pitch or accidental before them: X and x show it as editorial or
// cautionary, y hides it.
bool IsQualifier(char c) { return c == 'X' || c == 'x' || c == 'y'; }

// Where the signs of the note itself end, from its pitch or rest sign at `at`: the pitch's
// letters and accidentals (or the rest's r), and what qualifies them.
size_t AfterNoteSigns(std::string_view note, size_t at) {
    const char sign = note[at];
    while (at < note.size() && note[at] == sign) ++at;
    if (sign != 'r')
        while (at < note.size() && IsAccidental(note[at])) ++at;
    while (at < note.size() && IsQualifier(note[at])) ++at;
    return at;
}

// Reads a reciprocal at `at` (digits, and %N for a duration of N of them): the length in
// quarter notes; false when it is not one.
bool ReadReciprocal(std::string_view text, size_t& at, double& quarters) {
    const size_t first = at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    const std::string_view digits = text.substr(first, at - first);
    if (digits.find_first_not_of('0') == std::string_view::npos) {
        // 0 a breve, 00 a long, 000 a maxima.
        if (digits.size() > 3) return false;
        quarters = 4.0 * (1 << digits.size());
        return true;
    }
    if (digits.size() - std::min(digits.find_first_not_of('0'), digits.size()) > kLongestDigits) return false;
    double reciprocal = 0;
    for (char c : digits) reciprocal = reciprocal * 10 + (c - '0');
    double count = 1;
    if (at + 1 < text.size() && text[at] == '%' && IsDigit(text[at + 1])) {
        const size_t start = ++at;
        while (at < text.size() && IsDigit(text[at])) ++at;
        if (at - start > kLongestDigits) return false;
        count = 0;
        for (char c : text.substr(start, at - start)) count = count * 10 + (c - '0');
    }
    quarters = 4.0 * count / reciprocal;
    return true;
}

}  // namespace

bool ReadKernNote(std::string_view text, KernNote& note) {
    note = KernNote{};
    bool pitched = false, timed = false;
    int dots = 0, alter = 0;
    for (size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (IsDigit(c)) {
            if (timed || !ReadReciprocal(text, at, note.quarters)) return false;
            timed = true;
            continue;
        }
        if (IsStep(c)) {
            if (pitched) return false;
            size_t run = at;
            while (run < text.size() && text[run] == c) ++run;
            const int count = static_cast<int>(std::min<size_t>(run - at, 10));
            const bool lower = c >= 'a';
            const int octave = lower ? 3 + count : 4 - count;
            static constexpr char kSteps[] = "cdefgab";
            const int step = static_cast<int>(strchr(kSteps, lower ? c : c - 'A' + 'a') - kSteps);
            note.displacement = static_cast<int16_t>((octave - 4) * 7 + step);
            at = run;
            for (; at < text.size() && IsAccidental(text[at]); ++at)
                alter += text[at] == '#' ? 1 : text[at] == '-' ? -1 : 0;
            note.pitchClass = PitchClassOf(c, alter);
            pitched = true;
            continue;
        }
        switch (c) {
            case '.':
                ++dots;
                break;
            case 'r':
                note.rest = true;
                break;
            case ';':
                note.fermata = true;
                break;
            case 'q':
            case 'Q':
                note.grace = true;
                break;
            case '[':
                note.tieStart = true;
                break;
            case ']':
                note.tieEnd = true;
                break;
            case '_':
                note.tieStart = note.tieEnd = true;
                break;
            case 'y':
                // yy hides the whole note or rest.
                if (at + 1 < text.size() && text[at + 1] == 'y') {
                    note.invisible = true;
                    ++at;
                }
                break;
            default:
                for (const MarkGlyph& mark : kMarkGlyphs)
                    if (mark.sign == c && note.marks.find(mark.character) == std::string::npos)
                        note.marks += mark.character;
        }
        ++at;
    }
    if (!pitched && !note.rest) return false;
    // A y right after a rest's sign hides the rest.
    const size_t rest = text.find('r');
    if (note.rest && rest != std::string_view::npos) {
        const std::string_view qualifiers = text.substr(rest, AfterNoteSigns(text, rest) - rest);
        note.invisible = note.invisible || qualifiers.find('y') != std::string_view::npos;
    }
    // A rest's pitch only places it on the staff.
    if (note.rest) note.pitchClass = -1;
    note.hasDuration = timed;
    // Each dot adds half of what the one before it added.
    double added = note.quarters;
    for (int dot = 0; dot < std::min(dots, 8); ++dot) note.quarters += (added /= 2);
    return true;
}

size_t KernFermataPlace(std::string_view note) {
    size_t at = 0;
    while (at < note.size() && !IsStep(note[at]) && note[at] != 'r') ++at;
    if (at == note.size()) return std::string_view::npos;
    return AfterNoteSigns(note, at);
}

size_t KernTokenLength(std::string_view text, size_t at) {
    if (at >= text.size()) return 0;
    const size_t end = text.find_first_of("\t\r\n", at);
    return (end == std::string_view::npos ? text.size() : end) - at;
}

bool KernFermataInsertions(std::string_view text, size_t at, std::vector<TextInsertion>& insertions) {
    const std::string_view token = text.substr(std::min(at, text.size()), KernTokenLength(text, at));
    if (token.empty() || token == "." || token[0] == '*' || token[0] == '=' || token[0] == '!') return false;
    std::vector<TextInsertion> found;
    for (size_t start = 0; start <= token.size();) {
        const size_t space = std::min(token.find(' ', start), token.size());
        const std::string_view note = token.substr(start, space - start);
        KernNote read;
        if (!note.empty()) {
            if (!ReadKernNote(note, read)) return false;
            const size_t place = KernFermataPlace(note);
            if (place == std::string_view::npos) return false;
            if (!read.fermata) found.push_back({at + start + place, ";"});
        }
        start = space + 1;
    }
    insertions.insert(insertions.end(), found.begin(), found.end());
    return true;
}

void SplitKernTokens(std::string_view line, std::vector<std::string_view>& tokens) {
    tokens.clear();
    for (size_t start = 0;;) {
        const size_t tab = line.find('\t', start);
        tokens.push_back(
            line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) return;
        start = tab + 1;
    }
}

/*
 * Turns measures' number texts into the host's measure number regions. ParseMeasureNumber trims
 * the text and splits it at its first run of digits. AddMeasureNumberRegions walks the measures in
 * order and grows a run while each next number has the same prefix and suffix and a value one
 * higher per measure. It adds one region per run and can record the number each measure will show.
 */
#include "host/musicxml/measure_numbers.h"

#include <cstdint>

#include "host/musicxml/import_context.h"

namespace {

// The host's region record holds the start number in 16 bits and a 24-byte prefix and a
// 30-byte suffix field, each with its terminating zero.
constexpr int kLargestNumber = INT16_MAX;
constexpr size_t kPrefixRoom = 23;
constexpr size_t kSuffixRoom = 29;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

MeasureNumberText ParseMeasureNumber(const std::string& raw) {
    size_t begin = 0, end = raw.size();
    while (begin < end && IsBlank(raw[begin])) ++begin;
    while (end > begin && IsBlank(raw[end - 1])) --end;
    const std::string text = raw.substr(begin, end - begin);

    MeasureNumberText result;
    size_t digits = 0;
    while (digits < text.size() && !IsDigit(text[digits])) ++digits;
    if (digits == text.size()) return result;
    size_t after = digits;
    long long value = 0;
    while (after < text.size() && IsDigit(text[after])) {
        value = value * 10 + (text[after] - '0');
        // Checked at each digit, so the value never passes 32767 before the cast below: "40000"
        // gives no number.
        if (value > kLargestNumber) return result;
        ++after;
    }
    result.hasNumber = true;
    result.prefix = text.substr(0, digits);
    result.value = static_cast<int>(value);
    // Any later digits stay in the suffix: "12a3" gives prefix "", value 12 and suffix "a3".
    result.suffix = text.substr(after);
    return result;
}

void AddMeasureNumberRegions(HostDocument& document, const std::vector<std::string>& numbers,
                             std::vector<std::string>& warnings, std::vector<std::string>* shown) {
    const int count = static_cast<int>(numbers.size());
    // Reset first, so measures that no region takes keep "".
    if (shown) shown->assign(numbers.size(), "");
    int measure = 1;
    while (measure <= count) {
        const MeasureNumberText first = ParseMeasureNumber(numbers[measure - 1]);
        if (!first.hasNumber) {
            ++measure;
            continue;
        }
        int last = measure;
        while (last < count) {
            const MeasureNumberText next = ParseMeasureNumber(numbers[last]);
            // For "1", "2", "3a" the run is measures 1 to 2, since the suffix differs; "3a" then
            // begins its own region with value 3 and suffix "a".
            if (!next.hasNumber || next.prefix != first.prefix || next.suffix != first.suffix ||
                next.value != first.value + (last + 1 - measure))
                break;
            ++last;
        }
        // The region is still added with the whole prefix and suffix; only the warning and the
        // shown text reflect the host's shorter fields.
        if (first.prefix.size() > kPrefixRoom || first.suffix.size() > kSuffixRoom)
            warnings.push_back("measure " + std::to_string(measure) + ": the number " +
                               Quoted(numbers[measure - 1]) +
                               " has a prefix or suffix too long for the host, shown cut");
        document.AddMeasureNumberRegion(static_cast<int16_t>(measure), static_cast<int16_t>(last),
                                        static_cast<int16_t>(first.value), first.prefix, first.suffix);
        // The host keeps what its fields hold of the prefix and suffix.
        for (int at = measure; shown && at <= last; ++at)
            (*shown)[static_cast<size_t>(at - 1)] = first.prefix.substr(0, kPrefixRoom) +
                                                    std::to_string(first.value + (at - measure)) +
                                                    first.suffix.substr(0, kSuffixRoom);
        // The next run starts right after this one; measures without a number are stepped over at
        // the top of the loop.
        measure = last + 1;
    }
}

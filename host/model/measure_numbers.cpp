/*
 * Splits each measure's displayed number into a prefix, a counted integer and a suffix, and uses
 * that split twice. AddMeasureNumberRegions gathers consecutive measures whose integers rise by
 * one under the same prefix and suffix into one host region. CountOnUnnumbered fills empty numbers
 * in place, counting back from the first numbered measure and on from each later one. Both rely on
 * ParseMeasureNumber rejecting integers above 32767, so every region start and counted number fits
 * the host's 16-bit field.
 */
#include "host/model/measure_numbers.h"

#include <cstdint>

#include "host/model/import_context.h"

namespace {

// The host's region record holds the start number in 16 bits and a 24-byte prefix and a
// 30-byte suffix field, each with its terminating zero.
constexpr int kLargestNumber = INT16_MAX;
// Each field's size less its terminating zero: how many characters of prefix and suffix the host
// keeps, used both to warn and to cut the shown text.
constexpr size_t kPrefixRoom = 23;
constexpr size_t kSuffixRoom = 29;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// Blanks are trimmed first. The prefix is everything before the first digit and the suffix
// everything after the first run of digits, so "A7b" gives "A", 7, "b" and "12-13" gives "", 12,
// "-13". Text without digits, or whose digits pass 32767, returns the default with hasNumber
// false.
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
        // Checked after each digit, so the running value stops before it can overflow.
        if (value > kLargestNumber) return result;
        ++after;
    }
    result.hasNumber = true;
    result.prefix = text.substr(0, digits);
    result.value = static_cast<int>(value);
    result.suffix = text.substr(after);
    return result;
}

void AddMeasureNumberRegions(HostDocument& document, const std::vector<std::string>& numbers,
                             std::vector<std::string>& warnings, std::vector<std::string>* shown) {
    const int count = static_cast<int>(numbers.size());
    if (shown) shown->assign(numbers.size(), "");
    int measure = 1;
    while (measure <= count) {
        const MeasureNumberText first = ParseMeasureNumber(numbers[measure - 1]);
        if (!first.hasNumber) {
            ++measure;
            continue;
        }
        int last = measure;
        // numbers[last] is measure last + 1, which must show first.value plus its distance from
        // measure. For "1","2","","4","5a","6a" the regions are 1-2, 4 and 5-6: the empty measure
        // 3 ends the first run, and the changed suffix ends the second.
        while (last < count) {
            const MeasureNumberText next = ParseMeasureNumber(numbers[last]);
            if (!next.hasNumber || next.prefix != first.prefix || next.suffix != first.suffix ||
                next.value != first.value + (last + 1 - measure))
                break;
            ++last;
        }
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
        measure = last + 1;
    }
}

void CountOnUnnumbered(std::vector<std::string>& numbers) {
    const size_t count = numbers.size();
    size_t first = 0;
    while (first < count && !ParseMeasureNumber(numbers[first]).hasNumber) ++first;
    if (first == count) {
        for (size_t at = 0; at < count; ++at)
            if (numbers[at].empty()) numbers[at] = std::to_string(at + 1);
        return;
    }
    const int firstValue = ParseMeasureNumber(numbers[first]).value;
    for (size_t at = 0; at < first; ++at) {
        const long long value = static_cast<long long>(firstValue) - static_cast<long long>(first - at);
        if (numbers[at].empty() && value >= 0) numbers[at] = std::to_string(value);
    }
    // The last number counted, and where the next numbered measure stands.
    int last = firstValue;
    size_t nextNumbered = first;
    for (size_t at = first + 1; at < count; ++at) {
        const MeasureNumberText own = ParseMeasureNumber(numbers[at]);
        if (own.hasNumber) {
            last = own.value;
            continue;
        }
        if (!numbers[at].empty()) continue;  // a number of words only stays as it is
        // The next numbered measure is searched for again only once at has passed it. For
        // "","1","","","3" the function makes measure 1 "0" and measure 3 "2", and leaves measure
        // 4 empty because the next numbered measure already shows 3.
        if (nextNumbered <= at)
            for (nextNumbered = at + 1;
                 nextNumbered < count && !ParseMeasureNumber(numbers[nextNumbered]).hasNumber;
                 ++nextNumbered) {
            }
        const bool taken =
            nextNumbered < count && ParseMeasureNumber(numbers[nextNumbered]).value == last + 1;
        if (taken || last >= kLargestNumber) continue;
        numbers[at] = std::to_string(++last);
    }
}

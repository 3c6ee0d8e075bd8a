/*
 * Packs a file's outcome into bytes and reads it back. Writer appends numbers and length-prefixed
 * texts, and Reader consumes them with a bounds check before each read. Overloads of Put and Get
 * cover integers and pointers, strings, vectors, optionals, and records. Records are flattened
 * through the tuple that Fields returns. Put and Get walk the same Fields tuples in the same
 * order, so they stay in step. Decoding fails on the first short read and also when bytes are left
 * over.
 */
#include "cli/outcome_wire.h"

#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <vector>

namespace {

// Every number goes as 8 bytes in the machine's order (both ends are this program on this
// machine), every text and list as its length then its contents, a missing part as 0.
class Writer {
public:
    void Number(uint64_t value) { _bytes.append(reinterpret_cast<const char*>(&value), sizeof value); }
    void Text(const std::string& text) {
        Number(text.size());
        _bytes += text;
    }
    // Moving the buffer out leaves the writer's contents unspecified, so each Writer is taken
    // once.
    std::string Take() { return std::move(_bytes); }

private:
    std::string _bytes;
};

class Reader {
public:
    explicit Reader(std::string_view bytes) : _bytes(bytes) {}
    bool Number(uint64_t& value) {
        // Checking the remaining length first keeps memcpy inside the buffer; memcpy also avoids
        // an unaligned 8-byte load.
        if (Left() < sizeof value) return false;
        memcpy(&value, _bytes.data() + _at, sizeof value);
        _at += sizeof value;
        return true;
    }
    bool Text(std::string& text) {
        uint64_t size = 0;
        // The length is checked against what is left, so a corrupt length fails instead of
        // over-reading: with 10 bytes left, a size of 20 returns false.
        if (!Number(size) || size > Left()) return false;
        text.assign(_bytes.data() + _at, size);
        _at += size;
        return true;
    }
    // Never underflows: _at only advances after a check that the bytes are there.
    size_t Left() const { return _bytes.size() - _at; }

private:
    std::string_view _bytes;
    size_t _at = 0;
};

// Numbers, and the window: the host's handle in the process that showed the box, which
// travels as a number.
template <class T>
requires(std::is_integral_v<T> || std::is_pointer_v<T>) void Put(Writer& out, T value) {
    if constexpr (std::is_pointer_v<T>)
        out.Number(reinterpret_cast<uintptr_t>(value));
    else
        out.Number(static_cast<uint64_t>(value));
}
template <class T>
requires(std::is_integral_v<T> || std::is_pointer_v<T>) bool Get(Reader& in, T& value) {
    uint64_t number = 0;
    if (!in.Number(number)) return false;
    if constexpr (std::is_pointer_v<T>)
        value = reinterpret_cast<T>(static_cast<uintptr_t>(number));
    else
        value = static_cast<T>(number);
    return true;
}
void Put(Writer& out, const std::string& value) { out.Text(value); }
bool Get(Reader& in, std::string& value) { return in.Text(value); }

// The fields of each record, in the order they travel, for the record as it is sent (const)
// and as it is read back.
template <class Record, class Kind>
concept RecordOf = std::is_same_v<std::remove_const_t<Record>, Kind>;

template <RecordOf<Finding> Record>
auto Fields(Record& finding) {
    auto& [measure, measureNumber, staff, staffName, line, rule, note, detail] = finding;
    // std::tie yields a tuple of references, const ones for a const record, so Put and Get touch
    // the record's own fields.
    return std::tie(measure, measureNumber, staff, staffName, line, rule, note, detail);
}
template <RecordOf<MessageBoxCall> Record>
auto Fields(Record& box) {
    auto& [window, text, caption, type] = box;
    return std::tie(window, text, caption, type);
}
template <RecordOf<UnfixedFinding> Record>
auto Fields(Record& unfixed) {
    auto& [finding, reason] = unfixed;
    return std::tie(finding, reason);
}
template <RecordOf<IntendedFinding> Record>
auto Fields(Record& intended) {
    auto& [finding, reason] = intended;
    return std::tie(finding, reason);
}
template <RecordOf<FixOutcome> Record>
auto Fields(Record& fix) {
    auto& [copy, fixed, remaining, error] = fix;
    return std::tie(copy, fixed, remaining, error);
}
template <RecordOf<ScoreExcerpt> Record>
auto Fields(Record& excerpt) {
    auto& [measure, first, last, text, error] = excerpt;
    return std::tie(measure, first, last, text, error);
}
template <RecordOf<FileOutcome> Record>
auto Fields(Record& outcome) {
    auto& [file, entry, boxes, findings, intended, warnings, errors, fix, excerpts] = outcome;
    return std::tie(file, entry, boxes, findings, intended, warnings, errors, fix, excerpts);
}

// These declarations come before the vector and optional overloads so that their calls can reach
// the record overloads. The record overloads in turn, defined below, can see both. The functions
// sit in an unnamed namespace, where argument-dependent lookup from the records' types would not
// find them.
template <class Record>
requires requires(const Record& record) { Fields(record); }
void Put(Writer& out, const Record& record);
template <class Record>
requires requires(Record& record) { Fields(record); }
bool Get(Reader& in, Record& record);

template <class T>
void Put(Writer& out, const std::vector<T>& items) {
    out.Number(items.size());
    for (const T& item : items) Put(out, item);
}
template <class T>
bool Get(Reader& in, std::vector<T>& items) {
    // Every item takes at least one number: a count beyond that is no outcome's.
    uint64_t count = 0;
    // Each item needs at least 8 bytes, so with 80 bytes left a count above 10 is rejected before
    // resize could allocate for it.
    if (!in.Number(count) || count > in.Left() / sizeof count) return false;
    // resize default-constructs every item; a failure part-way leaves some filled, but
    // DecodeOutcome then discards the whole outcome.
    items.resize(count);
    for (T& item : items)
        if (!Get(in, item)) return false;
    return true;
}
template <class T>
void Put(Writer& out, const std::optional<T>& item) {
    out.Number(item ? 1 : 0);
    if (item) Put(out, *item);
}
template <class T>
bool Get(Reader& in, std::optional<T>& item) {
    uint64_t present = 0;
    // Only 0 and 1 are accepted as the presence marker; any other value makes the bytes no
    // outcome's.
    if (!in.Number(present) || present > 1) return false;
    item.reset();
    return present == 0 || Get(in, item.emplace());
}

template <class Record>
requires requires(const Record& record) { Fields(record); }
void Put(Writer& out, const Record& record) {
    // The comma fold writes the fields left to right, the order Get reads them.
    std::apply([&](const auto&... fields) { (Put(out, fields), ...); }, Fields(record));
}
template <class Record>
requires requires(Record& record) { Fields(record); }
bool Get(Reader& in, Record& record) {
    // The && fold stops at the first field that fails, leaving later fields untouched.
    return std::apply([&](auto&... fields) { return (Get(in, fields) && ...); }, Fields(record));
}

}  // namespace

std::string EncodeOutcome(const FileOutcome& outcome) {
    Writer out;
    Put(out, outcome);
    return out.Take();
}

std::optional<FileOutcome> DecodeOutcome(std::string_view bytes) {
    Reader in(bytes);
    FileOutcome outcome;
    // Leftover bytes fail decoding as well, so a buffer holding more than one outcome is not
    // accepted.
    if (!Get(in, outcome) || in.Left() != 0) return std::nullopt;
    return outcome;
}

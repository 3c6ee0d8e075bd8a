/*
 * Keeps the simulated host's records in one map per tag, keyed by a 64-bit order that Order packs
 * from the bytes a tag's key form uses. Lookup, neighbour walks and renumbering are therefore map
 * operations. KeyFromOrder turns an order back into a key, so EraseRecord and NextKey work with
 * normalised keys. CreateRecord picks free item numbers or incidents when asked, and the text and
 * staff builders rely on it to number raw texts, text blocks and staves. Entries live apart from
 * records, in a map of cell layers ordered by measure, staff and layer, with a remembered position
 * that spares a search when calls move from one cell to the next.
 */
#include "host/document.h"

#include <algorithm>
#include <cstring>

namespace {

template <class T>
T Read(const RecordKey& key, int offset) {
    return ReadKeyField<T>(key, offset);
}
template <class T>
void Write(RecordKey& key, int offset, T value) {
    WriteKeyField<T>(key, offset, value);
}

// Key order: the form's fields from the first to the last, as unsigned numbers; the bytes
// the form does not use count for nothing, so that any key finds its record without being
// normalised first (every record load asks).
uint64_t Order(uint32_t tag, const RecordKey& key) {
    // Each 16-bit field is read unsigned, so a negative incident such as -1 (0xFFFF) sorts after
    // every non-negative one.
    auto w = [&](int offset) { return static_cast<uint64_t>(Read<uint16_t>(key, offset)); };
    switch (FormOfTag(tag)) {
        case KeyForm::Number:
            return w(0) << 48;
        case KeyForm::Other:
            // Example: item 3, incident 1 gives 0x0003000100000000; bytes 4-7 play no part.
            return w(0) << 48 | w(2) << 32;
        case KeyForm::CellDetail:
            return w(0) << 48 | w(2) << 32 | w(4) << 16;
        case KeyForm::EntryDetail:
            // The 32-bit entry number fills the top half, so details sort by entry number before
            // incident.
            return static_cast<uint64_t>(Read<uint32_t>(key, 0)) << 32 | w(4) << 16;
        case KeyForm::StaffAtEntry:
            return w(0) << 48 | w(2) << 32 | Read<uint32_t>(key, 4);
    }
    return 0;
}

// The key an order stands for: the bytes its form uses, the rest zero.
RecordKey KeyFromOrder(uint32_t tag, uint64_t order) {
    RecordKey key{};
    switch (FormOfTag(tag)) {
        case KeyForm::EntryDetail:
            Write(key, 0, static_cast<uint32_t>(order >> 32));
            Write(key, 4, static_cast<uint16_t>(order >> 16));
            break;
        case KeyForm::StaffAtEntry:
            Write(key, 0, static_cast<uint16_t>(order >> 48));
            Write(key, 2, static_cast<uint16_t>(order >> 32));
            Write(key, 4, static_cast<uint32_t>(order));
            break;
        // Number, Other and CellDetail write the top four 16-bit words; words the form leaves zero
        // in the order come back as zero bytes.
        default:
            for (int i = 0; i < 4; ++i) Write(key, 2 * i, static_cast<uint16_t>(order >> (48 - 16 * i)));
    }
    return key;
}

// Where a form keeps its incident, or -1 for forms without one.
int IncidentOffset(KeyForm form) {
    switch (form) {
        case KeyForm::Other: return 2;
        case KeyForm::CellDetail:
        case KeyForm::EntryDetail: return 4;
        // Number and StaffAtEntry keys have no incident, so erasing one of them renumbers nothing.
        default: return -1;
    }
}

}  // namespace

KeyForm FormOfTag(uint32_t tag) {
    switch (tag) {
        case 0x67626366:  // clef definitions
        case 0x7478626C:  // raw texts of text blocks
        case 0x74787870:  // raw texts of text expressions
            return KeyForm::Number;
        case 0x64744D45:  // MIDI expressions
            return KeyForm::CellDetail;
        case 0x6564494D:  // articulations
        case EDTTUPLET2005_TAG:
        case 0x54654E44:  // a note-bound entry detail the tests define
            return KeyForm::EntryDetail;
        case 0x534F5343:  // staff attributes in effect at an entry
            return KeyForm::StaffAtEntry;
        default:
            return KeyForm::Other;
    }
}

RecordKey OtherKey(uint16_t item, int16_t incident) {
    RecordKey key{};
    Write(key, 0, item);
    Write(key, 2, incident);
    return key;
}
RecordKey NumberKey(int16_t number) {
    RecordKey key{};
    Write(key, 0, number);
    return key;
}
RecordKey CellKey(uint16_t staff, uint16_t measure, int16_t incident) {
    RecordKey key{};
    Write(key, 0, staff);
    Write(key, 2, measure);
    Write(key, 4, incident);
    return key;
}
RecordKey EntryDetailKey(int32_t entryNumber, int16_t incident) {
    RecordKey key{};
    Write(key, 0, entryNumber);
    Write(key, 4, incident);
    return key;
}

// The font list starts empty, so Times becomes font number 0.
HostDocument::HostDocument() { FontNumber("Times"); }

const Bytes* HostDocument::FindRecord(uint32_t tag, const RecordKey& key) const {
    auto byTag = _records.find(tag);
    if (byTag == _records.end()) return nullptr;
    auto record = byTag->second.find(Order(tag, key));
    return record == byTag->second.end() ? nullptr : &record->second;
}

Bytes* HostDocument::FindRecord(uint32_t tag, const RecordKey& key) {
    // Delegates to the const lookup; this object is not const here, so the record is handed out
    // writable.
    return const_cast<Bytes*>(static_cast<const HostDocument*>(this)->FindRecord(tag, key));
}

void HostDocument::SetRecord(uint32_t tag, const RecordKey& key, Bytes bytes) {
    // Creates the tag's map if needed and replaces any record already stored under an equal order.
    _records[tag][Order(tag, key)] = std::move(bytes);
}

bool HostDocument::EraseRecord(uint32_t tag, const RecordKey& key) {
    auto byTag = _records.find(tag);
    if (byTag == _records.end()) return false;
    // Normalised so that writing a new incident into it below yields exactly the keys the map
    // holds.
    const RecordKey normal = KeyFromOrder(tag, Order(tag, key));
    if (byTag->second.erase(Order(tag, normal)) == 0) return false;
    // Later incidents of the same owner move down by one, as the host renumbers them.
    const int offset = IncidentOffset(FormOfTag(tag));
    if (offset < 0) return true;
    const int16_t removed = Read<int16_t>(normal, offset);
    // Example: incidents 0, 1 and 2 of item 5; erasing 0 moves 1 to 0 and 2 to 1, then stops at
    // the missing 3. The walk ends at the first gap, so incidents beyond a gap keep their numbers.
    for (int16_t incident = removed + 1;; ++incident) {
        RecordKey later = normal;
        Write(later, offset, incident);
        auto found = byTag->second.find(Order(tag, later));
        if (found == byTag->second.end()) break;
        Bytes bytes = std::move(found->second);
        byTag->second.erase(found);
        Write(later, offset, static_cast<int16_t>(incident - 1));
        byTag->second[Order(tag, later)] = std::move(bytes);
    }
    return true;
}

bool HostDocument::NextKey(uint32_t tag, RecordKey& key, bool forward) const {
    auto byTag = _records.find(tag);
    if (byTag == _records.end()) return false;
    const auto& records = byTag->second;
    const uint64_t here = Order(tag, key);
    // Forward takes the first order strictly above the key; backward takes lower_bound and steps
    // back once, giving the last order strictly below. The key need not name an existing record.
    auto it = forward ? records.upper_bound(here) : records.lower_bound(here);
    if (forward) {
        if (it == records.end()) return false;
    } else {
        if (it == records.begin()) return false;
        --it;
    }
    const RecordKey found = KeyFromOrder(tag, it->first);
    // Only the bytes the form uses are copied (2, 4 or 8), leaving the caller's other key bytes as
    // they were.
    const int used = FormOfTag(tag) == KeyForm::Number ? 2 : (FormOfTag(tag) == KeyForm::Other ? 4 : 8);
    memcpy(key.bytes, found.bytes, used);
    return true;
}

bool HostDocument::CreateRecord(uint32_t tag, RecordKey& key, Bytes bytes) {
    const KeyForm form = FormOfTag(tag);
    // operator[] creates an empty map for the tag even when the creation then fails.
    auto& records = _records[tag];
    auto exists = [&](const RecordKey& candidate) { return records.count(Order(tag, candidate)) != 0; };
    // Example: with items 1 and 2 present, an item of 0xFFFF becomes 3. For these forms only the
    // item is chosen; the incident is kept as given.
    if ((form == KeyForm::Other || form == KeyForm::Number) && Read<uint16_t>(key, 0) == 0xFFFF) {
        Write(key, 0, static_cast<uint16_t>(1));
        while (exists(key)) Write(key, 0, static_cast<uint16_t>(Read<uint16_t>(key, 0) + 1));
    } else if (int offset = IncidentOffset(form); offset >= 0 && Read<int16_t>(key, offset) == -1) {
        // Incidents are chosen from 0 upward, taking the first one not in use.
        Write(key, offset, static_cast<int16_t>(0));
        while (exists(key)) Write(key, offset, static_cast<int16_t>(Read<int16_t>(key, offset) + 1));
    } else if (exists(key)) {
        // An explicit key never overwrites an existing record; SetRecord does that.
        return false;
    }
    records[Order(tag, key)] = std::move(bytes);
    return true;
}

int HostDocument::RecordCount(uint32_t tag) const {
    auto byTag = _records.find(tag);
    return byTag == _records.end() ? 0 : static_cast<int>(byTag->second.size());
}

int16_t HostDocument::SlotToStaff(int16_t slot) const {
    // Slots are 1-based; a slot outside 1..StaffCount answers 0.
    return slot >= 1 && slot <= StaffCount() ? _slots[slot - 1] : 0;
}

int16_t HostDocument::StaffToSlot(int16_t staff) const {
    auto it = std::find(_slots.begin(), _slots.end(), staff);
    // Answers the first slot holding the staff, or 0 when no slot holds it.
    return it == _slots.end() ? 0 : static_cast<int16_t>(it - _slots.begin() + 1);
}

void HostDocument::SetSlotOrder(const std::vector<int16_t>& staves) { _slots = staves; }

int16_t HostDocument::FontNumber(const std::string& name) {
    auto it = std::find(_fonts.begin(), _fonts.end(), name);
    if (it != _fonts.end()) return static_cast<int16_t>(it - _fonts.begin());
    _fonts.push_back(name);
    return static_cast<int16_t>(_fonts.size() - 1);
}

const std::string* HostDocument::FontName(int16_t number) const {
    return number >= 0 && number < static_cast<int>(_fonts.size()) ? &_fonts[number] : nullptr;
}

int16_t HostDocument::AddRawText(const std::string& enigmaText, uint32_t rawTag) {
    RecordKey key = NumberKey(-1);  // the document chooses the number
    Bytes bytes(enigmaText.begin(), enigmaText.end());
    // The stored text ends with a zero byte.
    bytes.push_back(0);
    CreateRecord(rawTag, key, std::move(bytes));
    return Read<int16_t>(key, 0);
}

int16_t HostDocument::AddTextBlock(const std::string& enigmaText, uint32_t rawTag) {
    const int16_t raw = AddRawText(enigmaText, rawTag);
    Bytes block(26, 0);
    // The 26-byte block names its raw text by the number in its first two bytes, in the host's
    // byte order.
    memcpy(block.data(), &raw, sizeof raw);
    // An item of 0xFFFF lets CreateRecord choose the block's number.
    RecordKey key = OtherKey(0xFFFF);
    CreateRecord(0x534F5458, key, std::move(block));
    return Read<int16_t>(key, 0);
}

int16_t HostDocument::AddStaff(const std::string& fullName, int16_t staffNumber) {
    // Number 0 asks for the lowest number from 1 that no slot holds yet.
    if (staffNumber == 0)
        for (staffNumber = 1; std::count(_slots.begin(), _slots.end(), staffNumber);) ++staffNumber;
    Bytes staff(114, 0);
    const uint16_t nameBlock = static_cast<uint16_t>(AddTextBlock(fullName));
    // The staff record keeps its name's text block number at byte 30.
    memcpy(staff.data() + 30, &nameBlock, sizeof nameBlock);
    // Replaces any record already under this staff number.
    SetRecord(0x534F4953, OtherKey(static_cast<uint16_t>(staffNumber)), std::move(staff));
    // Appended, so the new staff is last in score order.
    _slots.push_back(staffNumber);
    return staffNumber;
}

EXENTRY& HostDocument::AddEntry(int16_t staff, int16_t measure, int16_t layer, int32_t position,
                                int16_t duration, const std::vector<int16_t>& displacements) {
    return AddEntry(staff, measure, layer, position, duration, displacements.data(),
                    static_cast<int>(displacements.size()));
}

EXENTRY& HostDocument::AddEntry(int16_t staff, int16_t measure, int16_t layer, int32_t position,
                                int16_t duration, const int16_t* displacements, int count) {
    // The cell layer is created when it is missing.
    return AddEntry(CellLayerAt(staff, measure, layer), measure, position, duration, displacements, count);
}

EXENTRY& HostDocument::AddEntry(CellLayer& cell, int16_t measure, int32_t position, int16_t duration,
                                const int16_t* displacements, int count) {
    // The measure count only grows here.
    if (measure > _measureCount) _measureCount = measure;
    // Written in place: a score's entries are the bulk of the document.
    EXENTRY& entry = cell.entries.emplace_back();
    // Entry numbers come from one counter starting at 1, so they rise in the order entries are
    // added.
    entry.entryNumber = NextEntryNumber();
    entry.duration = duration;
    entry.position = position;
    // Displacements beyond EXENTRY_MAX_NOTES are dropped; a zero or negative count makes a rest
    // without ENTRY_NOTE.
    count = std::clamp(count, 0, EXENTRY_MAX_NOTES);
    entry.noteCount = static_cast<int16_t>(count);
    if (count > 0) entry.flags |= ENTRY_NOTE;
    for (int i = 0; i < count; ++i) {
        entry.notes[i].displacement = displacements[i];
        entry.notes[i].noteID = static_cast<int16_t>(i + 1);
        // Note IDs count from 1, and each note repeats its number in the upper 16 bits of its
        // flags.
        entry.notes[i].flags = NOTE_CREATED | (static_cast<uint32_t>(i + 1) << 16);
    }
    // The reference points into the cell layer's vector and stays valid only until another entry
    // is added to that layer.
    return entry;
}

HostDocument::Cells::iterator HostDocument::NearCell(const CellPlace& key, bool& found) {
    // Example: with the hint at (measure 3, staff 1, layer 1) and the next cell at (4, 1, 1),
    // asking for (3, 2, 1) returns that next cell with found false, which is where the new cell
    // belongs.
    if (_cellHint.valid) {
        const auto at = _cellHint.at;
        const auto next = std::next(at);
        if (at->first == key) {
            found = true;
            return at;
        }
        if (at->first < key && (next == _cells.end() || !(next->first < key))) {
            // Right after the hint: the key is there, or goes there.
            found = next != _cells.end() && next->first == key;
            return next;
        }
    }
    // Either way the iterator returned is the lower bound, so CellLayerAt can pass it as the
    // insertion hint.
    const auto place = _cells.lower_bound(key);
    found = place != _cells.end() && place->first == key;
    return place;
}

CellLayer* HostDocument::FindCellLayer(int16_t staff, int16_t measure, int16_t layer) {
    bool found = false;
    const auto place = NearCell({measure, staff, layer}, found);
    // The hint moves only to a cell that exists; a miss leaves it where it was.
    if (!found) return nullptr;
    _cellHint.valid = true;
    _cellHint.at = place;
    return &place->second;
}

CellLayer& HostDocument::CellLayerAt(int16_t staff, int16_t measure, int16_t layer) {
    const CellPlace key{measure, staff, layer};
    bool found = false;
    auto place = NearCell(key, found);
    // Inserting into a std::map leaves other iterators valid, so the stored hint stays usable
    // after later insertions.
    if (!found) place = _cells.emplace_hint(place, key, CellLayer{});
    _cellHint.valid = true;
    _cellHint.at = place;
    return place->second;
}

EXENTRY* HostDocument::FindEntry(int32_t entryNumber) {
    // Walks every cell in measure, staff, layer order; the first entry with the number is
    // returned.
    for (auto& [where, cell] : _cells)
        for (EXENTRY& entry : cell.entries)
            if (entry.entryNumber == entryNumber) return &entry;
    return nullptr;
}

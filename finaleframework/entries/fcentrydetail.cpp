/*
 * Loads, walks and saves records attached to a note entry, addressed by entry number at key bytes
 * 0-3 and incident at bytes 4-5. Plain details are created under incident -1. Note-ID details are
 * found by scanning the entry's incidents for the note's ID, then saved over, created or erased.
 * After each create or save, the object's key takes over the key the call used, and the entry or
 * note flag is set or cleared.
 */
#include "finaleframework/entries/fcentrydetail.h"

#include <memory>

#include "finaleframework/collections/fccollection.h"
#include "finaleframework/entries/fcnoteentry.h"
#include "finalepdk/finalepdk.h"

namespace {

RecordKey DetailKey(int32_t entryNumber, int16_t incident) {
    RecordKey key{};
    WriteKeyField<int32_t>(key, 0, entryNumber);
    WriteKeyField<int16_t>(key, 4, incident);
    return key;
}

// Only the low 16 bits of the host's result count: any nonzero result is success.
bool Succeeded(int16_t result) { return (result & 0xFFFF) != 0; }

// Takes over the entry number and incident of a local key; bytes 6-7 stay as they were.
void TakeKey(RecordKey& target, const RecordKey& source) {
    WriteKeyField<int32_t>(target, 0, ReadKeyField<int32_t>(source, 0));
    WriteKeyField<int16_t>(target, 4, ReadKeyField<int16_t>(source, 4));
}

}  // namespace

bool __FCEntryDetail::_EnsureBlock() {
    if (!_dataBlock) _dataBlock = Allocate();
    // A block that cannot be allocated or holds nothing stops the saves that need it.
    return _dataBlock != nullptr && _Capacity() > 0;
}

bool __FCEntryDetail::Load(int32_t entryNumber, int16_t incident) {
    WriteKeyField<int32_t>(_recordKey, 0, entryNumber);
    WriteKeyField<int16_t>(_recordKey, 4, incident);
    return LoadDataBlock();
}

bool __FCEntryDetail::SaveAs(int32_t entryNumber, int16_t incident) {
    WriteKeyField<int32_t>(_recordKey, 0, entryNumber);
    WriteKeyField<int16_t>(_recordKey, 4, incident);
    return Save();
}

bool __FCEntryDetail::LoadFirst() {
    if (!_noteEntry) return false;
    return Load(_noteEntry->GetEntryNumber(), 0);
}

// The walk ends at the last incident a key can hold rather than wrapping round to the
// negative ones.
bool __FCEntryDetail::LoadNext() {
    const int16_t incident = GetIncident();
    if (incident == INT16_MAX) return false;
    WriteKeyField<int16_t>(_recordKey, 4, static_cast<int16_t>(incident + 1));
    if (LoadDataBlock()) return true;
    // On a failed step the incident goes back, so the key still names the last record loaded.
    WriteKeyField<int16_t>(_recordKey, 4, incident);
    return false;
}

void __FCEntryDetail::_SetEntryFlag(FCNoteEntry* entry, bool on) {
    if (entry) entry->_SetEntryFlag(ENTRY_NOTE_DETAILS, on);
}

// The held record bytes are sent as the object has them; a record never loaded is sent
// from the class's own (cleared) storage, never from a missing block.
bool __FCEntryDetail::SaveNew() {
    if (!_noteEntry || !_EnsureBlock()) return false;
    // Incident -1 asks for a new record; the key as the call left it is taken over after success.
    RecordKey key = DetailKey(GetEntryNumber(), -1);
    const uint32_t size = std::min(DataSize(), _Capacity());
    if (!Succeeded(FX_CreateEData(Tag(), &key, _dataBlock, size, FINALE_FRAMEWORK_VERSION))) return false;
    TakeKey(_recordKey, key);
    _SetEntryFlag(_noteEntry, true);
    return true;
}

bool __FCEntryDetail::_HasAnyMod(FCNote* note) {
    if (!note) return false;
    uint8_t scratch[SCRATCH_SIZE];
    // Probes incident 0 of the entry into scratch memory; success means a record of this tag still
    // exists for the entry.
    uint32_t size = std::min(DataSize(), SCRATCH_SIZE);
    RecordKey key = DetailKey(note->_GetEntryNumber(), 0);
    return Succeeded(FX_LoadEData(Tag(), &key, scratch, &size, FINALE_FRAMEWORK_VERSION));
}

// A host that answers every incident is stopped at the last incident a key can hold.
int16_t __FCEntryDetailNoteID::_ScanForNoteID(FCNote* note) {
    if (!note) return -1;
    const int16_t id = note->GetNoteID();
    const uint32_t capacity = std::min(DataSize(), SCRATCH_SIZE);
    uint8_t scratch[SCRATCH_SIZE];
    // k is wider than int16_t, so the loop can reach INT16_MAX and still end. The first incident
    // that fails to load ends the search with -1. For example, IDs 2 and 5 at incidents 0 and 1
    // give 1 for the note with ID 5.
    for (int32_t k = 0; k <= INT16_MAX; ++k) {
        // Cleared on each pass so a shorter record leaves no bytes of the one before.
        memset(scratch, 0, sizeof scratch);
        uint32_t size = capacity;
        RecordKey key = DetailKey(note->_GetEntryNumber(), static_cast<int16_t>(k));
        if (!Succeeded(FX_LoadEData(Tag(), &key, scratch, &size, FINALE_FRAMEWORK_VERSION))) return -1;
        if (_IsNoteIDMatch(scratch, id)) return static_cast<int16_t>(k);
    }
    return -1;
}

bool __FCEntryDetailNoteID::SaveAt(FCNote* note) {
    if (!note || !_EnsureBlock()) return false;
    const int16_t incident = _ScanForNoteID(note);
    RecordKey key = DetailKey(note->_GetEntryNumber(), incident);
    // The note's ID goes into the block before sending, so a later scan finds this record.
    _SetNoteID(note->GetNoteID());
    const uint32_t size = std::min(DataSize(), _Capacity());
    const int16_t result = incident == -1
                               ? FX_CreateEData(Tag(), &key, _dataBlock, size, FINALE_FRAMEWORK_VERSION)
                               : FX_SaveEData(Tag(), &key, _dataBlock, size, FINALE_FRAMEWORK_VERSION);
    if (!Succeeded(result)) return false;
    TakeKey(_recordKey, key);
    _SetNoteFlag(note, true);
    return true;
}

bool __FCEntryDetailNoteID::EraseAt(FCNote* note) {
    if (!note) return false;
    RecordKey key = DetailKey(note->_GetEntryNumber(), _ScanForNoteID(note));
    if (!Succeeded(FX_DeleteEData(Tag(), &key, FINALE_FRAMEWORK_VERSION))) return false;
    // The note flag is withdrawn only when no record is left at incident 0 of the entry.
    if (!_HasAnyMod(note)) _SetNoteFlag(note, false);
    TakeKey(_recordKey, key);
    // Incident -1 leaves the object naming no stored record.
    WriteKeyField<int16_t>(_recordKey, 4, -1);
    return true;
}

void __FCCollectionEntryDetail::LoadAll(uint32_t version) {
    if (!_noteEntry) return;
    // Cleared first, so loading again does not add the records twice. The prototype is deleted on
    // return, and each record is kept as a clone, up to FC_MAX_RECORD_WALK elements.
    _Clear();
    std::unique_ptr<__FCEntryDetail> prototype(static_cast<__FCEntryDetail*>(CreateElement(version)));
    prototype->SetNoteEntry(_noteEntry);
    prototype->_customTag = _customTag;
    prototype->_SetEntryNumber(_noteEntry->GetEntryNumber());
    if (prototype->LoadFirst()) {
        do {
            auto* element = static_cast<__FCEntryDetail*>(prototype->CreateClone());
            if (element) element->SetNoteEntry(_noteEntry);
            _AddWalked(element);
        } while (_elementCount < FC_MAX_RECORD_WALK && prototype->LoadNext());
    }
}

// The removed element is destroyed: once its record is gone from the document nothing
// may address it, and the caller has no way to take it back.
bool __FCCollectionEntryDetail::DestroyItemAt(int index) {
    auto* item = static_cast<__FCBaseData*>(GetItemAt(index));
    if (!item) return false;
    const int16_t removed = ReadKeyField<int16_t>(item->GetRecordKey(), 4);
    for (int i = 0; i < _elementCount; ++i) {
        auto* element = static_cast<__FCBaseData*>(GetItemAt(i));
        if (!element) continue;
        const int16_t incident = ReadKeyField<int16_t>(element->GetRecordKey(), 4);
        // Elements after the removed one move down by one: of incidents 0, 1 and 2, removing 1
        // turns 2 into 1.
        if (incident > removed)
            WriteKeyField<int16_t>(element->_GetRecordKey(), 4, static_cast<int16_t>(incident - 1));
    }
    item->DeleteData();
    DeleteItemAt(index);
    delete item;
    // True while any elements remain.
    return _elementCount > 0;
}

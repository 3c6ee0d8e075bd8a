// The host's data-record functions.
#include <algorithm>
#include <cstring>

#include "host/hostfunctions.h"
#include "host/simulated_host.h"

namespace {
HostDocument& Doc() { return SimulatedHost::Current()->Document(); }
}  // namespace

extern "C" {

int16_t FXAPI HostFX_LoadEData(uint32_t tag, RecordKey* key, void* buffer, uint32_t* size, uint32_t version) {
    SimulatedHost::Current()->Log("FX_LoadEData", tag, key, buffer ? 1 : 0, size ? *size : 0, version);
    // An override set on the host answers in place of the document, after the call is logged.
    if (SimulatedHost::Current()->loadEDataOverride)
        return SimulatedHost::Current()->loadEDataOverride(tag, key, buffer, size, version);
    // *size is both the buffer's capacity going in and the answered length coming out.
    if (!key || !size) return 0;
    const HostileAnswers& hostile = SimulatedHost::Current()->hostile;
    const Bytes* record = Doc().FindRecord(tag, *key);
    Bytes zeroes;
    // For a tag in everyKey, a missing key answers with a record of zeroes as long as the request,
    // or one byte when *size is 0.
    if (!record && hostile.everyKey.count(tag)) {
        zeroes.assign(*size ? *size : 1, 0);
        record = &zeroes;
    }
    if (!record && tag == 0x534F5343) {
        // The staff in effect at an entry: without a change of staff attributes on record,
        // the staff's own record.
        uint16_t staff;
        // The staff number is read from the first two bytes of the key.
        memcpy(&staff, key->bytes, sizeof staff);
        record = Doc().FindRecord(0x534F4953, OtherKey(staff));
    }
    if (!record) return 0;
    // A null buffer only asks the size: the record's length, unless sizeQuery replaces it.
    if (!buffer) {
        *size = hostile.sizeQuery.value_or(static_cast<uint32_t>(record->size()));
        return 1;
    }
    // Example: a 4-byte buffer and a 10-byte record get 4 bytes, with *size set to 4, or to 10
    // under fullLength. deliveredSize, when set, overrides both.
    const uint32_t delivered = std::min<uint32_t>(*size, static_cast<uint32_t>(record->size()));
    if (delivered) memcpy(buffer, record->data(), delivered);
    *size = hostile.fullLength ? static_cast<uint32_t>(record->size()) : delivered;
    if (hostile.deliveredSize) *size = *hostile.deliveredSize;
    return 1;
}

int16_t FXAPI HostFX_SaveEData(uint32_t tag, RecordKey* key, const void* buffer, uint32_t size, uint32_t version) {
    SimulatedHost::Current()->Log("FX_SaveEData", tag, key, buffer ? 1 : 0, size, version);
    // A null key or buffer, or an empty record, is refused without touching the document.
    if (!key || !buffer || size == 0) return 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    Doc().SetRecord(tag, *key, Bytes(bytes, bytes + size));
    return 1;
}

int16_t FXAPI HostFX_CreateEData(uint32_t tag, RecordKey* key, const void* buffer, uint32_t size, uint32_t version) {
    SimulatedHost::Current()->Log("FX_CreateEData", tag, key, buffer ? 1 : 0, size, version);
    if (!key || !buffer || size == 0) return 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    return Doc().CreateRecord(tag, *key, Bytes(bytes, bytes + size)) ? 1 : 0;
}

int16_t FXAPI HostFX_DeleteEData(uint32_t tag, RecordKey* key, uint32_t version) {
    SimulatedHost::Current()->Log("FX_DeleteEData", tag, key, version);
    return key && Doc().EraseRecord(tag, *key) ? 1 : 0;
}

int16_t FXAPI HostFX_NextEData(uint32_t tag, RecordKey* key, void* buffer, uint32_t size, uint32_t version) {
    SimulatedHost::Current()->Log("FX_NextEData", tag, key, buffer ? 1 : 0, size, version);
    // stuckNext answers success without moving the key, so a loop over NextEData never sees an
    // end.
    if (SimulatedHost::Current()->hostile.stuckNext) return 1;
    // NextKey moves *key in place, forward here and backward in PreviousEData. buffer and size are
    // only logged.
    return key && Doc().NextKey(tag, *key, true) ? 1 : 0;
}

int16_t FXAPI HostFX_PreviousEData(uint32_t tag, RecordKey* key, void* buffer, uint32_t size, uint32_t version) {
    SimulatedHost::Current()->Log("FX_PreviousEData", tag, key, buffer ? 1 : 0, size, version);
    return key && Doc().NextKey(tag, *key, false) ? 1 : 0;
}

}  // extern "C"

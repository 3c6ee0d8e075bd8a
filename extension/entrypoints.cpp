// The five entry points of the plug-in shell. None depends on another having run.
#include <cstring>

#include "extension/guarded.h"
#include "extension/holdsync.h"
#include "finalepdk/finalepdk.h"

namespace {

const char kMenuText[] = "Zorv Holdsync...";
const char kDescription[] =
    "Scans the document (or region) and warns is some staff doesn't synch fermatas.";
const char kExtensionName[] = "Holdsync";

// A bounded copy into a 64-byte field: zero-filled when shorter, unterminated when not.
void FillField(uint8_t* record, int offset, const char* text) {
    strncpy(reinterpret_cast<char*>(record + offset), text, MENU_TEXT_WIDTH);
}

}  // namespace

extern "C" {

// Each entry point answers on failure as it always answers, or with 0 where it reports.
uint32_t WINAPI FinaleExtensionVersion(uint32_t hostVersion) {
    return Guarded<uint32_t>(HOLDSYNC_INTERFACE_VERSION, [&] {
        SetFinaleFrameworkVersion(hostVersion);
        return HOLDSYNC_INTERFACE_VERSION;
    });
}

uint32_t WINAPI FinaleExtensionInit(uint32_t, uint32_t) {
    return Guarded<uint32_t>(1, [] { return 1u; });
}

uint32_t WINAPI FinaleExtensionEnumerate(uint32_t, uint32_t index, void* menuItem) {
    return Guarded<uint32_t>(0, [&] {
        // A host that hands over no record gets no item rather than a write through null.
        if (static_cast<int16_t>(index & 0xFFFF) > 0 || !menuItem) return 0u;
        auto* record = static_cast<uint8_t*>(menuItem);
        FillField(record, MENU_TEXT_OFFSET, kMenuText);
        FillField(record, MENU_DESCRIPTION_OFFSET, kDescription);
        FillField(record, MENU_EXTENSION_NAME_OFFSET, kExtensionName);
        const uint16_t zero = 0;
        memcpy(record + MENU_FIELD1_OFFSET, &zero, sizeof zero);
        memcpy(record + MENU_FIELD2_OFFSET, &zero, sizeof zero);
        return 1u;
    });
}

uint32_t WINAPI FinaleExtensionGetMenuStatus(uint32_t) {
    return Guarded<uint32_t>(1, [] { return 1u; });
}

void WINAPI FinaleExtensionTerminate(uint32_t) {
    Guarded<bool>(false, [] { return true; });
}

}  // extern "C"

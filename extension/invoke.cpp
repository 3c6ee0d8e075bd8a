// The menu item's command: the fermata consistency scan over the selection, or over the
// whole document when nothing is selected.
#include "extension/fermatascan.h"
#include "extension/guarded.h"
#include "extension/holdsync.h"
#include "finaleframework/collections/fcregion.h"

// A command that fails part-way, or reaches the ceiling of its host calls, shows no
// all-clear: it has not checked the document.
extern "C" uint32_t WINAPI FinaleExtensionInvoke(HWND window, uint32_t, EREGION* region, uint32_t) {
    return Guarded<uint32_t>(0, [&] {
        FCMusicRegion selection(region);
        if (selection.IsEmpty()) selection.SetFullDocument();
        if (Holdsync(window, &selection) == 0)
            MessageBoxA(window, "No fermata inconsistencies were found.", "Fermatas OK", MB_OK);
        return 0u;
    });
}

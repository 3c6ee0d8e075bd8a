/*
 * Articulations give access to their definitions. An articulation creates its definition, loaded
 * under its own ID, and the collection searches its items by ID. The definition reads its main
 * symbol's font and character from fixed fields, both empty for a shape symbol, and decodes an
 * automatic position side from one flag word.
 */
#include "finaleframework/markings/fcarticulation.h"

#include <cstring>
#include <memory>

#include "finaleframework/entries/fcnoteentry.h"
#include "finalepdk/finalepdk.h"

// The caller owns the result. The unique_ptr frees the definition if Load throws, and it is handed
// over whether or not Load finds the record.
FCArticulationDef* FCArticulation::CreateArticulationDef() {
    std::unique_ptr<FCArticulationDef> definition(new FCArticulationDef(FINALE_FRAMEWORK_VERSION));
    definition->Load(static_cast<uint16_t>(GetID()));
    return definition.release();
}

void FCArticulation::_SetEntryFlag(FCNoteEntry* entry, bool on) {
    if (entry) entry->_SetEntryFlag(ENTRY_ARTICULATIONS, on);
}

__FCBaseData* FCArticulations::CreateElement(uint32_t version) { return new FCArticulation(version); }

bool FCArticulations::ContainsID(int16_t id) {
    for (int i = 0; i < GetCount(); ++i) {
        FCArticulation* articulation = GetArticulationAt(i);
        if (articulation && articulation->GetID() == id) return true;
    }
    return false;
}

// Gives an empty name for a shape symbol, or when the host cannot name the font number. The last
// byte is forced to zero, so the buffer always ends in a terminator.
void FCArticulationDef::GetMainSymbolFont(char (*name)[256]) {
    if (!name) return;
    (*name)[0] = 0;
    if (_IsShapeSymbol()) return;
    const int16_t font = _GetField<uint8_t>(2);
    if (!(FX_FontNumToName(font, *name, FINALE_FRAMEWORK_VERSION) & 0xFFFF)) (*name)[0] = 0;
    (*name)[255] = 0;
}

bool FCArticulationDef::IsMainSymbolFont(const char (*name)[256]) {
    if (!name) return false;
    char font[256];
    GetMainSymbolFont(&font);
    // Both buffers are terminated, and at most 256 bytes are compared.
    return strncmp(font, *name, sizeof font) == 0;
}

unsigned char FCArticulationDef::GetMainSymbolChar() { return _IsShapeSymbol() ? 0 : _GetField<uint8_t>(0); }

// The side is 0 unless bit 0x0008 is set; then the low three bits pick from SIDES. For example,
// word 0x000A gives index 2, which yields 5, and indexes 5 to 7 yield 0.
int FCArticulationDef::GetAutoPosSide() {
    const uint16_t word = _GetField<uint16_t>(10);
    if (!(word & 0x0008)) return 0;
    static constexpr int SIDES[8] = {2, 3, 5, 4, 1, 0, 0, 0};
    return SIDES[word & 0x0007];
}

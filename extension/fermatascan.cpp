/*
 * Scans a region for measures where some staves hold a fermata and others don't, and reports each
 * staff that lacks one in a message box. Holdsync gives every cell a heap flag, then walks the
 * cells again to set that flag from articulations or one-character text expressions that match the
 * fermata table. It then counts flags per measure and reports unflagged cells only in measures
 * that have both kinds. The _mode field selects each pass, so passes must run in order 0 to 4:
 * flags exist only between the first pass and the last, and the last pass runs even when an
 * earlier one throws.
 */
#include "extension/fermatascan.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "finaleframework/collections/fcregion.h"
#include "finaleframework/core/fcrecycle.h"
#include "finaleframework/core/fcstring.h"
#include "finaleframework/entries/fcnoteentrycell.h"
#include "finaleframework/markings/fcarticulation.h"
#include "finaleframework/markings/fcexpression.h"
#include "finaleframework/score/fcmeasurenumber.h"
#include "finaleframework/score/fcstaff.h"
#include "finalepdk/callbudget.h"

const char* const constMaestro = "Maestro";
const char* const constMaestroWide = "Maestro Wide";
const char* const constEngraver = "EngraverFontSet";
const char* const constJazz = "Jazz";
const char* const constBroadwayCopyist = "Broadway Copyist";
const char* const constArticulations = "Articulations";

// Font names start null here and are set by the initialiser below; only the characters are fixed.
FERMATAINFO fermatainforecords[FERMATA_GLYPH_COUNT] = {
    {nullptr, 'U'}, {nullptr, 'u'}, {nullptr, 'U'}, {nullptr, 'u'}, {nullptr, 'U'}, {nullptr, 'u'},
    {nullptr, 'U'}, {nullptr, 'u'}, {nullptr, 'U'}, {nullptr, 'u'}, {nullptr, 'U'}, {nullptr, 'u'}};

namespace {

// Fills the table's font names when the library is loaded, before any entry point runs.
struct FermataTableInitialiser {
    FermataTableInitialiser() {
        const char* const fonts[6] = {constMaestro, constMaestroWide,     constEngraver,
                                      constJazz,    constBroadwayCopyist, constArticulations};
        // Two glyphs per font: i / 2 pairs entries 0 and 1 with the first font, 4 and 5 with the
        // third, and so on up to 10 and 11 with the sixth.
        for (int i = 0; i < FERMATA_GLYPH_COUNT; ++i) fermatainforecords[i].fontName = fonts[i / 2];
    }
} gFermataTableInitialiser;

// A cell's one-byte fermata flag, on the heap from the first pass to the last. One is made
// for every cell of the region in every run: their memory is kept for the next run's.
struct CellFlag {
    uint8_t value = 0;
    FC_RECYCLED_ALLOCATION(CellFlag)
};

// Only valid after pass 0 gave the cell its flag and before pass 4 freed it.
uint8_t* FlagOf(FCCell* cell) { return &static_cast<CellFlag*>(cell->_userData)->value; }

constexpr int kLoadFromStaffListMode = 1;

}  // namespace

bool FCHoldsync::Iterate(__FCBase* element) {
    auto* cell = static_cast<FCCell*>(element);
    switch (_mode) {
        case 0:
            cell->_userData = new CellFlag();
            break;
        case 1:
            DecideCell(cell);
            break;
        // Counts one measure at a time, since Holdsync zeroes both counts before each measure's
        // pass.
        case 2:
            (*FlagOf(cell) ? _withFermata : _withoutFermata) += 1;
            break;
        case 3:
            if (!*FlagOf(cell)) ReportCell(cell);
            break;
        case 4:
            delete static_cast<CellFlag*>(cell->_userData);
            cell->_userData = nullptr;
            break;
        default:
            break;
    }
    return true;
}

void FCHoldsync::DecideCell(FCCell* cell) {
    {
        // Held so that its frames go back to the host however the search ends.
        std::unique_ptr<FCNoteEntryCell> entries(new FCNoteEntryCell(cell->_measure, cell->_staff));
        entries->Load();
        if (entries->FindFirst(this)) *FlagOf(cell) = 1;
    }
    // Expressions are checked even when an articulation already set the flag; they can only set
    // it, never clear it.
    HasExpressionFermata(cell);
}

// The objects a pass makes are held so that they go however the pass ends: a failure
// inside a host call may cut it short.
bool FCHoldsync::Match(__FCBase* element) {
    auto* entry = static_cast<FCNoteEntry*>(element);
    // Entries without the articulation flag are skipped before any articulation is loaded.
    if (!(entry->GetFlags() & ENTRY_ARTICULATIONS)) return false;
    std::unique_ptr<FCArticulations> articulations(new FCArticulations());
    articulations->_noteEntry = entry;
    articulations->LoadAll(FINALE_FRAMEWORK_VERSION);
    for (int i = 0; i < articulations->GetCount(); ++i) {
        auto* articulation = static_cast<FCArticulation*>(articulations->GetItemAt(i));
        std::unique_ptr<FCArticulationDef> definition(articulation->CreateArticulationDef());
        for (const FERMATAINFO& glyph : fermatainforecords) {
            // A fresh 256-byte copy is made for each glyph, since the font check takes the array
            // by pointer; longer names are cut short by snprintf.
            char fontName[256] = {};
            snprintf(fontName, sizeof fontName, "%s", glyph.fontName);
            if (definition->IsMainSymbolFont(&fontName) && definition->GetMainSymbolChar() == glyph.character)
                return true;
        }
    }
    return false;
}

void FCHoldsync::HasExpressionFermata(FCCell* cell) {
    std::unique_ptr<FCExpressions> expressions(new FCExpressions());
    expressions->LoadAllInCell(cell, static_cast<FCStaffListElement::STAFFLIST_MODES>(kLoadFromStaffListMode),
                               FINALE_FRAMEWORK_VERSION);
    for (int i = 0; i < expressions->GetCount(); ++i) {
        auto* expression = static_cast<FCExpression*>(expressions->GetItemAt(i));
        std::unique_ptr<FCTextExpressionDef> definition(expression->CreateTextExpressionDef());
        if (!definition) continue;
        std::unique_ptr<FCString> text(definition->CreateTextString());
        // The font is read before the tags are trimmed; a fermata counts only when the trimmed
        // text is exactly one character whose glyph and font both match a table entry.
        std::unique_ptr<FCFontInfo> font(text->CreateLastFontInfo());
        text->TrimEnigmaTags();
        if (text->GetLength() == 1)
            for (const FERMATAINFO& glyph : fermatainforecords)
                if (text->IsCharacter(0, glyph.character) && strcmp(glyph.fontName, font->_fontName) == 0)
                    *FlagOf(cell) = 1;
    }
}

void FCHoldsync::ReportCell(FCCell* cell) {
    ++_missingCount;
    std::unique_ptr<FCStaff> staff(new FCStaff(FINALE_FRAMEWORK_VERSION));
    staff->Load(static_cast<uint16_t>(cell->_staff));
    std::unique_ptr<FCString> name(staff->CreateFullNameString());
    name->TrimEnigmaTags();

    std::unique_ptr<FCMeasureNumberRegions> regions(new FCMeasureNumberRegions());
    regions->LoadAll(FINALE_FRAMEWORK_VERSION);
    char number[FCMeasureNumberRegions::TEXT_CAPACITY];
    // With no measure number for the measure, the message shows an empty one.
    if (regions->CalcMeasureNumber(cell->_measure, number) == -1) number[0] = 0;

    // Sized for whatever the staff name and the region give.
    const char* format = "This measure has no fermata:\nMeasure %d\n(Measure number: %s)\n\nStaff %d: %s";
    const char* staffName = name->GetCString();
    // Measured first with a null buffer, then written into length plus one bytes for the
    // terminator, so long staff names are never cut.
    const int length = snprintf(nullptr, 0, format, cell->_measure, number, cell->_staff, staffName);
    std::vector<char> message(static_cast<size_t>(length) + 1);
    snprintf(message.data(), message.size(), format, cell->_measure, number, cell->_staff, staffName);
    MessageBoxA(_window, message.data(), "Missing Fermata", MB_OK);
}

int Holdsync(HWND window, FCMusicRegion* region) {
    FCHoldsync handler;
    FCCells cells;
    cells.ApplyRegion(region);
    // Cells refused for a region that does hold some: the document was not checked, and an
    // all-clear would tell the user otherwise.
    if (cells.GetCount() == 0 && region->CalcCellCountInDocument() > 0) return -1;
    // Multiplied in 64 bits so many cells can't overflow; 100 cells give 100 × 2048 + 65536 =
    // 270,336 calls.
    const HostCallBudget budget(HOLDSYNC_HOST_CALLS_PER_CELL * static_cast<uint64_t>(cells.GetCount()) +
                                HOLDSYNC_HOST_CALLS_PER_COMMAND);
    try {
        handler._mode = 0;
        cells.ForEach(&handler);
        handler._mode = 1;
        cells.ForEach(&handler);
        for (int measure = region->_startMeasure; measure <= region->_endMeasure; ++measure) {
            handler._mode = 2;
            handler._withFermata = 0;
            handler._withoutFermata = 0;
            cells.ForEachAtMeasure(measure, &handler);
            // Reports only mixed measures: with four staves and one fermata, the three others are
            // reported; with no fermata anywhere, nothing is.
            if (handler._withFermata != 0 && handler._withoutFermata != 0) {
                handler._window = window;
                handler._mode = 3;
                cells.ForEachAtMeasure(measure, &handler);
            }
        }
    } catch (...) {
        // The flags go with the cells, whatever stopped the passes.
        handler._mode = 4;
        cells.ForEach(&handler);
        // The exception, such as a spent budget, goes on to the caller once the flags are freed.
        throw;
    }
    const int findings = handler._missingCount;
    // Every cell's flag is freed on the way out, as on failure, so none survive to the next run.
    handler._mode = 4;
    cells.ForEach(&handler);
    return findings;
}

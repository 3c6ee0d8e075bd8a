/*
 * Measure number regions use one of two record layouts, chosen by the running host version at each
 * call. Every accessor first calls Allocate, so it reads the storage of the layout in force now.
 * The end measure is stored one past the last measure, and the start number one below the shown
 * number. The collection finds the first region containing a measure and formats prefix, number
 * and suffix into a caller's buffer.
 */
#include "finaleframework/score/fcmeasurenumber.h"

#include <cstdio>

#include "finalepdk/finalepdk.h"

const FCMeasureNumberRegion::Layout& FCMeasureNumberRegion::CurrentLayout() {
    static const Layout kCurrent{132, 134, 140, 142, 166, CURRENT_SIZE};
    static const Layout kOlder{6, 8, 16, 22, 46, OLDER_SIZE};
    return RunningFinaleVersion < 0x0F000000 ? kOlder : kCurrent;
}

uint32_t FCMeasureNumberRegion::DataSize() { return CurrentLayout().size; }

void* FCMeasureNumberRegion::Allocate() {
    // Each layout has its own storage, and the block for the current layout is the one returned.
    return RunningFinaleVersion < 0x0F000000 ? _SetBlock(_older, OLDER_SIZE) : _SetBlock(_current, CURRENT_SIZE);
}

// Copies the current layout's bytes from the source's current storage, then marks the whole block
// as loaded.
void FCMeasureNumberRegion::CloneMemoryFrom(__FCBaseData* source) {
    const uint32_t size = DataSize();
    memcpy(Allocate(), source->Allocate(), size);
    _loadedSize = static_cast<int32_t>(size);
}

// Accessors work on the storage of the layout in force now, whatever was loaded last.
int16_t FCMeasureNumberRegion::GetStartMeasure() {
    Allocate();
    return _GetField<int16_t>(CurrentLayout().startMeasure);
}
int16_t FCMeasureNumberRegion::GetEndMeasure() {
    Allocate();
    // The stored end is exclusive: a stored 11 reads as 10.
    return static_cast<int16_t>(_GetField<int16_t>(CurrentLayout().endMeasure) - 1);
}
int16_t FCMeasureNumberRegion::GetStartNumber() {
    Allocate();
    // A stored 0 reads as start number 1.
    return static_cast<int16_t>(_GetField<int16_t>(CurrentLayout().startNumber) + 1);
}
void FCMeasureNumberRegion::SetStartMeasure(int16_t measure) {
    Allocate();
    _SetField<int16_t>(CurrentLayout().startMeasure, measure);
}
void FCMeasureNumberRegion::SetEndMeasure(int16_t measure) {
    Allocate();
    _SetField<int16_t>(CurrentLayout().endMeasure, static_cast<int16_t>(measure + 1));
}
void FCMeasureNumberRegion::SetStartNumber(int16_t number) {
    Allocate();
    _SetField<int16_t>(CurrentLayout().startNumber, static_cast<int16_t>(number - 1));
}
const char* FCMeasureNumberRegion::GetPrefix() {
    return reinterpret_cast<const char*>(static_cast<uint8_t*>(Allocate()) + CurrentLayout().prefix);
}
const char* FCMeasureNumberRegion::GetSuffix() {
    return reinterpret_cast<const char*>(static_cast<uint8_t*>(Allocate()) + CurrentLayout().suffix);
}
// The prefix is bounded by PREFIX_WIDTH; the suffix runs to the end of the record.
std::string FCMeasureNumberRegion::GetPrefixText() { return FieldText(CurrentLayout().prefix, PREFIX_WIDTH); }
std::string FCMeasureNumberRegion::GetSuffixText() {
    const Layout& layout = CurrentLayout();
    return FieldText(layout.suffix, static_cast<int>(layout.size) - layout.suffix);
}

std::string FCMeasureNumberRegion::FieldText(int offset, int width) {
    const char* field = reinterpret_cast<const char*>(static_cast<uint8_t*>(Allocate()) + offset);
    // strnlen stops an unterminated field at width bytes.
    return std::string(field, strnlen(field, static_cast<size_t>(width)));
}

bool FCMeasureNumberRegion::ContainsMeasure(int16_t measure) {
    // Both ends are inclusive.
    return GetStartMeasure() <= measure && measure <= GetEndMeasure();
}

// The number shown counts from the region's start measure, so that a region starting
// part-way through the document (a later movement) shows its own numbers.
int FCMeasureNumberRegions::CalcMeasureNumber(int measure, char* text) {
    // The first region containing the measure wins, and its index is returned. The result is -1,
    // with text untouched, when no region contains it.
    for (int i = 0; i < GetCount(); ++i) {
        auto* region = static_cast<FCMeasureNumberRegion*>(GetItemAt(i));
        if (!region || !region->ContainsMeasure(static_cast<int16_t>(measure))) continue;
        // A measure near the limits of an int takes the number past them: counted wider.
        const long long number =
            region->GetStartNumber() + (static_cast<long long>(measure) - region->GetStartMeasure());
        // text must hold TEXT_CAPACITY bytes; snprintf cuts a longer result short.
        snprintf(text, TEXT_CAPACITY, "%s%lld%s", region->GetPrefixText().c_str(), number,
                 region->GetSuffixText().c_str());
        return i;
    }
    return -1;
}

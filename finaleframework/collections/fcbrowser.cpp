/*
 * Walks the host's records by loading them one after another into a single object from
 * CreateAnObject, which is deleted when the walk ends unless FindFirst hands it to the caller.
 * Region walks instead build one cell per measure and staff and pass each cell to
 * RegionIterateCellHandler.
 */
#include "finaleframework/collections/fcbrowser.h"

#include "finaleframework/score/fcmeasure.h"
#include "finalepdk/finalepdk.h"

// Every record walk stops after FC_MAX_RECORD_WALK records: no key field of a walked
// family takes more values, so a host that answers beyond that is going round in circles.

int __FCBrowserBaseData::ForEach(FCIteratorHandler* handler) {
    // PreProcess gates the whole walk: when it refuses, no object is made and PostProcess is not
    // called.
    if (!handler || !handler->PreProcess()) return 0;
    __FCBaseData* object = CreateAnObject();
    int count = 0;
    // PostProcessIfExist pairs with PreProcessIfExist, so it runs only when a first record loaded;
    // PostProcess runs whenever PreProcess agreed.
    if (object && object->LoadFirst() && handler->PreProcessIfExist()) {
        for (int walked = 1; handler->Iterate(object); ++walked) {
            ++count;
            // walked counts the records loaded, so after the 65536th has been iterated the walk
            // stops without asking the host for another.
            if (walked >= FC_MAX_RECORD_WALK || !object->LoadNext()) break;
        }
        handler->PostProcessIfExist();
    }
    handler->PostProcess();
    delete object;
    return count;
}

__FCBase* __FCBrowserBaseData::FindFirst(FCIteratorHandler* handler) {
    if (!handler || !handler->PreProcess()) return nullptr;
    __FCBaseData* object = CreateAnObject();
    if (object && object->LoadFirst() && handler->PreProcessIfExist()) {
        for (int walked = 1;; ++walked) {
            if (handler->Match(object)) {
                handler->PostProcessIfExist();
                // On a match, the object holding that record goes to the caller and is not deleted
                // here; PostProcess is not called on this path.
                return object;
            }
            if (walked >= FC_MAX_RECORD_WALK || !object->LoadNext()) break;
        }
    }
    handler->PostProcess();
    delete object;
    return nullptr;
}

__FCNoInciOther* __FCBrowserNoInciOther::LoadAnElement(uint16_t itemNo) {
    __FCBaseData* made = CreateAnObject();
    auto* object = dynamic_cast<__FCNoInciOther*>(made);
    if (object && object->Load(itemNo)) return object;
    // made is deleted rather than object, because an object of another class casts to null and
    // would otherwise leak.
    delete made;
    return nullptr;
}

int __FCBrowserNoInciOther::ToEndFrom(uint16_t itemNo, FCIteratorHandler* handler) {
    if (!handler) return 0;
    __FCNoInciOther* object = LoadAnElement(itemNo);
    if (!object) return 0;
    int count = 0;
    while (handler->Iterate(object)) {
        ++count;
        // Unlike ForEach, no PreProcess or PostProcess callbacks are made, and the ceiling counts
        // true answers.
        if (count >= FC_MAX_RECORD_WALK || !object->LoadNext()) break;
    }
    delete object;
    return count;
}

int __FCBrowserNoInciOther::GetCount() {
    __FCNoInciOther* object = LoadAnElement(0);
    if (!object) return 0;
    // Item 0 is already loaded and counted, so items 0, 1 and 2 give 3.
    int count = 1;
    while (count < FC_MAX_RECORD_WALK && object->LoadNext()) ++count;
    delete object;
    return count;
}

__FCBaseData* FCBrowserMeasures::CreateAnObject() { return new FCMeasure(FINALE_FRAMEWORK_VERSION); }

int __FCBrowserRegionBase::ForEach(FCIteratorHandler* handler) {
    FCMusicRegion region;
    region.SetFullDocument();
    return ForEachInRegion(handler, &region);
}

int __FCBrowserRegionBase::ForEachInRegion(FCIteratorHandler* handler, FCMusicRegion* region) {
    if (!handler || !region) return 0;
    int count = 0;
    // Staves run by staff number, from the top slot's staff to the bottom slot's staff. A false
    // answer returns the number of cells that went on so far.
    for (int32_t measure = region->_startMeasure; measure <= region->_endMeasure; ++measure) {
        // The bottom staff is asked of the host again before every cell.
        for (int32_t staff =
                 FX_SlotToInst(region->_startSlot, region->_startSlotContext, FINALE_FRAMEWORK_VERSION);
             staff <= FX_SlotToInst(region->_endSlot, region->_endSlotContext, FINALE_FRAMEWORK_VERSION);
             ++staff) {
            FCCell cell(measure, staff);
            const bool goOn = RegionIterateCellHandler(&cell, handler, region);
            if (!goOn) return count;
            ++count;
        }
    }
    return count;
}

/*
 * Keeps an owning array of framework objects that starts in ten places inside the collection and
 * grows on the heap in steps of ten, or by doubling during host walks. Walks call the handler's
 * callbacks, whose defaults go on, match nothing and compare equal. Each removal, swap or free
 * bumps a reshape count that position indexes compare against. Data collections fill themselves by
 * cloning one reused prototype per host record.
 */
#include "finaleframework/collections/fccollection.h"

#include <memory>
#include <new>

// With these defaults a bare handler walks every element, FindFirst finds nothing and Sort moves
// nothing.
bool FCIteratorHandler::Iterate(__FCBase*) { return true; }
bool FCIteratorHandler::IterateIndex(__FCBase*, int) { return true; }
bool FCIteratorHandler::Match(__FCBase*) { return false; }
int FCIteratorHandler::Compare(__FCBase*, __FCBase*) { return 0; }
bool FCIteratorHandler::PreProcess() { return true; }
bool FCIteratorHandler::PreProcessIfExist() { return true; }
void FCIteratorHandler::PostProcess() {}
void FCIteratorHandler::PostProcessIfExist() {}

__FCCollection::~__FCCollection() {
    _FreeElements();
    // The inline places belong to the object itself and are never passed to delete[].
    if (_elements != _inlineElements) delete[] _elements;
    _elements = nullptr;
    _elementCount = 0;
}

__FCBase* __FCCollection::GetItemAt(int index) const {
    return index >= 0 && index < _elementCount ? _elements[index] : nullptr;
}

int __FCCollection::Add(__FCBase* element) {
    // When no room can be made, the element is not stored and the caller still holds it.
    if (!_RequireElement(1)) throw std::bad_alloc();
    _elements[_elementCount] = element;
    return ++_elementCount;
}

int __FCCollection::_AddWalked(__FCBase* element) {
    // Asking for the current count again doubles the room: at 30 of 30 places the need is 60,
    // rounded to 70, and Add's own request then finds room.
    if (_elementCount >= 10 && _elementCount >= _capacity) _RequireElement(_elementCount);
    return Add(element);
}

bool __FCCollection::DeleteItemAt(int index) {
    if (index < 0 || index >= _elementCount) return false;
    // Positions above index move down one place, so any index of positions goes stale; the element
    // itself is not deleted.
    ++_reshapes;
    for (int i = index; i + 1 < _elementCount; ++i) _elements[i] = _elements[i + 1];
    _elements[--_elementCount] = nullptr;
    return true;
}

bool __FCCollection::ElementExists(__FCBase* element) const {
    for (int i = 0; i < _elementCount; ++i)
        if (_elements[i] == element) return true;
    return false;
}

// Every walk re-reads the count after each callback that lets it go on, so a handler
// that adds elements lengthens the walk.
int __FCCollection::ToEndFrom(int startIndex, FCIteratorHandler* handler) {
    int count = 0;
    // Positions below 0 hold nothing: the walk starts at 0 at the earliest.
    for (int i = std::max(startIndex, 0), n = _elementCount; i < n; ++i) {
        __FCBase* element = GetItemAt(i);
        if (!element) continue;
        if (!handler->Iterate(element)) break;
        ++count;
        n = _elementCount;
    }
    return count;
}

int __FCCollection::ForEach(FCIteratorHandler* handler) { return ToEndFrom(0, handler); }

int __FCCollection::ForEachIndex(FCIteratorHandler* handler) {
    int count = 0;
    for (int i = 0, n = _elementCount; i < n; ++i) {
        __FCBase* element = GetItemAt(i);
        if (!element) continue;
        if (!handler->IterateIndex(element, i)) break;
        ++count;
        n = _elementCount;
    }
    return count;
}

__FCBase* __FCCollection::FindFirst(FCIteratorHandler* handler) {
    for (int i = 0; i < _elementCount; ++i) {
        __FCBase* element = GetItemAt(i);
        if (element && handler->Match(element)) return element;
    }
    return nullptr;
}

void __FCCollection::Sort(FCIteratorHandler* handler) {
    int n = _elementCount;
    for (int i = 0; i < n - 1; ++i) {
        for (int j = i + 1; j < n; ++j) {
            __FCBase* a = GetItemAt(i);
            __FCBase* b = GetItemAt(j);
            if (!a || !b) continue;
            // Compare may change the collection, so both positions are checked against the current
            // count before a swap, and null places stay where they are. With Compare returning a
            // minus b, [3,1,2] becomes [1,3,2] and then [1,2,3].
            if (handler->Compare(a, b) > 0 && i < _elementCount && j < _elementCount) {
                _elements[j] = a;
                _elements[i] = b;
                ++_reshapes;
            }
            n = _elementCount;
        }
    }
}

bool __FCCollection::_RequireElement(int additional) {
    if (additional <= 0) return true;
    // The count asked for may come from the host: it is checked, and the memory for it
    // may be refused without an exception.
    if (additional > INT32_MAX - 10 - _elementCount) return false;
    const int needed = _elementCount + additional;
    if (_capacity >= needed) return true;
    // Capacity is the next multiple of ten above needed: 11 gives 20, and 20 gives 30.
    const int capacity = (needed + 10) / 10 * 10;
    static_assert(INLINE_ELEMENTS == 10, "the inline places are the first step of growth");
    // Only a first allocation of exactly ten uses the inline places; a larger first request goes
    // to the heap.
    if (!_elements && capacity == INLINE_ELEMENTS) {
        _elements = _inlineElements;
        _capacity = capacity;
        return true;
    }
    auto** elements = new (std::nothrow) __FCBase*[capacity]();
    if (!elements) return false;
    for (int i = 0; i < _elementCount; ++i) elements[i] = _elements[i];
    if (_elements != _inlineElements) delete[] _elements;
    _elements = elements;
    _capacity = capacity;
    return true;
}

void __FCCollection::_FreeElements() {
    // Freeing counts as a reshape, so an index built before a clear or reload is rebuilt.
    ++_reshapes;
    for (int i = 0; i < _elementCount; ++i) {
        delete _elements[i];
        _elements[i] = nullptr;
    }
}

void __FCCollectionData::LoadAll(uint32_t version) {
    _Clear();
    // The prototype is held so that it goes however the walk ends.
    std::unique_ptr<__FCBaseData> prototype(CreateElement(version));
    // The tag is set before loading so that every clone, which copies it from the prototype,
    // carries it.
    prototype->_customTag = _customTag;
    // A key field steps through at most 65536 values: a host that answers beyond that
    // is going round in circles.
    if (prototype->LoadFirst()) {
        // The prototype holds each record only until it is cloned; the collection owns the clones,
        // and the next load overwrites the prototype.
        do _AddWalked(prototype->CreateClone());
        while (_elementCount < FC_MAX_RECORD_WALK && prototype->LoadNext());
    }
}

void __FCCollectionInciOther::LoadAllForItem(uint16_t itemNo, uint32_t version) {
    _Clear();
    std::unique_ptr<__FCInciOther> prototype(static_cast<__FCInciOther*>(CreateElement(version)));
    prototype->_customTag = _customTag;
    // Keeping incident at or below INT16_MAX means the cast never wraps, so at most 32768
    // incidents are loaded.
    for (int incident = 0; incident <= INT16_MAX && prototype->Load(itemNo, static_cast<int16_t>(incident));
         ++incident)
        _AddWalked(prototype->CreateClone());
}

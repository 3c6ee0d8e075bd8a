// Memory kept for the next object of a class that is made and destroyed in great numbers:
// a walk over a region builds an entry object for every entry of every cell, and a note
// object for every note, and destroys them again with the cell.
#pragma once

#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define FC_RECYCLE_POISON(block, size) ASAN_POISON_MEMORY_REGION(block, size)
#define FC_RECYCLE_UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)
#else
#define FC_RECYCLE_POISON(block, size) ((void)(block), (void)(size))
#define FC_RECYCLE_UNPOISON(block, size) ((void)(block), (void)(size))
#endif

// Blocks of exactly sizeof(T) bytes, at most KEPT of them, handed out again before new
// memory is asked for. A block of another size (an object of a class derived from T) goes
// to and comes from the global heap. Like the rest of the framework, it is used from the
// one thread the host calls the plug-in on. A kept block reads as freed memory to the
// address checker until it is handed out again. The kept blocks go back to the heap when
// the plug-in is unloaded: a host that loads it for each command would otherwise lose them
// each time.
template <class T, int KEPT = 256>
class FCRecycledBlocks {
public:
    static void* Take(size_t size) {
        if (size != sizeof(T) || _kept.count <= 0) return ::operator new(size);
        void* block = _kept.blocks[--_kept.count];
        FC_RECYCLE_UNPOISON(block, sizeof(T));
        return block;
    }
    static void Give(void* block, size_t size) noexcept {
        if (!block) return;
        if (size != sizeof(T) || _kept.count < 0 || _kept.count == KEPT) {
            ::operator delete(block);
            return;
        }
        FC_RECYCLE_POISON(block, sizeof(T));
        _kept.blocks[_kept.count++] = block;
    }

private:
    struct Kept {
        void* blocks[KEPT] = {};
        int count = 0;  // -1 once given back: later objects use the heap alone
        ~Kept() {
            for (; count > 0; --count) {
                FC_RECYCLE_UNPOISON(blocks[count - 1], sizeof(T));
                ::operator delete(blocks[count - 1]);
            }
            count = -1;
        }
    };
    static inline Kept _kept;
};

// The class-specific allocation functions of a class whose objects come from FCRecycledBlocks.
#define FC_RECYCLED_ALLOCATION(Class)                                                      \
    static void* operator new(size_t size) { return FCRecycledBlocks<Class>::Take(size); } \
    static void operator delete(void* block, size_t size) noexcept {                       \
        FCRecycledBlocks<Class>::Give(block, size);                                        \
    }

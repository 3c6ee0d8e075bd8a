#include "host/allocation_failures.h"

#include <exception>

namespace {

uint64_t gFailures = 0;

// Called by operator new when the heap refuses: counted, then the refusal goes on as usual.
void CountAndRefuse() {
    ++gFailures;
    throw std::bad_alloc();
}

}  // namespace

void CountAllocationFailures() { std::set_new_handler(CountAndRefuse); }

uint64_t AllocationFailures() { return gFailures; }

void NoteAllocationFailure() { ++gFailures; }

bool TerminatingForLackOfMemory() {
    try {
        if (std::exception_ptr thrown = std::current_exception()) std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (...) {
    }
    return false;
}

std::string NotEnoughMemoryTo(const char* doing) { return std::string("not enough memory to ") + doing; }

// Failed allocations in this process, counted, and the one way a failure to get memory is
// told. The plug-in takes a failed allocation as a record that is not there, or as the end
// of its command, and says nothing of it (it must not, inside the host); the simulated
// host's own failures end the call they happen in. Whoever runs the command compares the
// count before and after it to learn whether its result can be trusted.
#pragma once

#include <cstdint>
#include <new>
#include <string>

// Counts every failure of the global operator new from now on; each still fails as before
// (std::bad_alloc, or null for the nothrow forms).
void CountAllocationFailures();
// The failures counted so far.
uint64_t AllocationFailures();
// Counts a failure to get memory other than through operator new.
void NoteAllocationFailure();

// Inside a std::terminate handler: whether the exception that ended the process is a failure
// to get memory.
bool TerminatingForLackOfMemory();

// "not enough memory to " + what was being done, the one line that tells such a failure.
std::string NotEnoughMemoryTo(const char* doing);

// Runs a step of work that answers true or false; when memory runs out inside it, the step
// fails with `error` telling what it was doing.
template <class Step>
bool WithinMemory(const char* doing, std::string& error, Step&& step) {
    try {
        return step();
    } catch (const std::bad_alloc&) {
        error = NotEnoughMemoryTo(doing);
        return false;
    }
}

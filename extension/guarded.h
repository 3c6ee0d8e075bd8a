// The plug-in runs inside the host's process: an exception that left an entry point would
// end the host, and with it every change the user has not saved.
#pragma once

// Runs work and returns its result; onFailure when anything at all is thrown.
template <class Result, class Work>
Result Guarded(Result onFailure, Work work) noexcept {
    try {
        return work();
    } catch (...) {
        return onFailure;
    }
}

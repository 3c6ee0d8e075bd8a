// The simulated host: answers the FX_ functions from a HostDocument, records every call,
// and exports its functions to the plug-in through the platform's module registry, by
// name, exactly as the real host exports them from its executable.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "host/document.h"
#include "host/live_frames.h"
#include "platform/win32.h"

struct HostCall {
    std::string name;
    std::vector<int64_t> args;  // numbers as passed; a record key as its 8 bytes
};

// Answers a broken or hostile host gives, switched on one by one for the tests and the
// fuzzer. All are off in a new host.
struct HostileAnswers {
    // FX_LoadEData without a buffer reports this size, whatever the record's length.
    std::optional<uint32_t> sizeQuery;
    // FX_LoadEData with a buffer delivers the bytes that fit, then reports this size.
    std::optional<uint32_t> deliveredSize;
    // FX_LoadEData with a buffer reports the record's whole length, also when it is longer
    // than the buffer (as a newer host with a longer record does).
    bool fullLength = false;
    // FX_LoadEData finds a record of these tags under every key (its bytes all zero).
    std::set<uint32_t> everyKey;
    // FX_NextEData answers "one more" and leaves the key as it was given.
    bool stuckNext = false;
    // FX_GetCurERegions reports this as the whole document.
    std::optional<EREGION> document;
    // A host function that throws from its throwingCall-th call since the call log was
    // last cleared (1: the first), as a host's own failure inside a call.
    std::string throwingFunction;
    int throwingCall = 1;
};

struct MessageBoxCall {
    void* window;
    std::string text;
    std::string caption;
    unsigned int type;
};

class SimulatedHost {
public:
    // Becomes the host that the FX_ functions answer for, until destroyed.
    explicit SimulatedHost(HostDocument& document);
    ~SimulatedHost();
    SimulatedHost(const SimulatedHost&) = delete;
    SimulatedHost& operator=(const SimulatedHost&) = delete;

    // Asked by every host function on every call.
    static SimulatedHost* Current() { return _current; }

    // Exports the host's functions under a module name, as the host executable does.
    void Install(const char* moduleName = "FINALE.EXE");
    void Uninstall();
    // A host that lacks a function: the plug-in's lookup of its name finds nothing.
    void Remove(const std::string& function) { _missing.insert(function); }
    bool Exports(const std::string& function) const;

    HostDocument& Document() { return *_document; }
    void SetDocument(HostDocument& document) { _document = &document; }

    // The call log, in order.
    const std::vector<HostCall>& Calls() const { return _calls; }
    std::vector<HostCall> CallsTo(const std::string& name) const;
    int CallCount(const std::string& name) const;
    void ClearCalls() {
        _calls.clear();
        _throwingCalls = 0;
    }
    // Logs a call; the function named by hostile.throwingFunction then throws.
    template <class... Args>
    void Log(const char* name, Args... args) {
        if (logCalls) _calls.push_back({name, {LogValue(args)...}});
        if (!hostile.throwingFunction.empty() && hostile.throwingFunction == name &&
            ++_throwingCalls >= hostile.throwingCall)
            throw std::bad_alloc();
    }
    HostileAnswers hostile;
    // Off: calls are not logged (a long run over many documents saves the work).
    bool logCalls = true;

    // Names the plug-in looked up in the host's exports, in order.
    std::vector<std::string> lookups;

    // The main window handle the host passes to plug-ins.
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x0BAD0000));
    std::vector<MessageBoxCall> messageBoxes;
    std::vector<std::string> alerts;
    // Misuse of the host that a real host would crash on or corrupt data with.
    std::vector<std::string> faults;

    // Frames handed out and not yet freed.
    using LiveFrame = ::LiveFrame;
    LiveFrames liveFrames;

    // When set, answers FX_LoadEData in place of the document (the call is still logged):
    // a host that fails a load yet writes into the buffer.
    std::function<int16_t(uint32_t tag, RecordKey* key, void* buffer, uint32_t* size, uint32_t version)>
        loadEDataOverride;

private:
    template <class T>
    static int64_t LogValue(T value) {
        if constexpr (std::is_pointer_v<T>)
            return static_cast<int64_t>(reinterpret_cast<uintptr_t>(value));
        else
            return static_cast<int64_t>(value);
    }
    static int64_t LogValue(RecordKey* key);

    static inline SimulatedHost* _current = nullptr;
    HostDocument* _document;
    SimulatedHost* _previous;
    std::set<std::string> _missing;
    std::string _moduleName;
    std::vector<HostCall> _calls;
    int _throwingCalls = 0;  // calls of hostile.throwingFunction since the log was cleared
};

// The host's version value, as the host hands it to the plug-in.
constexpr uint32_t SIMULATED_HOST_VERSION = 0x0F000200;

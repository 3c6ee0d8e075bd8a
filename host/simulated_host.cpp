/*
 * Stands in for the host executable: every FX_ function listed in HOST_FUNCTIONS is found by name,
 * and off Windows a resolver registered under the module name hands those addresses to the
 * plug-in's lookups. Each SimulatedHost becomes the current host when constructed and, when
 * destroyed, gives that role back to the host it replaced, so nested hosts are to be destroyed in
 * reverse order. Message boxes are recorded, never shown.
 */
#include "host/simulated_host.h"

#include <cstring>

#include "host/hostfunctions.h"

namespace {

#ifndef _WIN32
void* Resolve(const char* procName) {
    SimulatedHost* current = SimulatedHost::Current();
    if (!current || !procName) return nullptr;
    // Every name asked for is logged, found or not; a removed or unknown name then answers null,
    // as a missing export would.
    current->lookups.push_back(procName);
    if (!current->Exports(procName)) return nullptr;
    return HostFunctionAddress(procName);
}

int RecordMessageBox(void* window, const char* text, const char* caption, unsigned int type) {
    SimulatedHost* current = SimulatedHost::Current();
    if (!current) return IDOK;
    current->messageBoxes.push_back({window, text ? text : "", caption ? caption : "", type});
    const HostileAnswers& hostile = current->hostile;
    // The count here is of message boxes recorded so far: throwingCall 2 throws on the second box.
    if (hostile.throwingFunction == "MessageBoxA" &&
        static_cast<int>(current->messageBoxes.size()) >= hostile.throwingCall)
        throw std::bad_alloc();
    return IDOK;
}
#endif

}  // namespace

void* HostFunctionAddress(const char* name) {
    struct Export {
        const char* name;
        void* address;
    };
// Each entry pairs the function's name as text with the address of its Host-prefixed function;
// lookup is a linear strcmp scan, null when unlisted.
#define HOST_EXPORT(Name) {#Name, reinterpret_cast<void*>(&Host##Name)},
    static const Export kExports[] = {HOST_FUNCTIONS(HOST_EXPORT)};
#undef HOST_EXPORT
    for (const Export& entry : kExports)
        if (strcmp(entry.name, name) == 0) return entry.address;
    return nullptr;
}

SimulatedHost::SimulatedHost(HostDocument& document) : _document(&document), _previous(_current) {
    _current = this;
#ifndef _WIN32
    PlatformSetMessageBox(RecordMessageBox);
#endif
}

SimulatedHost::~SimulatedHost() {
    Uninstall();
    _current = _previous;
}

// On Windows the host's functions are the test host executable's own exports, found by
// the system's loader under the executable's name, and its message boxes are caught by the
// test host: there is nothing to register.
void SimulatedHost::Install(const char* moduleName) {
    _moduleName = moduleName;
#ifndef _WIN32
    PlatformRegisterModule(moduleName, Resolve);
#endif
}

void SimulatedHost::Uninstall() {
    // Nothing to undo when never installed; registering a null resolver takes the module name away
    // again.
    if (_moduleName.empty()) return;
#ifndef _WIN32
    PlatformRegisterModule(_moduleName.c_str(), nullptr);
#endif
    _moduleName.clear();
}

bool SimulatedHost::Exports(const std::string& function) const {
    return !_missing.count(function) && HostFunctionAddress(function.c_str()) != nullptr;
}

std::vector<HostCall> SimulatedHost::CallsTo(const std::string& name) const {
    std::vector<HostCall> calls;
    for (const HostCall& call : _calls)
        if (call.name == name) calls.push_back(call);
    return calls;
}

int SimulatedHost::CallCount(const std::string& name) const {
    int count = 0;
    for (const HostCall& call : _calls) count += call.name == name;
    return count;
}

int64_t SimulatedHost::LogValue(RecordKey* key) {
    if (!key) return 0;
    int64_t value;
    // The key's first 8 bytes are copied out rather than cast, so the key needs no alignment; a
    // null key logs 0.
    memcpy(&value, key->bytes, sizeof value);
    return value;
}

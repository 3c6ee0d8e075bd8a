// The host calls the plug-in's command makes per cell of a score, for the benchmarks: what
// its ceiling of host calls (HOLDSYNC_HOST_CALLS_PER_CELL) is set against. Every call but the
// giving back of frames counts, from the command's start to its end.
// Usage: holdsync_calls_per_cell FILE|FOLDER...; prints per argument the most calls per cell
// of one score and the calls per cell of all its scores together.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/inputs.h"
#include "extension/fermatascan.h"
#include "extension/holdsync.h"
#include "host/musicxml/musicxml.h"
#include "host/simulated_host.h"

int main(int argc, char** argv) {
    HostDocument idle;
    SimulatedHost host(idle);
    host.Install();
    FinaleExtensionVersion(SIMULATED_HOST_VERSION);
    for (int argument = 1; argument < argc; ++argument) {
        double most = 0, calls = 0, cells = 0;
        for (const Input& input : CollectInputs({argv[argument]})) {
            HostDocument document;
            if (!input.error.empty() || !ImportMusicXmlFile(input.path, document).ok) return 1;
            host.SetDocument(document);
            host.ClearCalls();
            FinaleExtensionInvoke(host.window, 0, nullptr, 0);
            host.messageBoxes.clear();
            const double made = static_cast<double>(host.Calls().size() - host.CallCount("FX_FreeTGF"));
            const double scanned = static_cast<double>(document.StaffCount()) * document.MeasureCount();
            most = std::max(most, made / scanned);
            calls += made;
            cells += scanned;
            host.SetDocument(idle);
        }
        printf("%s: at most %.1f host calls per cell, %.1f over all its scores (ceiling %llu)\n",
               argv[argument], most, calls / cells,
               static_cast<unsigned long long>(HOLDSYNC_HOST_CALLS_PER_CELL));
    }
    return 0;
}

// The time the plug-in's command takes over a whole score, apart from its import, for the
// benchmarks. Usage: holdsync_scan_time FILE [RUNS=3]; prints the fastest run.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "cli/plugin_run.h"
#include "host/musicxml/musicxml.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    HostDocument document;
    const ScoreImport imported = ImportMusicXmlFile(argv[1], document, ImportOptions{});
    if (!imported.ok) {
        fprintf(stderr, "%s: %s\n", argv[1], imported.error.c_str());
        return 2;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const long importPeak = usage.ru_maxrss;
    PluginRunner runner;
    double best = 0;
    size_t findings = 0;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        findings = runner.Run(document, nullptr).findings.size();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (run == 0 || seconds < best) best = seconds;
    }
    getrusage(RUSAGE_SELF, &usage);
    printf("%.4f s for the command, %zu findings; peak memory %ld KiB after the import, %ld KiB in all\n",
           best, findings, importPeak, usage.ru_maxrss);
    return 0;
}

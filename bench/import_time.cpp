// The time the import alone takes over a folder of scores of any format (each read into a
// document of its own, no command run), for the benchmarks' ratio of the import to the floor.
// Usage: holdsync_import_time FILE|FOLDER...
#include <chrono>
#include <cstdio>

#include "cli/inputs.h"
#include "cli/score_formats.h"

int main(int argc, char** argv) {
    const std::vector<Input> inputs = CollectInputs(std::vector<std::string>(argv + 1, argv + argc));
    const auto start = std::chrono::steady_clock::now();
    size_t imported = 0;
    for (const Input& input : inputs) {
        HostDocument document;
        if (input.error.empty() && FormatOf(input.path).importFile(input.path, document, ImportOptions{}).ok)
            ++imported;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printf("%zu files imported in %.3f s\n", imported, seconds);
    return imported == inputs.size() ? 0 : 1;
}

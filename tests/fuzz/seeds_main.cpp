// Runs a fuzz entry point on numbered seeds, for builds without libFuzzer and for counted
// runs: seed N gives 256 bytes of a fixed pseudo-random stream. A seed that runs longer
// than the time limit ends the process with its number.
//   hostile_host_seeds FIRST COUNT [SECONDS]
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

volatile sig_atomic_t gSeed = 0;

void OnAlarm(int) {
    char text[64];
    const int length = snprintf(text, sizeof text, "seed %d ran too long\n", static_cast<int>(gSeed));
    if (length > 0) (void)!write(2, text, static_cast<size_t>(length));
    _exit(3);
}

uint64_t SplitMix(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s FIRST COUNT [SECONDS]\n", argv[0]);
        return 2;
    }
    const long first = atol(argv[1]), count = atol(argv[2]);
    const unsigned seconds = argc > 3 ? static_cast<unsigned>(atoi(argv[3])) : 10;
    signal(SIGALRM, OnAlarm);
    uint8_t bytes[256];
    for (long seed = first; seed < first + count; ++seed) {
        uint64_t state = static_cast<uint64_t>(seed);
        for (size_t i = 0; i < sizeof bytes; i += 8) {
            const uint64_t value = SplitMix(state);
            for (int b = 0; b < 8; ++b) bytes[i + b] = static_cast<uint8_t>(value >> (8 * b));
        }
        gSeed = static_cast<sig_atomic_t>(seed);
        alarm(seconds);
        LLVMFuzzerTestOneInput(bytes, sizeof bytes);
        alarm(0);
    }
    printf("ran seeds %ld to %ld\n", first, first + count - 1);
    return 0;
}

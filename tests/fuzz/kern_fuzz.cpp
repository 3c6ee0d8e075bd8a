// Fuzz entry point for the Humdrum **kern importer followed by the command, the judgement and the
// writing of fermatas into the text (fuzz_checks.h).
#include "tests/fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckScoreText(data, size, "fuzz.krn");
    return 0;
}

// Fuzz entry point for the Humdrum **kern importer followed by the command, the judgement and the
// writing of fermatas into the text (score_text_fuzz.h).
#include "tests/fuzz/score_text_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckScoreText(data, size, "fuzz.krn");
    return 0;
}

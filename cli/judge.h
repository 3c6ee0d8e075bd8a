// The tool's judgement of what the command found in a score, as a musician reads it: each
// finding kept, kept as a note, or taken for intended with its reason; and the fermatas that
// do not hold together. The plug-in inside the host keeps its own rule; --strict keeps it here.
#pragma once

#include <set>

#include "cli/report.h"
#include "host/document.h"
#include "host/model/score_time.h"

// What the command compared: the staves and measures of the selection, or of the document.
struct Compared {
    std::set<int16_t> staves;
    int firstMeasure = 1;
    int lastMeasure = 0;
};
Compared ComparedIn(const HostDocument& document);

// Sorts the outcome's findings (the command's, in its order) into findings and intended ones,
// and adds the misaligned fermatas of the compared staves and measures.
void JudgeFindings(const ScoreTime& time, const Compared& compared, FileOutcome& outcome);

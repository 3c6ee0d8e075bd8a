// A few measures of a score cut out of its text as a score of their own, so that a report can
// draw the measures around a finding without carrying the whole score: the measures, on every
// staff, with what is in force where they begin (parts, clefs, keys, times) and the file's
// header. Each format cuts its own; they share what an excerpt is and which measures it holds.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/model/score_positions.h"

struct ScoreExcerpt {
    int measure = 0;    // the measure it is cut for, from 1
    int first = 0;      // the first measure it holds: one before `measure` where there is one
    int last = 0;       // the last: one after where there is one
    std::string text;   // a score of the format; "" when it could not be cut
    std::string error;  // why it could not be cut
};

// Cuts an excerpt for each measure asked (each once, in ascending order): `cut` fills the text,
// or the error, of an excerpt whose measures are set. A measure the score lacks, or a score
// whose offsets do not count in its text, gives each its error without asking `cut`.
std::vector<ScoreExcerpt> CutExcerpts(const ScorePositions& positions, std::vector<int> measures,
                                      const std::function<void(ScoreExcerpt&)>& cut);

// Excerpts of a Humdrum **kern score for drawing: the lines of the measures, after the file's
// records before its spines, the spines as they stand where the excerpt begins (opened again,
// and split as they had been split) and the interpretations in force on each (staff, part,
// instrument, transposition, clef, key, meter, tempo, cue size); the spines are ended after the
// last measure's barline, and the file's signifier definitions (!!!RDF) follow.
#pragma once

#include <string_view>
#include <vector>

#include "host/model/score_excerpt.h"

// Cuts an excerpt for each measure asked from the score's text, by the import's positions of
// the measures' barlines (of a pickup's first line of music).
std::vector<ScoreExcerpt> CutKernExcerpts(std::string_view text, const ScorePositions& positions,
                                          const std::vector<int>& measures);

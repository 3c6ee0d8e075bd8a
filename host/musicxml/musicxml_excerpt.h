// Excerpts of a MusicXML score, part-wise or time-wise, for drawing: the measures of every part,
// the part list and header as the score has them, and in the first measure of each part the
// attributes in force there (divisions, keys, times, staves, clefs, staff details,
// transposition), gathered from the measures before it. An excerpt is always part-wise: the
// engraving library draws no other layout, and a time-wise score's measures are gathered
// part by part.
#pragma once

#include <string_view>
#include <vector>

#include "host/model/score_excerpt.h"

// Cuts an excerpt for each measure asked from the score's text (UTF-8, as imported), by the
// import's positions of each part's measures.
std::vector<ScoreExcerpt> CutMusicXmlExcerpts(std::string_view text, const ScorePositions& positions,
                                              const std::vector<int>& measures);

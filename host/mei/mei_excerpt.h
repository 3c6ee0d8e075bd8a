// Excerpts of an MEI score for drawing: the measures, in one section of the first score, with
// the file's header, the elements that hold the score (their start tags as written), and the
// score's definition as it stands where the excerpt begins: the first <scoreDef> with every
// later change of it, of a <staffDef>, or of a staff's clef taken in.
#pragma once

#include <string_view>
#include <vector>

#include "host/model/score_excerpt.h"

// Cuts an excerpt for each measure asked from the score's text (UTF-8, as imported), by the
// import's positions of its <measure>s.
std::vector<ScoreExcerpt> CutMeiExcerpts(std::string_view text, const ScorePositions& positions,
                                         const std::vector<int>& measures);

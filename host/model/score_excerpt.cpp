/*
 * Gives one excerpt per asked measure, sorted and without duplicates. It sets the neighbouring
 * measures each excerpt holds, then leaves the text to the format's cut callback unless the
 * offsets or the measure's range rule it out.
 */
#include "host/model/score_excerpt.h"

#include <algorithm>

std::vector<ScoreExcerpt> CutExcerpts(const ScorePositions& positions, std::vector<int> measures,
                                      const std::function<void(ScoreExcerpt&)>& cut) {
    std::sort(measures.begin(), measures.end());
    measures.erase(std::unique(measures.begin(), measures.end()), measures.end());
    const int count = positions.Measures();
    std::vector<ScoreExcerpt> excerpts;
    for (int measure : measures) {
        ScoreExcerpt& excerpt = excerpts.emplace_back();
        excerpt.measure = measure;
        excerpt.first = std::max(1, measure - 1);
        excerpt.last = std::min(count, measure + 1);
        if (!positions.OffsetsHold())
            excerpt.error = "the score's text is not stored as UTF-8, so its measures cannot be found in it";
        else if (measure < 1 || measure > count)
            excerpt.error = "the score has no measure " + std::to_string(measure);
        else
            cut(excerpt);
        // An error clears any text a cut left, so text is empty whenever error is set.
        if (!excerpt.error.empty()) excerpt.text.clear();
    }
    return excerpts;
}

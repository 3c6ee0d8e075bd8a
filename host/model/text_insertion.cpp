/*
 * Builds the new text in one pass. The insertions are sorted stably by place; for each, the
 * untouched bytes up to its place are copied, then its markup.
 */
#include "host/model/text_insertion.h"

#include <algorithm>

std::string ApplyInsertions(const std::string& text, std::vector<TextInsertion> insertions) {
    std::stable_sort(insertions.begin(), insertions.end(),
                     [](const TextInsertion& a, const TextInsertion& b) { return a.at < b.at; });
    std::string result;
    size_t added = 0;
    for (const TextInsertion& insertion : insertions) added += insertion.markup.size();
    result.reserve(text.size() + added);
    size_t copied = 0;
    for (const TextInsertion& insertion : insertions) {
        // A place past the text's end is clamped to the end, so its markup is appended there.
        const size_t at = std::min(insertion.at, text.size());
        result.append(text, copied, at - copied);
        result += insertion.markup;
        copied = at;
    }
    result.append(text, copied, std::string::npos);
    return result;
}

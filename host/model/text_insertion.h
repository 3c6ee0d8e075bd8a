// Text put into a score's text without writing the score out again: every other byte stays
// as it was, so that a correction shows in a diff as exactly what it adds.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Text to put into the score's text before the byte at `at`.
struct TextInsertion {
    size_t at = 0;
    std::string markup;
};

// The text with the insertions made (at equal places, in the order given).
std::string ApplyInsertions(const std::string& text, std::vector<TextInsertion> insertions);

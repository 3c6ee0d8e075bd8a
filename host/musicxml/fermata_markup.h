// Writing fermatas into a score's text without writing the document out again: each
// fermata is inserted at a place found by reading the markup of its <note>, and every other
// byte stays as it was.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/model/text_insertion.h"

// Where a fermata of the glyph's type ('U' upright, 'u' inverted) goes in the <note> whose
// '<' is at `noteAt`: at the end of its first <notations> that has content, else in a new
// <notations> after the elements that must precede it and before <lyric>, <play> and
// <listen>. Lines and indentation follow the note's own. Nothing when no <note> can be read
// there.
std::optional<TextInsertion> FermataInsertion(std::string_view text, size_t noteAt, char glyph);

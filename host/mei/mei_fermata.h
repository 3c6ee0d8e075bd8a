// Writing a fermata into an MEI score's text without writing the document out again: the
// attribute goes into the start tag of the note, chord or rest, and every other byte stays.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "host/model/text_insertion.h"

// fermata="above" (or "below" for the inverted glyph 'u') after the last attribute of the
// <note>, <chord>, <rest> or <mRest> start tag whose '<' is at `at`. Nothing when no such tag
// can be read there, or it has a fermata attribute already.
std::optional<TextInsertion> MeiFermataInsertion(std::string_view text, size_t at, char glyph);

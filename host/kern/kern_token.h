// The notes of a Humdrum **kern data token: a note or rest, or a chord of them separated by
// spaces, each written as its duration (a reciprocal: 4 a quarter, 3 a third of a whole, 0 a
// breve, with dots), its pitch (c middle C, cc the octave above, C the octave below) and
// accidentals, and signs around them: ; a fermata, q and Q a grace note, r a rest, [ _ ] ties,
// yy not printed. And where a fermata is written into such a token.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/model/text_insertion.h"

struct KernNote {
    bool rest = false;
    bool grace = false;
    bool invisible = false;
    bool fermata = false;
    bool tieStart = false;  // [ or _: tied to the next note of its pitch
    bool tieEnd = false;    // ] or _: tied from the previous one
    bool hasDuration = false;
    double quarters = 0;       // the written duration in quarter notes
    int16_t displacement = 0;  // scale steps from middle C
    int pitchClass = -1;       // C 0 ... B 11; -1 for a rest
    std::string marks;         // the music font's characters of its other marks (accents...)
};

// Reads one note or rest of a token; false when it is neither, or its duration or pitch is
// written twice.
bool ReadKernNote(std::string_view text, KernNote& note);

// Where a fermata goes in one note or rest of a token: after its pitch and accidentals, or its
// rest sign, before ties, beams and every other sign. npos when it has neither.
size_t KernFermataPlace(std::string_view note);

// A line's tokens, separated by tabs, into `tokens`.
void SplitKernTokens(std::string_view line, std::vector<std::string_view>& tokens);

// The length of the token starting at `at` (up to the next tab or line end).
size_t KernTokenLength(std::string_view text, size_t at);

// Adds the insertions that write a fermata into every note of the **kern token starting at
// `at`, those that have none; false when no note or rest can be read there.
bool KernFermataInsertions(std::string_view text, size_t at, std::vector<TextInsertion>& insertions);

// Displayed measure numbers: each measure's number text split into prefix, integer and
// suffix, runs of measures that count up by one gathered into the host's measure number
// regions, and the numbers of measures a score leaves unnumbered counted on from their
// neighbours.
#pragma once

#include <string>
#include <vector>

#include "host/document.h"

struct MeasureNumberText {
    bool hasNumber = false;  // false when the text has no digits (or too many to count)
    std::string prefix;      // the leading non-digit part
    int value = 0;
    std::string suffix;  // whatever follows the digits
};

// Splits a measure's number text; hasNumber is false when there is no usable integer.
MeasureNumberText ParseMeasureNumber(const std::string& text);

// Adds one measure number region per run of measures (numbers[0] is measure 1) whose
// integer rises by one with the index under the same prefix and suffix. Measures without
// a number stay outside every region. Problems are appended to warnings. When `shown` is
// given, it gets each measure's number as the host will show it ("" outside every region).
void AddMeasureNumberRegions(HostDocument& document, const std::vector<std::string>& numbers,
                             std::vector<std::string>& warnings, std::vector<std::string>* shown = nullptr);

// Numbers the measures a score leaves unnumbered ("" in `numbers`), as a reader counts them:
// one after a numbered measure follows it, unless the next numbered measure takes that number
// (a measure split by a repeat sign or a section: its part stays unnumbered); those before the
// first numbered measure count back from it (a pickup before measure 1 is measure 0); and in a
// score with no numbers at all the measures count from 1.
void CountOnUnnumbered(std::vector<std::string>& numbers);

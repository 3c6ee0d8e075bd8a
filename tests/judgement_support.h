// Small scores for the tests of the judgement of findings, written a note at a time: each
// note has a length in quarter notes, a pitch ("C5" or "rest") and marks, so that a fixture
// reads like the music it shows.
#pragma once

#include <string>
#include <vector>

#include "tests/musicxml_support.h"

namespace judgement_test {

// Marks of a note, any of them in any order: 'f' fermata, 'i' inverted fermata, '[' tie to
// the next note, ']' tie from the previous one, '2' on the part's second staff (voice 5),
// 'd' drawn on the second staff though of voice 1 (crossing), 'v' voice 2, 'x' not printed, 'c'
// cue-sized, 'l' a syllable sung, '+' a chord note joining the one before, 'g' a grace note.
inline std::string N(double quarters, const std::string& pitch, const std::string& marks = "") {
    auto has = [&](char mark) { return marks.find(mark) != std::string::npos; };
    std::string note = has('x') ? "<note print-object=\"no\">" : "<note>";
    if (has('g')) note += "<grace/>";
    if (has('+')) note += "<chord/>";
    if (has('c')) note += "<cue/>";
    if (pitch == "rest") {
        note += "<rest/>";
    } else {
        std::string alter;
        if (pitch.size() > 2) alter = pitch[1] == '#' ? "1" : "-1";
        note += "<pitch><step>" + pitch.substr(0, 1) + "</step>" +
                (alter.empty() ? "" : "<alter>" + alter + "</alter>") + "<octave>" +
                pitch.substr(pitch.size() - 1) + "</octave></pitch>";
    }
    if (!has('g')) note += "<duration>" + std::to_string(static_cast<int>(quarters * 2)) + "</duration>";
    if (has('[')) note += "<tie type=\"start\"/>";
    if (has(']')) note += "<tie type=\"stop\"/>";
    note += has('2')   ? "<voice>5</voice><staff>2</staff>"
            : has('d') ? "<voice>1</voice><staff>2</staff>"
            : has('v') ? "<voice>2</voice>"
                       : "<voice>1</voice>";
    std::string notations;
    if (has(']')) notations += "<tied type=\"stop\"/>";
    if (has('[')) notations += "<tied type=\"start\"/>";
    if (has('f')) notations += "<fermata type=\"upright\"/>";
    if (has('i')) notations += "<fermata type=\"inverted\"/>";
    if (!notations.empty()) note += "<notations>" + notations + "</notations>";
    if (has('l')) note += "<lyric><text>la</text></lyric>";
    return note + "</note>";
}

// Goes back to the start of the measure (of `quarters` quarter notes) for another staff or voice.
inline std::string Back(double quarters) {
    return "<backup><duration>" + std::to_string(static_cast<int>(quarters * 2)) + "</duration></backup>";
}

struct Part {
    std::string name;
    std::vector<std::string> measures;
    int staves = 1;
};

// A part-wise score in 4/4 (or `beats` quarter notes to the measure), two divisions to the
// quarter note, measures numbered from 1.
inline std::string Score(const std::vector<Part>& parts, int beats = 4) {
    std::vector<std::pair<std::string, std::string>> list;
    std::string body;
    for (size_t index = 0; index < parts.size(); ++index) {
        const std::string id = "P" + std::to_string(index + 1);
        list.push_back({id, parts[index].name});
        body += "<part id=\"" + id + "\">\n";
        for (size_t measure = 0; measure < parts[index].measures.size(); ++measure) {
            body += "<measure number=\"" + std::to_string(measure + 1) + "\">";
            if (measure == 0)
                body += "<attributes><divisions>2</divisions><time><beats>" + std::to_string(beats) +
                        "</beats><beat-type>4</beat-type></time><staves>" +
                        std::to_string(parts[index].staves) + "</staves></attributes>";
            body += parts[index].measures[measure] + "</measure>\n";
        }
        body += "</part>\n";
    }
    return musicxml_test::Partwise(list, body);
}

// The same measure `count` times.
inline std::vector<std::string> Repeat(const std::string& measure, int count) {
    return std::vector<std::string>(static_cast<size_t>(count), measure);
}

}  // namespace judgement_test

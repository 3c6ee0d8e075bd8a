// The model an importer fills, written out field by field, so that tests can hold two
// imports to the same model and show where they differ; and a score imported from its text.
#pragma once

#include <sstream>
#include <string>

#include "host/model/score_file.h"
#include "host/model/score_model.h"

namespace model_test {

// A score imported from its text by a format's importer, with its document and model.
struct ImportedScore {
    ScoreImport result;
    HostDocument document;
    ScoreModel model;
};

inline ImportedScore ImportText(ImportOfBytes importBytes, const std::string& text,
                                const std::string& fileName) {
    ImportedScore imported;
    ImportOptions options;
    options.model = &imported.model;
    imported.result = importBytes(text, fileName, imported.document, options);
    return imported;
}

// Every field of every part, entry, barline fermata and reach, one line each; with
// `withPlaces`, the places in the text too.
inline std::string DescribeModel(const ScoreModel& model, bool withPlaces = true) {
    std::ostringstream out;
    out << "offsets hold " << model.offsetsHold << "\n";
    for (const ModelPart& part : model.parts)
        out << "part " << part.name << " | " << part.instrument << " | " << part.midiProgram << " "
            << part.lyrics << " " << part.firstStaff << "-" << part.lastStaff << "\n";
    for (size_t staff = 0; staff < model.staffNames.size(); ++staff)
        out << "staff " << staff + 1 << " " << model.staffNames[staff] << "\n";
    for (size_t measure = 0; measure < model.measureNumbers.size(); ++measure)
        out << "measure " << measure + 1 << " " << model.measureNumbers[measure] << "\n";
    for (const ModelEntry& entry : model.entries) {
        out << "entry " << entry.measure << " " << entry.staff << " " << entry.layer << " v" << entry.voice
            << " " << entry.start << "-" << entry.end << " pc" << entry.pitchClasses << " tie"
            << entry.tiedBack << ">" << entry.tiedForward << " " << entry.grace << entry.rest
            << entry.invisible << entry.cue << " " << (entry.fermata ? std::string(1, entry.fermata) : "");
        if (withPlaces) out << " @" << entry.textAt;
        out << "\n";
    }
    for (const ModelBarlineFermata& fermata : model.barlineFermatas)
        out << "barline " << fermata.measure << " " << fermata.firstStaff << "-" << fermata.lastStaff << " "
            << static_cast<int>(fermata.at) << " " << fermata.position << " " << fermata.glyph << "\n";
    for (const ModelReach& reach : model.reaches)
        out << "reach " << reach.measure << " " << reach.firstStaff << "-" << reach.lastStaff << " "
            << reach.end << "\n";
    return out.str();
}

}  // namespace model_test

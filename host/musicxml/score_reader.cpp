#include "host/musicxml/score_reader.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "host/musicxml/import_context.h"
#include "host/musicxml/measure_numbers.h"
#include "host/musicxml/part_reader.h"

namespace {

// The parts in document order, each with its measures in order. A timewise score holds
// each part's measures spread over its <measure> elements; they are gathered per part.
std::vector<ScorePart> GatherParts(pugi::xml_node root, bool timewise) {
    std::vector<ScorePart> parts;
    if (!timewise) {
        for (pugi::xml_node part : root.children("part")) {
            // Not listed: on a large score a list of every part's measures would stand
            // beside the whole tree at the import's peak.
            ScorePart read;
            read.id = part.attribute("id").value();
            read.element = part;
            for (pugi::xml_node measure = part.child("measure"); measure;
                 measure = measure.next_sibling("measure"))
                ++read.measureCount;
            parts.push_back(std::move(read));
        }
        return parts;
    }
    std::unordered_map<std::string, size_t> byId;
    for (pugi::xml_node measure : root.children("measure")) {
        for (pugi::xml_node part : measure.children("part")) {
            const std::string id = part.attribute("id").value();
            auto [at, added] = byId.try_emplace(id, parts.size());
            if (added) {
                parts.emplace_back();
                parts.back().id = id;
            }
            ScorePart& gathered = parts[at->second];
            gathered.gathered.push_back({part, measure.attribute("number").value()});
            gathered.measureCount = gathered.gathered.size();
        }
    }
    return parts;
}

// Calls visit(index, measure) for each measure of a part in order. The visit may remove the
// measure's element from the tree.
template <class Visit>
void ForEachMeasure(const ScorePart& part, Visit visit) {
    if (!part.element) {
        for (size_t index = 0; index < part.gathered.size(); ++index) visit(index, part.gathered[index]);
        return;
    }
    size_t index = 0;
    for (pugi::xml_node measure = part.element.child("measure"); measure; ++index) {
        const pugi::xml_node next = measure.next_sibling("measure");
        visit(index, PartMeasure{measure, measure.attribute("number").value()});
        measure = next;
    }
}

// The names of the part list, by part id.
std::unordered_map<std::string, std::string> PartNames(pugi::xml_node root) {
    std::unordered_map<std::string, std::string> names;
    for (pugi::xml_node scorePart : root.child("part-list").children("score-part"))
        names.try_emplace(scorePart.attribute("id").value(), CleanName(scorePart.child_value("part-name")));
    return names;
}

// The largest <staves> a part's attributes declare; 1 when none does.
long long StavesOf(const ScorePart& part) {
    long long staves = 1;
    ForEachMeasure(part, [&](size_t, const PartMeasure& measure) {
        for (pugi::xml_node attributes : measure.content.children("attributes"))
            for (pugi::xml_node declared : attributes.children("staves"))
                staves = std::max(staves, std::clamp(declared.text().as_llong(1), 1LL, 1LL << 40));
    });
    return staves;
}

// Removes an element and all it holds from the tree, innermost first: markup may nest deeper
// than a removal that recurses could go.
void Release(pugi::xml_node element) {
    for (pugi::xml_node current = element; current != element || element.first_child();) {
        while (current.last_child()) current = current.last_child();
        pugi::xml_node parent = current.parent();
        parent.remove_child(current);
        current = parent;
    }
    element.parent().remove_child(element);
}

std::string Shown(const ScorePart& part) { return Quoted(part.name.empty() ? part.id : part.name); }

// Each staff's full name: the part's name, numbered when the part has several staves.
std::string StaffName(const ScorePart& part, int index, int staffNumber) {
    if (part.name.empty()) return "Staff " + std::to_string(staffNumber);
    if (part.staves == 1) return part.name;
    return part.name + " (" + std::to_string(index + 1) + ")";
}

}  // namespace

bool ReadMusicXmlScore(pugi::xml_node root, HostDocument& document, const MusicXmlOptions& options,
                       MusicXmlImport& result, bool releaseAsRead) {
    const MusicXmlLimits& limits = options.limits;
    std::vector<ScorePart> parts = GatherParts(root, strcmp(root.name(), "score-timewise") == 0);
    if (parts.empty()) {
        result.error = "the score has no parts";
        return false;
    }

    const auto names = PartNames(root);
    long long staves = 0;
    size_t measures = 0;
    for (ScorePart& part : parts) {
        auto named = names.find(part.id);
        if (named != names.end()) part.name = named->second;
        const long long own = StavesOf(part);
        staves += own;
        if (staves > limits.maxStaves) {
            result.error = "too many staves: more than " + std::to_string(limits.maxStaves);
            return false;
        }
        part.staves = static_cast<int>(own);
        measures = std::max(measures, part.measureCount);
    }
    if (measures > static_cast<size_t>(limits.maxMeasures)) {
        result.error = "too many measures: " + std::to_string(measures) + ", more than " +
                       std::to_string(limits.maxMeasures);
        return false;
    }
    if (staves * static_cast<long long>(measures) > limits.maxCells) {
        result.error = "the score is too large to check: " + std::to_string(staves) + " staves of " +
                       std::to_string(measures) + " measures";
        return false;
    }

    ImportContext context(document, options, result, static_cast<int>(measures));
    if (measures == 0) context.Warn("the score has no measures");
    int16_t nextStaff = 1;
    for (ScorePart& part : parts) {
        part.firstStaff = nextStaff;
        for (int index = 0; index < part.staves; ++index, ++nextStaff)
            document.AddStaff(EnigmaEscape(StaffName(part, index, nextStaff)), nextStaff);
        if (part.measureCount < measures)
            context.Warn("part " + Shown(part) + " has " + std::to_string(part.measureCount) +
                         " measures, padded with empty measures to " + std::to_string(measures));
    }
    document.SetMeasureCount(static_cast<int16_t>(measures));
    document.maxLayers = 4;
    document.hiddenLayers.clear();

    // Displayed numbers come from the first part that has the measure.
    std::vector<std::string> numbers(measures);
    size_t numbered = 0;  // measures numbered by the parts so far
    for (const ScorePart& part : parts) {
        if (part.measureCount <= numbered) continue;
        ForEachMeasure(part, [&](size_t index, const PartMeasure& measure) {
            if (index >= numbered) numbers[index] = measure.number;
        });
        numbered = part.measureCount;
    }
    std::vector<std::string> numberWarnings;
    AddMeasureNumberRegions(document, numbers, numberWarnings);
    for (const std::string& warning : numberWarnings) context.Warn(warning);

    for (const ScorePart& part : parts) {
        std::vector<int64_t> offsets;
        offsets.reserve(part.measureCount);
        ForEachMeasure(part, [&](size_t, const PartMeasure& measure) {
            const ptrdiff_t name = measure.content.offset_debug();  // the name follows the '<'
            offsets.push_back(name > 0 ? name - 1 : -1);
        });
        result.positions.AddPart(part.staves, offsets);
        PartReader reader(context, part);
        ForEachMeasure(part, [&](size_t index, const PartMeasure& measure) {
            reader.ReadMeasure(static_cast<int16_t>(index + 1), measure.content);
            // The document being built takes the memory the tree gives back instead of
            // standing beside it.
            if (releaseAsRead) Release(measure.content);
        });
    }
    return true;
}

#include "host/musicxml/score_reader.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <unordered_map>

#include "host/musicxml/part_reader.h"

namespace {

// A part of a part-wise score, its measures counted. They are not listed: on a large score a
// list of every part's measures would stand beside the whole tree at the import's peak.
ScorePart PartwisePart(pugi::xml_node element) {
    ScorePart part;
    part.id = element.attribute("id").value();
    part.element = element;
    for (pugi::xml_node measure = element.child("measure"); measure;
         measure = measure.next_sibling("measure"))
        ++part.measureCount;
    return part;
}

// The parts in document order, each with its measures in order. A timewise score holds
// each part's measures spread over its <measure> elements; they are gathered per part.
std::vector<ScorePart> GatherParts(pugi::xml_node root, bool timewise) {
    std::vector<ScorePart> parts;
    if (!timewise) {
        for (pugi::xml_node part : root.children("part")) parts.push_back(PartwisePart(part));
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

// What the part list says of a part.
struct PartListing {
    std::string name;
    std::string instrument;  // the first instrument's name
    int midiProgram = 0;     // the first instrument's General MIDI program; 0 when not given
};
using PartListings = std::unordered_map<std::string, PartListing>;

// The part list, by part id.
PartListings ReadPartList(pugi::xml_node root) {
    PartListings listings;
    for (pugi::xml_node scorePart : root.child("part-list").children("score-part")) {
        const int program = scorePart.child("midi-instrument").child("midi-program").text().as_int(0);
        listings.try_emplace(
            scorePart.attribute("id").value(),
            PartListing{CleanName(scorePart.child_value("part-name")),
                        CleanName(scorePart.child("score-instrument").child_value("instrument-name")),
                        program >= 1 && program <= 128 ? program : 0});
    }
    return listings;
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

// What the document is built from before any music is read: the parts with their staves and
// measures, and the numbers the measures are shown with.
struct Survey {
    std::vector<ScorePart> parts;
    std::vector<long long> staves;     // as each part declares them
    std::vector<std::string> numbers;  // of each measure, from the first part that has it
};

void SurveyPart(const ScorePart& part, Survey& survey) {
    survey.staves.push_back(StavesOf(part));
    if (part.measureCount > survey.numbers.size())
        ForEachMeasure(part, [&](size_t index, const PartMeasure& measure) {
            if (index >= survey.numbers.size()) survey.numbers.emplace_back(measure.number);
        });
    ScorePart& surveyed = survey.parts.emplace_back();
    surveyed.id = part.id;
    surveyed.measureCount = part.measureCount;
}

// Gives a part its element for the time of `read`; false with result.error set when it
// cannot.
using PartOpener = std::function<bool(ScorePart& part, size_t index, const std::function<void()>& read)>;

// Builds the document from a surveyed score: staves, measures and their numbers, then the
// music of each part in turn. `releaseAsRead` removes each measure from the tree once read.
bool Build(Survey& survey, const PartListings& listings, HostDocument& document, const ImportOptions& options,
           ScoreImport& result, const PartOpener& open, bool releaseAsRead) {
    const ImportLimits& limits = options.limits;
    std::vector<ScorePart>& parts = survey.parts;
    if (parts.empty()) {
        result.error = "the score has no parts";
        return false;
    }
    long long staves = 0;
    size_t measures = 0;
    for (size_t index = 0; index < parts.size() && staves <= limits.maxStaves; ++index) {
        ScorePart& part = parts[index];
        auto listed = listings.find(part.id);
        if (listed != listings.end()) part.name = listed->second.name;
        const long long own = survey.staves[index];
        staves += own;
        part.staves = static_cast<int>(std::min<long long>(own, limits.maxStaves + 1));
        measures = std::max(measures, part.measureCount);
    }
    result.error = ScoreSizeError(staves, static_cast<long long>(measures), limits);
    if (!result.error.empty()) return false;

    ImportContext context(document, options, result);
    if (measures == 0) context.Warn("the score has no measures");
    int16_t nextStaff = 1;
    for (ScorePart& part : parts) {
        part.firstStaff = nextStaff;
        auto listed = listings.find(part.id);
        const PartListing listing = listed != listings.end() ? listed->second : PartListing{};
        context.AddPart({part.name, listing.instrument, listing.midiProgram, part.staves}, nextStaff);
        nextStaff = static_cast<int16_t>(nextStaff + part.staves);
        if (part.measureCount < measures)
            context.Warn("part " + Shown(part) + " has " + std::to_string(part.measureCount) +
                         " measures, padded with empty measures to " + std::to_string(measures));
    }
    context.SetMeasures(survey.numbers);

    for (size_t index = 0; index < parts.size(); ++index) {
        ScorePart& part = parts[index];
        const bool opened = open(part, index, [&] {
            std::vector<int64_t> offsets;
            offsets.reserve(part.measureCount);
            ForEachMeasure(part, [&](size_t, const PartMeasure& measure) {
                const ptrdiff_t name = measure.content.offset_debug();  // the name follows the '<'
                offsets.push_back(name > 0 ? static_cast<int64_t>(part.textOffset) + name - 1 : -1);
            });
            result.positions.AddPart(part.staves, offsets);
            PartReader reader(context, part);
            ForEachMeasure(part, [&](size_t measure, const PartMeasure& element) {
                reader.ReadMeasure(static_cast<int16_t>(measure + 1), element.content);
                // The document being built takes the memory the tree gives back instead of
                // standing beside it.
                if (releaseAsRead) Release(element.content);
            });
            if (options.model) options.model->parts[index].lyrics = reader.Sung();
        });
        if (!opened) return false;
    }
    return true;
}

// Parses a piece of a score's text in its own bytes; the tree points into them.
pugi::xml_parse_result ParsePiece(pugi::xml_document& tree, char* text, size_t size) {
    return tree.load_buffer_inplace(text, size, pugi::parse_default, pugi::encoding_utf8);
}

}  // namespace

bool ReadMusicXmlScore(pugi::xml_node root, HostDocument& document, const ImportOptions& options,
                       ScoreImport& result, bool releaseAsRead) {
    Survey survey;
    std::vector<ScorePart> parts = GatherParts(root, strcmp(root.name(), "score-timewise") == 0);
    for (const ScorePart& part : parts) SurveyPart(part, survey);
    auto open = [&](ScorePart& part, size_t index, const std::function<void()>& read) {
        part.element = parts[index].element;
        part.gathered = std::move(parts[index].gathered);
        read();
        return true;
    };
    return Build(survey, ReadPartList(root), document, options, result, open, releaseAsRead);
}

PiecesRead ReadMusicXmlScoreInPieces(std::string& text, const ScorePieces& pieces, HostDocument& document,
                                     const ImportOptions& options, ScoreImport& result) {
    // The head, closed, gives the part list; each part is surveyed from a copy of its piece.
    std::string head = text.substr(0, pieces.head);
    head += "</";
    head += pieces.rootName;
    head += '>';
    pugi::xml_document headTree;
    if (!ParsePiece(headTree, head.data(), head.size())) return PiecesRead::Whole;
    Survey survey;
    std::string copy;
    for (const TextSpan& span : pieces.parts) {
        copy.assign(text, span.begin, span.end - span.begin);
        pugi::xml_document tree;
        if (!ParsePiece(tree, copy.data(), copy.size())) return PiecesRead::Whole;
        SurveyPart(PartwisePart(tree.document_element()), survey);
    }
    std::string().swap(copy);
    // The music, each part parsed again in the text's own bytes.
    auto open = [&](ScorePart& part, size_t index, const std::function<void()>& read) {
        const TextSpan& span = pieces.parts[index];
        pugi::xml_document tree;
        const pugi::xml_parse_result parsed =
            ParsePiece(tree, text.data() + span.begin, span.end - span.begin);
        if (parsed.status == pugi::status_out_of_memory) throw std::bad_alloc();
        if (!parsed) {
            result.error = std::string("the score could not be read again: ") + parsed.description();
            return false;
        }
        part.element = tree.document_element();
        part.textOffset = span.begin;
        read();
        part.element = {};
        return true;
    };
    return Build(survey, ReadPartList(headTree.document_element()), document, options, result, open, false)
               ? PiecesRead::Read
               : PiecesRead::Failed;
}

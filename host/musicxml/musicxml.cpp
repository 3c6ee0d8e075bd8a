#include "host/musicxml/musicxml.h"

#include <cstring>
#include <functional>
#include <memory>
#include <pugixml.hpp>

#include "host/allocation_failures.h"
#include "host/model/score_positions.h"
#include "host/musicxml/mxl.h"
#include "host/musicxml/score_reader.h"

namespace {

bool HasExtension(const std::string& name, const char* extension) {
    const size_t length = strlen(extension);
    if (name.size() < length) return false;
    for (size_t i = 0; i < length; ++i) {
        char c = name[name.size() - length + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != extension[i]) return false;
    }
    return true;
}

// Gives each measure its line in the score's text, and keeps the text when the options ask.
void KeepText(std::string text, const ImportOptions& options, ScoreImport& result) {
    result.positions.FindLines(text);
    if (options.keepText) result.text = std::move(text);
}

// Parses a score's XML into the document; `where` names the archive entry, if any. A large
// score is parsed in its own bytes, with no second copy of them: a part at a time when its
// top level allows, else whole with its tree given back as it is read. The parse takes those
// bytes apart, so places in the text are then counted in the text as it was, which `original`
// gives again (after the tree and the bytes are gone, when it is for the measures' lines).
ScoreImport ImportXml(std::string& xml, const std::function<std::string()>& original,
                      const std::string& where, HostDocument& document, const ImportOptions& options) {
    ScoreImport result;
    const bool large = xml.size() > options.releaseTreeAbove;
    ScorePieces pieces;
    if (large && FindScorePieces(xml, pieces) && PiecesSaveMemory(pieces, xml.size())) {
        const PiecesRead read = ReadMusicXmlScoreInPieces(xml, pieces, document, options, result);
        if (read != PiecesRead::Whole) {
            if (options.model) options.model->offsetsHold = true;  // the pieces are UTF-8
            result.ok = read == PiecesRead::Read;
            result.positions.SetEntry(where);
            std::string().swap(xml);
            KeepText(original(), options, result);
            return result;
        }
    }
    auto parsed = std::make_unique<pugi::xml_document>();
    const pugi::xml_parse_result parse =
        large ? parsed->load_buffer_inplace(xml.data(), xml.size(), pugi::parse_default)
              : parsed->load_buffer(xml.data(), xml.size(), pugi::parse_default);
    const std::string in = where.empty() ? "" : " in " + where;
    if (parse.status == pugi::status_out_of_memory) throw std::bad_alloc();
    if (parse.status == pugi::status_no_document_element) {
        result.error = "not MusicXML: no XML element" + in;
        return result;
    }
    if (!parse) {
        result.error = "malformed XML" + in + " at " + LineAndColumn(large ? original() : xml, parse.offset) +
                       ": " + parse.description();
        return result;
    }
    if (options.model) options.model->offsetsHold = parse.encoding == pugi::encoding_utf8;
    pugi::xml_node root = parsed->document_element();
    if (strcmp(root.name(), "score-partwise") != 0 && strcmp(root.name(), "score-timewise") != 0) {
        result.error = "not MusicXML: the document is <" + std::string(root.name()) +
                       ">, not <score-partwise> or <score-timewise>" + in;
        return result;
    }
    result.ok = ReadMusicXmlScore(root, document, options, result, large);
    result.positions.SetEntry(where);
    // Offsets are into the parsed text, which is the file's bytes only when it was UTF-8.
    if (parse.encoding != pugi::encoding_utf8) {
        result.positions.ForgetOffsets();
    } else if (!large) {
        KeepText(std::move(xml), options, result);
    } else {
        parsed.reset();
        std::string().swap(xml);
        KeepText(original(), options, result);
    }
    return result;
}

}  // namespace

namespace {

// Imports a file's bytes, which the import may take apart; `again` gives them as they were.
ScoreImport ImportOwnBytes(std::string& bytes, const std::function<std::string()>& again,
                           const std::string& fileName, HostDocument& document,
                           const ImportOptions& options) {
    if (!LooksLikeZip(bytes)) {
        if (HasExtension(fileName, ".mxl")) {
            ScoreImport result;
            result.error = "not a compressed MusicXML (.mxl) archive: it is not a zip file";
            return result;
        }
        return ImportXml(bytes, again, "", document, options);
    }
    ScoreImport result;
    std::string score, entry;
    if (!ExtractMxlScore(bytes, options.limits, score, entry, result.error)) return result;
    // The archive is kept whole: the score is taken out of it again when its text is needed.
    auto extracted = [&] {
        std::string text, name, error;
        ExtractMxlScore(bytes, options.limits, text, name, error);
        return text;
    };
    return ImportXml(score, extracted, entry, document, options);
}

}  // namespace

ScoreImport ImportMusicXmlBytes(const std::string& bytes, const std::string& fileName, HostDocument& document,
                                const ImportOptions& options) {
    return ImportWithinMemory([&] {
        std::string own = bytes;
        return ImportOwnBytes(
            own, [&] { return bytes; }, fileName, document, options);
    });
}

ScoreImport ImportMusicXmlFile(const std::string& path, HostDocument& document,
                               const ImportOptions& options) {
    ScoreImport result;
    std::string bytes;
    if (!ReadScoreFile(path, options.limits, bytes, result.error)) return result;
    auto again = [&] {
        std::string text, error;
        ReadScoreFile(path, options.limits, text, error);
        return text;
    };
    return ImportWithinMemory([&] { return ImportOwnBytes(bytes, again, path, document, options); });
}

bool ReadMusicXmlText(const std::string& path, const ImportLimits& limits, std::string& xml,
                      std::string& error) {
    std::string bytes;
    if (!ReadScoreFile(path, limits, bytes, error)) return false;
    if (!LooksLikeZip(bytes)) {
        xml = std::move(bytes);
        return true;
    }
    std::string entry;
    return WithinMemory("read the score", error,
                        [&] { return ExtractMxlScore(bytes, limits, xml, entry, error); });
}

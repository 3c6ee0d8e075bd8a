#include "host/musicxml/musicxml.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <pugixml.hpp>

#include "host/allocation_failures.h"
#include "host/musicxml/mxl.h"
#include "host/musicxml/score_reader.h"

const char* const MusicXmlMusicFonts[6] = {"Maestro", "Maestro Wide",     "EngraverFontSet",
                                           "Jazz",    "Broadway Copyist", "Articulations"};

bool IsKnownMusicFont(const std::string& name) {
    for (const char* font : MusicXmlMusicFonts)
        if (name == font) return true;
    return false;
}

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

// Line and column (both from 1) of a byte offset, counting bytes.
std::string LineAndColumn(const std::string& text, ptrdiff_t offset) {
    const size_t end = std::min(text.size(), static_cast<size_t>(std::max<ptrdiff_t>(0, offset)));
    size_t line = 1, column = 1;
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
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
            result.positions.FindLines(original());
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
        result.positions.FindLines(xml);
    } else {
        parsed.reset();
        std::string().swap(xml);
        result.positions.FindLines(original());
    }
    return result;
}

// "" for a regular file; else what it is, for an error line. Reading a FIFO or a device
// could block for ever or never end, and even opening one has effects on its other end.
std::string NotRegular(mode_t mode) {
    if (S_ISREG(mode)) return "";
    const char* kind = S_ISFIFO(mode)                   ? "a FIFO"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                       : S_ISSOCK(mode)                 ? "a socket"
                       : S_ISDIR(mode)                  ? "a folder"
                                                        : "of an unknown kind";
    return std::string("not a regular file (") + kind + "), not read";
}

}  // namespace

std::string NonRegularFileError(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? NotRegular(info.st_mode) : "";
}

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

// An import that ran out of memory fails with that reason; what it built of the document
// is the caller's to drop.
template <class Import>
ScoreImport ImportWithinMemory(Import import) {
    try {
        return import();
    } catch (const std::bad_alloc&) {
        ScoreImport failed;
        failed.error = NotEnoughMemoryTo("import the score");
        return failed;
    }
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

namespace {

// Reads a whole file, up to the limit; false with a one-line reason.
bool ReadFileBytes(const std::string& path, size_t limit, std::string& bytes, std::string& error) {
    error = NonRegularFileError(path);
    if (!error.empty()) return false;
    // Not blocking, in case a FIFO took the file's place since it was looked at.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    if (descriptor >= 0 && fstat(descriptor, &info) == 0) error = NotRegular(info.st_mode);
    // Closed however the reading ends.
    std::unique_ptr<FILE, int (*)(FILE*)> file(
        descriptor >= 0 && error.empty() ? fdopen(descriptor, "rb") : nullptr, fclose);
    if (!file) {
        if (error.empty()) error = std::string("cannot open the file: ") + strerror(errno);
        if (descriptor >= 0) close(descriptor);
        return false;
    }
    return WithinMemory("read the file", error, [&] {
        // Room for the whole file at once, when its size is allowed.
        if (info.st_size > 0 && static_cast<size_t>(info.st_size) <= limit)
            bytes.reserve(static_cast<size_t>(info.st_size));
        char chunk[1 << 16];
        for (;;) {
            const size_t got = fread(chunk, 1, sizeof chunk, file.get());
            if (got == 0) {
                if (ferror(file.get())) error = std::string("cannot read the file: ") + strerror(errno);
                break;
            }
            if (bytes.size() + got > limit) {
                error = "the file is larger than the limit of " + std::to_string(limit) + " bytes";
                break;
            }
            bytes.append(chunk, got);
        }
        return error.empty();
    });
}

}  // namespace

bool ReadMusicXmlFile(const std::string& path, const ImportLimits& limits, std::string& bytes,
                      std::string& error) {
    bytes.clear();
    return ReadFileBytes(path, limits.maxFileBytes, bytes, error);
}

ScoreImport ImportMusicXmlFile(const std::string& path, HostDocument& document,
                               const ImportOptions& options) {
    ScoreImport result;
    std::string bytes;
    if (!ReadFileBytes(path, options.limits.maxFileBytes, bytes, result.error)) return result;
    auto again = [&] {
        std::string text, error;
        ReadFileBytes(path, options.limits.maxFileBytes, text, error);
        return text;
    };
    return ImportWithinMemory([&] { return ImportOwnBytes(bytes, again, path, document, options); });
}

bool ReadMusicXmlText(const std::string& path, const ImportLimits& limits, std::string& xml,
                      std::string& error) {
    std::string bytes;
    if (!ReadFileBytes(path, limits.maxFileBytes, bytes, error)) return false;
    if (!LooksLikeZip(bytes)) {
        xml = std::move(bytes);
        return true;
    }
    std::string entry;
    return WithinMemory("read the score", error,
                        [&] { return ExtractMxlScore(bytes, limits, xml, entry, error); });
}

/*
 * Opens a zip archive held in memory, finds its MusicXML score and reads it out under size limits.
 * ExtractMxlScore reads META-INF/container.xml when present and takes the rootfile that RootfileOf
 * picks. When no container or no fitting rootfile exists, it takes the first entry outside
 * META-INF ending in .musicxml or .xml. Every entry is read through ReadEntry, which checks the
 * declared size and also bounds the bytes actually read. Archive owns the zip handle, but the
 * bytes it reads from belong to the caller and must outlive it.
 */
#include "host/musicxml/mxl.h"

#include <zip.h>

#include <memory>
#include <pugixml.hpp>

namespace {

// An open archive over bytes the caller keeps alive; closes itself.
class Archive {
public:
    // The source is created with freep 0, so it never frees the caller's bytes. Once
    // zip_open_from_source succeeds the archive owns the source, so the source is freed here only
    // when opening fails.
    explicit Archive(const std::string& bytes) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        if (source) {
            _zip = zip_open_from_source(source, ZIP_RDONLY, &error);
            if (!_zip) zip_source_free(source);
        }
        // The error text is kept only when opening failed; Get() returning null is the failure
        // signal.
        if (!_zip) _error = zip_error_strerror(&error);
        zip_error_fini(&error);
    }
    ~Archive() {
        if (_zip) zip_discard(_zip);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    zip_t* Get() const { return _zip; }
    const std::string& Error() const { return _error; }

private:
    zip_t* _zip = nullptr;
    std::string _error;
};

// Only the text is lowered, and only ASCII letters, so the tail must be given in lowercase:
// "Score.XML" matches ".xml".
bool EndsWith(const std::string& text, const std::string& tail) {
    if (text.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i) {
        char c = text[text.size() - tail.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

// Reads one entry, refusing it when its declared or actual size passes the limit: the
// declared size of a hostile archive may lie, so the reading itself is bounded too.
bool ReadEntry(zip_t* zip, zip_int64_t index, size_t limit, std::string& out, std::string& error) {
    const char* name = zip_get_name(zip, static_cast<zip_uint64_t>(index), 0);
    const std::string shown = name ? name : "?";
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &stat) == 0 &&
        (stat.valid & ZIP_STAT_SIZE) && stat.size > limit) {
        error = "the archive's entry " + shown + " would expand to " + std::to_string(stat.size) +
                " bytes, more than the limit of " + std::to_string(limit);
        return false;
    }
    // Closed however the reading ends.
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(
        zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0), zip_fclose);
    if (!file) {
        error = "cannot read the archive's entry " + shown + ": " + zip_strerror(zip);
        return false;
    }
    out.clear();
    char chunk[1 << 16];
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), chunk, sizeof chunk);
        if (got < 0) {
            error = "cannot read the archive's entry " + shown + ": " + zip_file_strerror(file.get());
            return false;
        }
        if (got == 0) return true;
        // The check comes before the append, so out never exceeds the limit. With a limit of
        // 100000, the second 65536-byte chunk would make 131072 and is refused.
        if (out.size() + static_cast<size_t>(got) > limit) {
            error = "the archive's entry " + shown + " expands beyond the limit of " + std::to_string(limit) +
                    " bytes";
            return false;
        }
        out.append(chunk, static_cast<size_t>(got));
    }
}

// The rootfile container.xml names: the first whose media type is absent or MusicXML's.
std::string RootfileOf(const std::string& container) {
    pugi::xml_document document;
    // An unparsable container yields no rootfile, which sends the caller to the name scan.
    if (!document.load_buffer(container.data(), container.size())) return "";
    for (pugi::xml_node rootfile : document.child("container").child("rootfiles").children("rootfile")) {
        const std::string type = rootfile.attribute("media-type").value();
        const std::string path = rootfile.attribute("full-path").value();
        // A substring test, so any media type containing "musicxml" is accepted; a rootfile with
        // an empty full-path is skipped.
        if (!path.empty() && (type.empty() || type.find("musicxml") != std::string::npos)) return path;
    }
    return "";
}

}  // namespace

// "PK\3\4" opens a local file header and "PK\5\6" an end-of-central-directory record, the first
// bytes of an empty archive.
bool LooksLikeZip(const std::string& bytes) {
    return bytes.size() >= 4 && bytes[0] == 'P' && bytes[1] == 'K' &&
           ((bytes[2] == 3 && bytes[3] == 4) || (bytes[2] == 5 && bytes[3] == 6));
}

bool ExtractMxlScore(const std::string& archiveBytes, const ImportLimits& limits, std::string& score,
                     std::string& entryName, std::string& error) {
    Archive archive(archiveBytes);
    if (!archive.Get()) {
        error = "not a readable zip archive (" + archive.Error() + ")";
        return false;
    }
    zip_t* zip = archive.Get();

    std::string rootfile;
    const zip_int64_t container = zip_name_locate(zip, "META-INF/container.xml", 0);
    if (container >= 0) {
        std::string text;
        // A container that cannot be read, or is too large, ends the whole extraction rather than
        // falling back to the scan.
        if (!ReadEntry(zip, container, limits.maxContainerBytes, text, error)) return false;
        rootfile = RootfileOf(text);
    }

    zip_int64_t chosen = -1;
    if (!rootfile.empty()) {
        chosen = zip_name_locate(zip, rootfile.c_str(), 0);
        // A named rootfile that is absent is an error; the name scan is not tried.
        if (chosen < 0) {
            error = "no score in the archive: META-INF/container.xml names " + rootfile + ", which it lacks";
            return false;
        }
    } else {
        const zip_int64_t count = zip_get_num_entries(zip, 0);
        // The scan goes in index order and stops at the first match, so among several scores the
        // earliest entry wins.
        for (zip_int64_t i = 0; i < count && chosen < 0; ++i) {
            const char* name = zip_get_name(zip, static_cast<zip_uint64_t>(i), 0);
            if (!name) continue;
            const std::string entry = name;
            if (entry.rfind("META-INF/", 0) == 0) continue;
            if (EndsWith(entry, ".musicxml") || EndsWith(entry, ".xml")) chosen = i;
        }
        if (chosen < 0) {
            error =
                "no score in the archive (no rootfile in META-INF/container.xml, no .musicxml or .xml file)";
            return false;
        }
    }
    const char* name = zip_get_name(zip, static_cast<zip_uint64_t>(chosen), 0);
    entryName = name ? name : "";
    return ReadEntry(zip, chosen, limits.maxScoreBytes, score, error);
}

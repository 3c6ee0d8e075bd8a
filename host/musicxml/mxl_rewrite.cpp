/*
 * Replaces one entry of an in-memory zip archive and returns the rewritten archive's bytes. One
 * buffer source both supplies the old bytes and receives what zip_close writes. zip_source_keep
 * lets that source outlive zip_close so ReadSource can read it back before it is freed. The
 * replaced entry keeps its stored or deflated method and its modification time when the old
 * entry's stat had them.
 */
#include "host/musicxml/mxl_rewrite.h"

#include <zip.h>

namespace {

// A zip error as one line; frees it.
std::string Reason(zip_error_t& error) {
    // Each initialised error must pass through here at most once, since this finalises it.
    std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    return reason;
}

// Reads the whole of a source that an archive was written into.
bool ReadSource(zip_source_t* source, std::string& bytes) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(source, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) || zip_source_open(source) != 0)
        return false;
    // The source must report its size; a short read counts as failure.
    bytes.resize(stat.size);
    const zip_int64_t got = zip_source_read(source, bytes.data(), stat.size);
    zip_source_close(source);
    return got >= 0 && static_cast<zip_uint64_t>(got) == stat.size;
}

}  // namespace

bool ReplaceMxlEntry(const std::string& archive, const std::string& entryName, const std::string& content,
                     std::string& result, std::string& error) {
    zip_error_t zipError;
    zip_error_init(&zipError);
    // The archive is edited in memory: the source takes what zip_close writes.
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &zipError);
    if (!source) {
        error = "cannot read the archive: " + Reason(zipError);
        return false;
    }
    // Opened without ZIP_RDONLY so that zip_close writes the changes back into the source.
    zip_t* zip = zip_open_from_source(source, 0, &zipError);
    if (!zip) {
        zip_source_free(source);
        error = "cannot read the archive: " + Reason(zipError);
        return false;
    }
    zip_error_fini(&zipError);
    // The extra reference keeps the source alive past zip_close and zip_discard, so every exit
    // path frees it exactly once itself.
    zip_source_keep(source);

    bool ok = false;
    const zip_int64_t index = zip_name_locate(zip, entryName.c_str(), 0);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (index < 0 || zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &stat) != 0) {
        error = "the archive has no entry " + entryName;
    } else if (zip_source_t* replacement = zip_source_buffer(zip, content.data(), content.size(), 0);
               !replacement) {
        error = std::string("cannot write the archive: ") + zip_strerror(zip);
    } else if (zip_file_replace(zip, static_cast<zip_uint64_t>(index), replacement, 0) < 0) {
        // The archive did not take the replacement, so it is freed here.
        zip_source_free(replacement);
        error = std::string("cannot write the archive: ") + zip_strerror(zip);
    } else {
        const zip_uint64_t at = static_cast<zip_uint64_t>(index);
        // Only stored stays stored; every other method, or an unknown one, becomes deflate.
        const zip_int32_t method = (stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method == ZIP_CM_STORE
                                       ? ZIP_CM_STORE
                                       : ZIP_CM_DEFLATE;
        zip_set_file_compression(zip, at, method, 0);
        if (stat.valid & ZIP_STAT_MTIME) zip_file_set_mtime(zip, at, stat.mtime, 0);
        ok = true;
    }
    if (!ok) {
        zip_discard(zip);
        zip_source_free(source);
        return false;
    }
    if (zip_close(zip) != 0) {
        error = std::string("cannot write the archive: ") + zip_strerror(zip);
        // A failed zip_close leaves the archive open, so it is still discarded.
        zip_discard(zip);
        zip_source_free(source);
        return false;
    }
    ok = ReadSource(source, result);
    zip_source_free(source);
    if (!ok) error = "cannot write the archive: its new bytes could not be read back";
    return ok;
}

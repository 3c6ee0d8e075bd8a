/*
 * Gathers every regular file under a folder, sorts them by path, and writes them into a fresh zip
 * archive with libzip, each under its path relative to the folder with forward slashes. Any
 * failure discards the partly built archive and leaves a one-line reason in `error`.
 */
#include "web/copies_archive.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Compared without case, so "score.MXL" counts as an archive too.
bool IsArchive(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".mxl";
}

}  // namespace

bool ArchiveFolder(const std::string& folder, const std::string& archive, std::string& error) {
    std::vector<fs::path> files;
    std::error_code walked;
    // The walk stops at its first error, which is reported below.
    for (fs::recursive_directory_iterator walk(folder, walked), end; !walked && walk != end;
         walk.increment(walked))
        if (walk->is_regular_file()) files.push_back(walk->path());
    if (walked) {
        error = "cannot read the copies: " + walked.message();
        return false;
    }
    // Sorting fixes the entries' order in the archive, whatever order the walk returned them in.
    std::sort(files.begin(), files.end());

    int opened = 0;
    // With ZIP_TRUNCATE, an archive already at that path is replaced, not added to.
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &opened);
    if (!zip) {
        zip_error_t reason;
        zip_error_init_with_code(&reason, opened);
        error = std::string("cannot write the archive: ") + zip_error_strerror(&reason);
        zip_error_fini(&reason);
        return false;
    }
    for (const fs::path& file : files) {
        const std::string name = file.lexically_relative(folder).generic_string();
        zip_source_t* source = zip_source_file(zip, file.c_str(), 0, -1);
        const zip_int64_t index =
            source ? zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            // A source that zip_file_add refused stays the caller's to free.
            if (source) zip_source_free(source);
            error = "cannot add " + name + " to the archive: " + zip_strerror(zip);
            zip_discard(zip);
            return false;
        }
        // An .mxl file is already compressed, so it is stored as it is.
        if (IsArchive(file)) zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    // zip_close is what writes the file; when it fails, the handle stays open, and zip_discard
    // frees it.
    if (zip_close(zip) != 0) {
        error = std::string("cannot write the archive: ") + zip_strerror(zip);
        zip_discard(zip);
        return false;
    }
    return true;
}

// Packs scores into compressed MusicXML archives as notation programs export them, for the
// benchmarks: each FOLDER/NAME.musicxml becomes OUT/NAME.mxl holding a stored mimetype entry
// first, META-INF/container.xml naming the score, and the score deflated.
// Usage: holdsync_pack_mxl FOLDER OUT
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

const char kMimetype[] = "application/vnd.score.musicxml";
const char kContainer[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container>\n"
    "  <rootfiles>\n"
    "    <rootfile full-path=\"score.musicxml\" media-type=\"application/vnd.score.musicxml+xml\"/>\n"
    "  </rootfiles>\n"
    "</container>\n";

// Adds an entry from bytes the caller keeps alive until the archive is closed.
bool Add(zip_t* zip, const char* name, const void* bytes, size_t size, zip_int32_t method) {
    zip_source_t* source = zip_source_buffer(zip, bytes, size, 0);
    if (!source) return false;
    const zip_int64_t index = zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    return zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), method, 0) == 0;
}

bool Pack(const fs::path& score, const fs::path& archive) {
    std::ifstream file(score, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) return false;
    const bool added =
        Add(zip, "mimetype", kMimetype, sizeof kMimetype - 1, ZIP_CM_STORE) &&
        Add(zip, "META-INF/container.xml", kContainer, sizeof kContainer - 1, ZIP_CM_DEFLATE) &&
        Add(zip, "score.musicxml", text.data(), text.size(), ZIP_CM_DEFLATE);
    if (!added) {
        zip_discard(zip);
        return false;
    }
    return zip_close(zip) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s FOLDER OUT\n", argv[0]);
        return 2;
    }
    fs::create_directories(argv[2]);
    int packed = 0;
    for (const auto& entry : fs::directory_iterator(argv[1])) {
        if (entry.path().extension() != ".musicxml") continue;
        fs::path archive = fs::path(argv[2]) / entry.path().filename();
        archive.replace_extension(".mxl");
        if (!Pack(entry.path(), archive)) {
            fprintf(stderr, "%s: cannot pack\n", entry.path().c_str());
            return 1;
        }
        ++packed;
    }
    printf("%d archives\n", packed);
    return 0;
}

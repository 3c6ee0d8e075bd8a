// The floor of an import, for the benchmarks: read each file, take the score out of a
// compressed archive, parse the XML with the libraries the importer uses, and nothing else.
// Prints the files read, the seconds taken and the peak memory of the process.
// Usage: holdsync_floor FILE|FOLDER...
#include <sys/resource.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool ReadFile(const std::string& path, std::string& bytes) {
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return false;
    char chunk[1 << 16];
    for (size_t got; (got = fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.append(chunk, got);
    fclose(file);
    return true;
}

// The first score entry of an archive (the container is not read: the floor is the least
// work that yields the score's bytes).
bool Unzip(const std::string& archive, std::string& score) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!zip) {
        if (source) zip_source_free(source);
        return false;
    }
    bool found = false;
    for (zip_int64_t i = 0, n = zip_get_num_entries(zip, 0); i < n && !found; ++i) {
        const std::string name = zip_get_name(zip, static_cast<zip_uint64_t>(i), 0);
        if (name.rfind("META-INF/", 0) == 0 || name.find(".") == std::string::npos) continue;
        zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        if (!file) continue;
        char chunk[1 << 16];
        for (zip_int64_t got; (got = zip_fread(file, chunk, sizeof chunk)) > 0;)
            score.append(chunk, static_cast<size_t>(got));
        zip_fclose(file);
        found = true;
    }
    zip_discard(zip);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (fs::is_directory(argv[i])) {
            for (const auto& entry : fs::recursive_directory_iterator(argv[i]))
                if (entry.is_regular_file()) files.push_back(entry.path().string());
        } else {
            files.push_back(argv[i]);
        }
    }
    const auto start = std::chrono::steady_clock::now();
    size_t parsed = 0;
    for (const std::string& path : files) {
        std::string bytes;
        if (!ReadFile(path, bytes)) continue;
        if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] == 'K') {
            std::string score;
            if (!Unzip(bytes, score)) continue;
            bytes.swap(score);
        }
        pugi::xml_document document;
        if (document.load_buffer_inplace(bytes.data(), bytes.size(), pugi::parse_default)) ++parsed;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    printf("%zu files parsed in %.3f s, peak memory %ld KiB\n", parsed, seconds, usage.ru_maxrss);
    return parsed == files.size() ? 0 : 1;
}

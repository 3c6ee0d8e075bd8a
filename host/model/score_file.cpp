#include "host/model/score_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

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

bool ReadScoreFile(const std::string& path, const ImportLimits& limits, std::string& bytes,
                   std::string& error) {
    const size_t limit = limits.maxFileBytes;
    bytes.clear();
    error = NonRegularFileError(path);
    if (!error.empty()) return false;
    // Not blocking, in case a FIFO took the file's place since it was looked at.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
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

ScoreImport ImportScoreFile(const std::string& path, HostDocument& document, const ImportOptions& options,
                            ImportOfBytes importBytes) {
    ScoreImport result;
    std::string bytes;
    if (!ReadScoreFile(path, options.limits, bytes, result.error)) return result;
    result = ImportWithinMemory([&] { return importBytes(bytes, path, document, options); });
    if (options.keepText && result.ok && result.positions.OffsetsHold()) result.text = std::move(bytes);
    return result;
}

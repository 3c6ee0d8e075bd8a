/*
 * Places and writes a corrected copy without leaving its folder. CopyPlaceOf turns an input into a
 * root, the folders below it and the copy's name. WriteCopy opens each folder with openat from the
 * one above, refusing symbolic links and '..', then writes a temporary file there and renames it
 * into place. Every step after the root works on the open descriptor of the folder above, so a
 * path swapped for a link in the meantime is never followed. RemoveTemporary takes the same walk,
 * without making folders, to clear a temporary file left by a writer that died.
 */
#include "cli/copy_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Appended to every refusal caused by a link, so each such message says why the tool stopped.
const char* const kNotThrough = "; copies are not written through symbolic links";

// A descriptor that closes itself.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : _fd(fd) {}
    Descriptor(Descriptor&& other) noexcept : _fd(other._fd) { other._fd = -1; }
    // Assignment swaps, so the descriptor held before moves into `other` and is closed when
    // `other` is destroyed; OpenFolder relies on this to close each parent as it steps down.
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(_fd, other._fd);
        return *this;
    }
    ~Descriptor() {
        if (_fd >= 0) close(_fd);
    }
    int Get() const { return _fd; }
    explicit operator bool() const { return _fd >= 0; }

private:
    int _fd;
};

// Looks at the entry itself, not at its target, inside the open folder; false when the entry is
// missing or cannot be examined.
bool IsLink(const Descriptor& folder, const std::string& name) {
    struct stat info;
    return fstatat(folder.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// The copy's folder, open; none, with the reason, when it cannot be reached without following
// a symbolic link below the root. With `make`, the folders that are missing are made.
Descriptor OpenFolder(const CopyPlace& place, bool make, std::string& error) {
    // An empty root, as for an input named without a folder, means the current directory.
    const std::string root = place.root.empty() ? "." : place.root;
    if (make) {
        std::error_code ignored;  // what cannot be made is told by the opening
        fs::create_directories(root, ignored);
    }
    // The root is opened by name and may itself be reached through links; only the folders below
    // it are held to O_NOFOLLOW.
    Descriptor folder(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        error = "cannot open the folder " + root + ": " + strerror(errno);
        return folder;
    }
    fs::path shown(root);
    for (const std::string& name : place.folders) {
        shown /= name;
        // '..' would climb back past the root, so it is refused before any folder is made.
        if (name == "..") {
            error = "the folder " + shown.string() + " is outside the output folder";
            return Descriptor();
        }
        // EEXIST is accepted: a folder, or a link, of that name is already there, and the openat
        // below decides which.
        if (make && mkdirat(folder.Get(), name.c_str(), 0777) != 0 && errno != EEXIST) {
            error = "cannot make the folder " + shown.string() + ": " + strerror(errno);
            return Descriptor();
        }
        Descriptor next(openat(folder.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) {
            // errno is kept before IsLink runs, since its own fstatat may change it.
            const int failure = errno;
            error = IsLink(folder, name)
                        ? "the folder " + shown.string() + " is a symbolic link" + kNotThrough
                        : "cannot open the folder " + shown.string() + ": " + strerror(failure);
            return next;
        }
        folder = std::move(next);
    }
    return folder;
}

}  // namespace

std::string CopyPlace::Path() const {
    fs::path path(root);
    for (const std::string& folder : folders) path /= folder;
    return (path / name).string();
}

// Example: input music/a/song.musicxml with relative path a/song.musicxml and output folder out
// gives root out, folders [a] and name song.fixed.musicxml; with no output folder, the root is
// music/a.
CopyPlace CopyPlaceOf(const Input& input, const std::string& outputDir) {
    const fs::path source(input.path);
    CopyPlace place;
    place.name = source.stem().string() + ".fixed" + source.extension().string();
    if (outputDir.empty()) {
        place.root = source.parent_path().string();
        return place;
    }
    place.root = outputDir;
    const fs::path relative(input.relative.empty() ? source.filename().string() : input.relative);
    // Empty and '.' parts are dropped; '..' parts are kept here and refused by OpenFolder.
    for (const fs::path& folder : relative.parent_path())
        if (!folder.empty() && folder != ".") place.folders.push_back(folder.string());
    return place;
}

// Example: name song.fixed.xml and writer 4242 give .song.fixed.xml.4242.tmp; the leading dot
// hides it, and the process id keeps concurrent writers apart.
std::string TemporaryName(const std::string& name, int writer) {
    return "." + name + "." + std::to_string(writer) + ".tmp";
}

bool WriteCopy(const CopyPlace& place, const std::string& bytes, std::string& error) {
    const Descriptor folder = OpenFolder(place, true, error);
    if (!folder) return false;
    // Checked before writing, so that a link already at the name is reported instead of being
    // replaced by the rename.
    if (IsLink(folder, place.name)) {
        error = "a symbolic link stands at its name" + std::string(kNotThrough);
        return false;
    }
    const std::string temporary = TemporaryName(place.name, getpid());
    // O_EXCL together with O_NOFOLLOW fails on anything already standing at the temporary name, a
    // link included, so no existing file is ever written into.
    const int fd =
        openat(folder.Get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int failure = errno;
        error = IsLink(folder, temporary)
                    ? "a symbolic link stands at its temporary name " + temporary + kNotThrough
                    : strerror(failure);
        return false;
    }
    int failure = 0;
    // write may take fewer bytes than asked; the loop resumes from `written`, retries on EINTR,
    // and treats a zero return as a full disk.
    for (size_t written = 0; written < bytes.size() && failure == 0;) {
        const ssize_t got = write(fd, bytes.data() + written, bytes.size() - written);
        if (got > 0)
            written += static_cast<size_t>(got);
        else if (got == 0)
            failure = ENOSPC;
        else if (errno != EINTR)
            failure = errno;
    }
    // A full disk may show only when the file is closed.
    if (close(fd) != 0 && failure == 0) failure = errno;
    // Renaming replaces whatever stands at the name, a link put there since included: the
    // link itself, never what it points to.
    if (failure == 0 && renameat(folder.Get(), temporary.c_str(), folder.Get(), place.name.c_str()) != 0)
        failure = errno;
    if (failure != 0) {
        // Gone before anything else may fail.
        unlinkat(folder.Get(), temporary.c_str(), 0);
        error = strerror(failure);
        return false;
    }
    return true;
}

// Reports nothing: a folder that cannot be opened is left alone.
void RemoveTemporary(const CopyPlace& place, int writer) {
    std::string error;
    const Descriptor folder = OpenFolder(place, false, error);
    if (!folder) return;
    // Only a file the writer made: a link of that name is no temporary file of the tool's.
    const std::string temporary = TemporaryName(place.name, writer);
    struct stat info;
    if (fstatat(folder.Get(), temporary.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
        unlinkat(folder.Get(), temporary.c_str(), 0);
}

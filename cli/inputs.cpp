#include "cli/inputs.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "cli/score_formats.h"
#include "host/model/score_file.h"

namespace fs = std::filesystem;

namespace {

// An unpacked archive's META-INF folder holds its container, never a score.
bool InMetaInf(const fs::path& path) {
    for (const fs::path& part : path)
        if (part == "META-INF") return true;
    return false;
}

// A folder by device and inode: the same folder reached by two roads is one.
using FolderId = std::pair<dev_t, ino_t>;

bool IdOf(const fs::path& path, FolderId& id) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return false;
    id = {info.st_dev, info.st_ino};
    return true;
}

// The scores of a folder and its subfolders. Symbolic links are passed by unless followed
// on request; then each folder is entered once, so that a link back up ends the descent.
void Search(const std::string& folder, bool followSymlinks, std::vector<Input>& inputs) {
    std::vector<Input> found;
    std::set<FolderId> entered;
    FolderId id;
    if (IdOf(folder, id)) entered.insert(id);
    std::error_code error;
    auto options = fs::directory_options::skip_permission_denied;
    if (followSymlinks) options |= fs::directory_options::follow_directory_symlink;
    fs::recursive_directory_iterator walk(folder, options, error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        std::error_code kind;
        const fs::file_status own = walk->symlink_status(kind);
        if (fs::is_symlink(own) && !followSymlinks) continue;
        const fs::file_status target = fs::is_symlink(own) ? walk->status(kind) : own;
        const fs::path& path = walk->path();
        if (fs::is_directory(target)) {
            if (!IdOf(path, id) || !entered.insert(id).second) walk.disable_recursion_pending();
            continue;
        }
        if (!HasScoreExtension(path.string()) || InMetaInf(path.lexically_relative(folder))) continue;
        // A FIFO, device or socket with a score's name is told, never opened.
        found.push_back({path.string(), fs::is_regular_file(target) ? "" : NonRegularFileError(path.string()),
                         path.lexically_relative(folder).string()});
    }
    if (error) {
        inputs.push_back({folder, "cannot search the folder: " + error.message(), ""});
        return;
    }
    if (found.empty()) {
        inputs.push_back({folder, "no " + ScoreExtensions() + " files in the folder", ""});
        return;
    }
    std::sort(found.begin(), found.end(), [](const Input& a, const Input& b) { return a.path < b.path; });
    for (Input& input : found) inputs.push_back(std::move(input));
}

}  // namespace

std::vector<Input> CollectInputs(const std::vector<std::string>& arguments, bool followSymlinks) {
    std::vector<Input> inputs;
    for (const std::string& argument : arguments) {
        std::error_code error;
        if (fs::is_directory(argument, error))
            Search(argument, followSymlinks, inputs);
        else
            inputs.push_back(
                {argument, NonRegularFileError(argument), fs::path(argument).filename().string()});
    }
    return inputs;
}

/*
 * Looks for the web page beside the running tool, then in the build tree, returning the first
 * regular file found and listing every path tried.
 */
#include "cli/web_page.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

std::string FindWebPage(std::string& looked) {
    std::error_code error;
    std::vector<fs::path> places;
    // When the link can't be read, only the build-tree path is tried.
    const fs::path tool = fs::read_symlink("/proc/self/exe", error);
    if (!error) places.push_back((tool.parent_path() / HOLDSYNC_WEB_PAGE_FROM_TOOL).lexically_normal());
    places.push_back(HOLDSYNC_WEB_PAGE_BUILT);
    looked.clear();
    for (const fs::path& place : places) {
        if (fs::is_regular_file(place, error)) return place.string();
        looked += (looked.empty() ? "" : ", ") + place.string();
    }
    return "";
}

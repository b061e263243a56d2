/*
 * Turns a package list into a sorted list of Rust source files, and byte offsets of a source text
 * into line and column. Package names and registry directory names go through the same
 * normalization, so crate_files can match them by plain string equality; the names it is given
 * must already use `-`. The lookup is all or nothing: one absent crate empties the result and
 * fills `missing`, which stays untouched on success.
 */
#include "crates.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace corpus {

namespace fs = std::filesystem;

namespace {

std::string normalize(std::string s) {
    std::replace(s.begin(), s.end(), '_', '-');
    return s;
}

// The crate part of a registry directory name `name-1.2.3`: up to the first
// `-` followed by a digit.
std::string crate_of_dir(const std::string& dir) {
    for (size_t i = 0; i + 1 < dir.size(); ++i)
        if (dir[i] == '-' && dir[i + 1] >= '0' && dir[i + 1] <= '9') return normalize(dir.substr(0, i));
    // Without a version part the name is empty. read_packages never yields an empty name, so such
    // a directory matches none of its crates.
    return "";
}

}  // namespace

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string trim(std::string s) {
    // Both searches fail together on a blank line, so testing `b` is enough. Stripping `\r` lets
    // lists with CRLF line ends work.
    size_t b = s.find_first_not_of(" \t\r"), e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

std::vector<std::string> read_packages(const fs::path& file) {
    std::vector<std::string> crates;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        const std::string pre = "librust-", post = "-dev";
        // The size test keeps prefix and suffix from sharing the dash: `librust-dev` passes both
        // text tests, but its 11 characters are not more than 8 + 4, and the subtraction below
        // would wrap around.
        if (line.rfind(pre, 0) == 0 && line.size() > pre.size() + post.size() &&
            line.compare(line.size() - post.size(), post.size(), post) == 0)
            crates.push_back(normalize(line.substr(pre.size(), line.size() - pre.size() - post.size())));
    }
    return crates;
}

std::vector<CrateFile> crate_files(const std::vector<std::string>& crates, const fs::path& registry,
                                   std::string& missing) {
    std::error_code ec;
    if (!fs::is_directory(registry, ec)) {
        missing = registry.string() + " does not exist";
        return {};
    }
    // One crate may have several version directories; all of them are kept.
    std::map<std::string, std::vector<std::string>> dirs;  // crate -> directory names
    for (const auto& entry : fs::directory_iterator(registry, ec)) {
        std::string name = entry.path().filename().string();
        std::string crate = crate_of_dir(name);
        if (std::find(crates.begin(), crates.end(), crate) != crates.end() && entry.is_directory())
            dirs[crate].push_back(name);
    }
    std::vector<std::string> absent;
    for (const auto& c : crates)
        if (!dirs.count(c)) absent.push_back(c);
    if (!absent.empty()) {
        std::string list;
        for (const auto& c : absent) list += (list.empty() ? "" : " ") + c;
        missing = std::to_string(absent.size()) + " crate(s) not in " + registry.string() + ": " + list;
        return {};
    }
    std::vector<CrateFile> files;
    for (const auto& [crate, names] : dirs) {
        for (const auto& name : names) {
            fs::path root = registry / name;
            for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
                 it.increment(ec)) {
                if (ec) break;
                if (it->is_regular_file() && it->path().extension() == ".rs")
                    files.push_back({it->path(), name + "/" + it->path().lexically_relative(root).string()});
            }
        }
    }
    // Directory iteration order is unspecified, so sorting is what makes the result repeatable.
    std::sort(files.begin(), files.end(), [](const CrateFile& a, const CrateFile& b) { return a.second < b.second; });
    return files;
}

// Only a reference to `src` is kept, so the string must outlive the map.
LineMap::LineMap(const std::string& src) : src_(src) {
    starts_.push_back(0);
    for (size_t i = 0; i < src.size(); ++i)
        if (src[i] == '\n') starts_.push_back(static_cast<uint32_t>(i + 1));
}

std::pair<uint32_t, uint32_t> LineMap::at(uint32_t off) const {
    auto it = std::upper_bound(starts_.begin(), starts_.end(), off);
    size_t line = static_cast<size_t>(it - starts_.begin());
    uint32_t col = 1;
    // UTF-8 continuation bytes (10xxxxxx) add nothing, so a two-byte character advances the column
    // by one.
    for (uint32_t i = starts_[line - 1]; i < off && i < src_.size(); ++i)
        col += (static_cast<unsigned char>(src_[i]) & 0xC0) != 0x80;
    return {static_cast<uint32_t>(line), col};
}

}  // namespace corpus

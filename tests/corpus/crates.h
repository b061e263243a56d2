// Finding the corpus: the crates packages.txt lists, and their source files
// in the registry directory (only those crates' directories are read).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace corpus {

std::string read_file(const std::filesystem::path& p);
std::string trim(std::string s);

// The crate names of packages.txt (`librust-serde-json-dev` -> `serde-json`;
// `-` and `_` taken as the same character).
std::vector<std::string> read_packages(const std::filesystem::path& file);

// A source file: its path and its shown name `crate-version/path.rs`.
using CrateFile = std::pair<std::filesystem::path, std::string>;

// Every `.rs` file of the crates' registry directories, sorted by shown
// name. When the registry or a crate is not there, `missing` says what is
// absent and the list is empty.
std::vector<CrateFile> crate_files(const std::vector<std::string>& crates, const std::filesystem::path& registry,
                                   std::string& missing);

// Byte offset -> 1-based line and column (columns count characters).
class LineMap {
public:
    explicit LineMap(const std::string& src);
    std::pair<uint32_t, uint32_t> at(uint32_t off) const;

private:
    const std::string& src_;
    std::vector<uint32_t> starts_;
};

}  // namespace corpus

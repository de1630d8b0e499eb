#pragma once
// The preview keeps each panel's settings block in one file between runs: per panel a
// 32-bit little-endian length (at most 4096) and the block. A file cut short gives the panels
// what it still holds (possibly nothing), which they read with their defaults; a file with
// more or fewer blocks than panels gives each panel its own, if there is one. Anything else
// (a length beyond 4096 anywhere, a folder) is no settings file: it is never read nor written.
#include <cstdint>
#include <string>
#include <vector>

using settings_blocks = std::vector<std::vector<uint8_t>>;

std::vector<uint8_t> format_settings_file(const settings_blocks& blocks);

enum class settings_file_kind { missing, settings, not_settings, folder };

struct loaded_settings {
    settings_file_kind kind = settings_file_kind::missing;
    settings_blocks blocks;  // one per panel (empty ones when there are fewer in the file)
};

loaded_settings load_settings_file(const std::string& path, size_t panels);
// Whether `path` can be written, without changing what is there: an existing file is opened
// for writing as it is; where there is none, one is made and removed again.
bool settings_file_writable(const std::string& path);
bool save_settings_file(const std::string& path, const settings_blocks& blocks);

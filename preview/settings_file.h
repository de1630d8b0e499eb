#pragma once
// The preview keeps each panel's settings block in one file between runs: per panel a
// 32-bit little-endian length and the block. A damaged or short file gives the panels
// what it still holds (possibly nothing), which they read with their defaults.
#include <cstdint>
#include <string>
#include <vector>

using settings_blocks = std::vector<std::vector<uint8_t>>;

settings_blocks parse_settings_file(const std::vector<uint8_t>& bytes, size_t panels);
std::vector<uint8_t> format_settings_file(const settings_blocks& blocks);

settings_blocks load_settings_file(const std::string& path, size_t panels);
bool save_settings_file(const std::string& path, const settings_blocks& blocks);

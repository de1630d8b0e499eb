/*
 * Turns the panels' settings blocks into one file and back. Loading sorts out what lies at the
 * path before any block is taken, and its answer in `kind` tells the caller whether the blocks
 * mean anything. Position in the file is the only link between a block and its panel.
 */
#include "preview/settings_file.h"

#include <filesystem>
#include <fstream>

#include "host/little_endian.h"
#include "preview/wide_text.h"

namespace {
constexpr uint32_t largest_block = 4096;

// Goes through wide text, as a path made from a narrow string need not be taken as UTF-8 on
// Windows.
std::filesystem::path native(const std::string& path) { return std::filesystem::path(wide_from_utf8(path)); }
}  // namespace

// Blocks must stay within largest_block, or load_settings_file refuses the whole file. A block of
// 16 bytes takes 20: the length 16, 0, 0, 0, then the block.
std::vector<uint8_t> format_settings_file(const settings_blocks& blocks) {
    std::vector<uint8_t> bytes;
    for (const auto& block : blocks) {
        const uint32_t length = uint32_t(block.size());
        uint8_t stored[4];
        store_le32(stored, length);
        bytes.insert(bytes.end(), stored, stored + 4);
        bytes.insert(bytes.end(), block.begin(), block.end());
    }
    return bytes;
}

loaded_settings load_settings_file(const std::string& path, size_t panels) {
    loaded_settings loaded;
    loaded.blocks.resize(panels);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(native(path), error);
    if (std::filesystem::is_directory(status)) loaded.kind = settings_file_kind::folder;
    if (!std::filesystem::exists(status) || loaded.kind == settings_file_kind::folder) return loaded;
    std::ifstream file(native(path), std::ios::binary);
    if (!file) {
        loaded.kind = settings_file_kind::not_settings;
        return loaded;
    }
    // Read block by block to the end, so that a long file of another kind (a song) is told
    // apart by its first length beyond a block's, without reading it all.
    for (size_t block = 0;; ++block) {
        uint8_t stored[4];
        file.read(reinterpret_cast<char*>(stored), 4);
        if (file.gcount() < 4) break;  // the end, or a length cut short
        const uint32_t length = load_le32(stored);
        if (length > largest_block) {
            loaded.kind = settings_file_kind::not_settings;
            // Drops the blocks read before the bad length, so the caller gets none of them.
            loaded.blocks.assign(panels, {});
            return loaded;
        }
        std::vector<uint8_t> bytes(length);
        file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(length));
        // Keeps what was there: 10 bytes left of a block of 16 give a block of 10.
        bytes.resize(size_t(file.gcount()));
        // Blocks beyond the panels are read too, so that their lengths are checked.
        if (block < panels) loaded.blocks[block] = std::move(bytes);
        if (file.gcount() < std::streamsize(length)) break;  // cut short in this block
    }
    loaded.kind = settings_file_kind::settings;
    return loaded;
}

bool settings_file_writable(const std::string& path) {
    std::error_code error;
    if (std::filesystem::exists(native(path), error)) {
        // Opening for reading and writing together does not truncate; for writing alone it would.
        std::fstream file(native(path), std::ios::binary | std::ios::in | std::ios::out);
        return bool(file);
    }
    bool made = false;
    {
        std::ofstream file(native(path), std::ios::binary);
        made = bool(file);
    }
    // The stream is closed by now, as Windows does not remove a file it holds open.
    if (made) std::filesystem::remove(native(path), error);
    return made;
}

bool save_settings_file(const std::string& path, const settings_blocks& blocks) {
    const std::vector<uint8_t> bytes = format_settings_file(blocks);
    std::ofstream file(native(path), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file);
}

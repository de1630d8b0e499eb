/*
 * Turns the panels' settings blocks into one byte string and back, and carries it to and from
 * disk. Loading always gives exactly one block per panel: parsing starts with all blocks empty and
 * fills them in order until the bytes run out or stop making sense, so a missing file simply
 * yields empty blocks.
 */
#include "preview/settings_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/little_endian.h"
#include "preview/wide_text.h"

namespace {
constexpr uint32_t largest_block = 4096;
}

settings_blocks parse_settings_file(const std::vector<uint8_t>& bytes, size_t panels) {
    settings_blocks blocks(panels);
    size_t at = 0;
    for (size_t panel = 0; panel < panels; ++panel) {
        // `at` never passes the end, as each step is checked or clamped first, so this subtraction
        // cannot wrap.
        if (bytes.size() - at < 4) break;
        const uint32_t length = load_le32(&bytes[at]);
        at += 4;
        if (length > largest_block) break;  // not a file of ours
        // A cut-off block keeps what is there: length 10 with 6 bytes left gives 6.
        const size_t available = std::min<size_t>(length, bytes.size() - at);
        blocks[panel].assign(bytes.begin() + ptrdiff_t(at), bytes.begin() + ptrdiff_t(at + available));
        at += available;
    }
    return blocks;
}

std::vector<uint8_t> format_settings_file(const settings_blocks& blocks) {
    std::vector<uint8_t> bytes;
    // An empty block still writes its zero length, which keeps later panels in place.
    for (const auto& block : blocks) {
        const uint32_t length = uint32_t(block.size());
        uint8_t stored[4];
        store_le32(stored, length);
        bytes.insert(bytes.end(), stored, stored + 4);
        bytes.insert(bytes.end(), block.begin(), block.end());
    }
    return bytes;
}

settings_blocks load_settings_file(const std::string& path, size_t panels) {
    std::ifstream file(std::filesystem::path(wide_from_utf8(path)), std::ios::binary);
    std::vector<uint8_t> bytes;
    if (file) bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return parse_settings_file(bytes, panels);
}

bool save_settings_file(const std::string& path, const settings_blocks& blocks) {
    const std::vector<uint8_t> bytes = format_settings_file(blocks);
    std::ofstream file(std::filesystem::path(wide_from_utf8(path)), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file);
}

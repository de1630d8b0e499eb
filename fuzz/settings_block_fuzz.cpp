// The settings block reader over any block and any reader failure, and write-then-read.
// Input: one control byte, then the block. Control bits 0-2: the read call (from 1) that
// raises, 0 for none; bits 3-5: what it raises; bits 6-7 with the block's length: where a
// failing writer stops.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "check.h"
#include "host/exceptions.h"
#include "panel/settings_block.h"
#include "standins/byte_streams.h"

namespace {
struct foreign_failure {};  // not of the std::exception family: must pass through

class failing_reader : public byte_reader {
public:
    failing_reader(std::vector<uint8_t> bytes, int fail_at, int kind) : byte_reader(std::move(bytes)), fail_at_(fail_at), kind_(kind) {}

    size_t read(void* buffer, size_t bytes, abort_token& abort) override {
        if (++calls_ == fail_at_) {
            switch (kind_) {
            case 0: throw exception_io_data_truncation();
            case 1: throw exception_io_data();
            case 2: throw exception_io();
            case 3: throw std::bad_alloc();
            case 4: throw foreign_failure();
            default: break;  // no failure of this kind: reads on
            }
        }
        return byte_reader::read(buffer, bytes, abort);
    }
    void read_exact(void* buffer, size_t bytes, abort_token& abort) override {
        if (++calls_ == fail_at_ && kind_ <= 4) throw exception_io_data_truncation();
        byte_reader::read_exact(buffer, bytes, abort);
    }

    int calls() const { return calls_; }

private:
    int fail_at_, kind_, calls_ = 0;
};

void le32(uint8_t* out, uint32_t v) { for (int i = 0; i < 4; ++i) out[i] = uint8_t(v >> (8 * i)); }

// The settings as 13 bytes in their read order (the tick flag as its low byte).
void as_read_bytes(const panel_settings& s, uint8_t out[13]) {
    le32(out, uint32_t(s.frame_style));
    le32(out + 4, s.max_color);
    le32(out + 8, s.display_color);
    out[12] = uint8_t(s.show_ticks);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t control = data[0];
    const std::vector<uint8_t> block(data + 1, data + size);
    const int fail_at = control & 7;
    const int kind = (control >> 3) & 7;
    never_abort abort;

    uint8_t defaults[13];
    as_read_bytes(reading_defaults, defaults);

    failing_reader reader(block, fail_at, kind);
    panel_settings read{};
    bool passed_through = false;
    try {
        read_settings_block(reader, abort, read);
    } catch (const foreign_failure&) {
        passed_through = true;
    }
    FUZZ_CHECK(reader.position() <= 13);  // bytes 13 on are never read
    if (fail_at && kind == 4) {
        FUZZ_CHECK(passed_through == (reader.calls() >= fail_at));
    } else {
        FUZZ_CHECK(!passed_through);
        uint8_t got[13];
        as_read_bytes(read, got);
        FUZZ_CHECK(read.show_ticks < 256);
        // Fields: whole ones from the block; the one where reading ended either its default
        // or the default overlaid with the bytes that arrived; all later ones defaults.
        const size_t field_start[5] = {0, 4, 8, 12, 13};
        const size_t consumed = reader.position();
        for (int field = 0; field < 4; ++field) {
            const size_t from = field_start[field], to = field_start[field + 1];
            const bool whole = consumed >= to;
            bool all_default = true, overlaid = true, from_block = whole;
            for (size_t i = from; i < to; ++i) {
                all_default &= got[i] == defaults[i];
                overlaid &= got[i] == (i < consumed ? block[i] : defaults[i]);
                if (whole) from_block &= got[i] == block[i];
            }
            if (whole) FUZZ_CHECK(from_block);
            else FUZZ_CHECK(all_default || overlaid);
        }
        if (!fail_at || kind > 4) {
            FUZZ_CHECK(consumed == std::min<size_t>(block.size(), 13));
        }
    }

    // Write and read back: the same four values whenever show_ticks < 256.
    uint8_t raw[16] = {};
    if (!block.empty()) std::memcpy(raw, block.data(), std::min<size_t>(block.size(), 16));
    panel_settings original;
    original.frame_style = int32_t(uint32_t(raw[0]) | uint32_t(raw[1]) << 8 | uint32_t(raw[2]) << 16 | uint32_t(raw[3]) << 24);
    std::memcpy(&original.max_color, raw + 4, 4);
    std::memcpy(&original.display_color, raw + 8, 4);
    std::memcpy(&original.show_ticks, raw + 12, 4);
    byte_writer writer;
    write_settings_block(writer, abort, original);
    FUZZ_CHECK(writer.bytes.size() == written_block_size);
    uint8_t expected[16];
    le32(expected, uint32_t(original.frame_style));
    le32(expected + 4, original.max_color);
    le32(expected + 8, original.display_color);
    le32(expected + 12, original.show_ticks);
    FUZZ_CHECK(std::memcmp(writer.bytes.data(), expected, 16) == 0);
    byte_reader back(writer.bytes);
    panel_settings again{};
    read_settings_block(back, abort, again);
    FUZZ_CHECK(again.frame_style == original.frame_style && again.max_color == original.max_color &&
               again.display_color == original.display_color && again.show_ticks == (original.show_ticks & 0xFF));

    // A writer that raises once it has taken `limit` bytes keeps the whole fields before.
    const size_t limit = ((control >> 6) * 5 + block.size()) % 17;
    byte_writer failing;
    failing.fail_after = limit;
    write_settings_block(failing, abort, original);
    FUZZ_CHECK(failing.bytes.size() == limit / 4 * 4);
    FUZZ_CHECK(std::equal(failing.bytes.begin(), failing.bytes.end(), expected));
    return 0;
}

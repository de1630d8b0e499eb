// The settings block and the player's stored records, against readers and writers that
// behave like the player's.
#include <gtest/gtest.h>

#include "host/config_records.h"
#include "host/exceptions.h"
#include "panel/settings_block.h"
#include "standins/byte_streams.h"

namespace {
// Sixteen identifier bytes, the length as four bytes with the lowest first, then that many payload
// bytes, so record(5) is 25 bytes long. The length sits at indexes 16 to 19, which the truncation
// test below cuts and overwrites.
std::vector<uint8_t> record(uint32_t length) {
    std::vector<uint8_t> bytes(16, 0x5A);
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(length >> (8 * i)));
    bytes.insert(bytes.end(), length, 0xEE);
    return bytes;
}

never_abort abort_token_;
}  // namespace

TEST(SettingsBlock, DefaultsBlockIsTheDocumentedBytes) {
    byte_writer writer;
    write_settings_block(writer, abort_token_, reading_defaults);
    EXPECT_EQ(writer.bytes, (std::vector<uint8_t>{2, 0, 0, 0, 0xFF, 0xB1, 0xB1, 0, 0x48, 0, 0, 0, 1, 0, 0, 0}));
}

TEST(SettingsBlock, ReadsBackWhatWasWritten) {
    const panel_settings written = {-5, 0x01020304, 0xFFFFFFFF, 255};
    byte_writer writer;
    write_settings_block(writer, abort_token_, written);
    byte_reader reader(writer.bytes);
    panel_settings read{};
    read_settings_block(reader, abort_token_, read);
    EXPECT_EQ(read.frame_style, -5);
    EXPECT_EQ(read.max_color, 0x01020304u);
    EXPECT_EQ(read.display_color, 0xFFFFFFFFu);
    EXPECT_EQ(read.show_ticks, 255u);
    // Three fields of four bytes and the low byte of the fourth make 13, which is why show_ticks
    // is written as 255, the largest value that one byte can return.
    EXPECT_EQ(reader.position(), 13u) << "bytes 13 to 15 are never read";
    EXPECT_EQ(reader.reads, 4) << "one read per field";
}

TEST(SettingsBlock, FieldTheBlockEndsInsideKeepsItsDefault) {
    byte_reader reader({9, 0, 0, 0, 0x11, 0x22});
    panel_settings read{};
    read_settings_block(reader, abort_token_, read);
    EXPECT_EQ(read.frame_style, 9);
    // Only two of this field's four bytes are there, and 0x11 and 0x22 must not leak into the
    // colour.
    EXPECT_EQ(read.max_color, 0x00B1B1FFu);
    EXPECT_EQ(read.display_color, 0x00000048u);
    EXPECT_EQ(read.show_ticks, 1u);
}

TEST(SettingsBlock, WriterThatRaisesEndsTheBlockThere) {
    // Each limit falls between two fields, so the size shows that the fields before the failure
    // stay and nothing follows them.
    for (size_t limit : {size_t(0), size_t(4), size_t(8), size_t(12)}) {
        byte_writer writer;
        writer.fail_after = limit;
        write_settings_block(writer, abort_token_, reading_defaults);  // must not raise
        EXPECT_EQ(writer.bytes.size(), limit);
    }
}

TEST(ConfigRecords, SkipsRecordsOfEveryLength) {
    std::vector<uint8_t> bytes;
    // 70000 does not fit in 16 bits, so a reader that dropped the upper length bytes would lose
    // its place.
    for (uint32_t length : {0u, 5u, 70000u, 1u}) {
        const std::vector<uint8_t> one = record(length);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    bytes.insert(bytes.end(), 7, 0x01);  // an identifier cut short is the normal end
    byte_reader reader(bytes);
    skip_config_records(reader, abort_token_);
    EXPECT_EQ(reader.position(), bytes.size());
    EXPECT_EQ(reader.skips, 4);
}

TEST(ConfigRecords, StreamEndingInsideARecordRaises) {
    std::vector<uint8_t> inside_length = record(0);
    // Leaves two of the four length bytes.
    inside_length.resize(18);
    std::vector<uint8_t> inside_payload = record(100);
    // Leaves the 20 bytes of identifier and length, and 40 of the 100 payload bytes.
    inside_payload.resize(60);
    std::vector<uint8_t> huge_length = record(0);
    huge_length[16] = huge_length[17] = huge_length[18] = huge_length[19] = 0xFF;
    for (const auto& bytes : {inside_length, inside_payload, huge_length}) {
        byte_reader reader(bytes);
        EXPECT_THROW(skip_config_records(reader, abort_token_), exception_io_data_truncation);
    }
}

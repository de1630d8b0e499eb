// A panel's settings block and its context-menu node, through the panel's own table.
#include "tests/windows/panel_fixture.h"
#include "tests/windows/written_guids.h"

#include <cstring>

namespace {
// Frame style, full-level colour and background colour take four bytes each, lowest byte first,
// then comes one tick byte. The bytes 0x11, 0x22, 0x33, 0 thus read as 0x00332211. The three 9s at
// the end must have no effect.
const std::vector<uint8_t> full_block = {7, 0, 0, 0, 0x11, 0x22, 0x33, 0, 0x44, 0x55, 0x66, 0, 0, 9, 9, 9};

panel_settings read_into(spectrum_panel& panel, std::vector<uint8_t> bytes, abort_token& abort) {
    byte_reader reader(std::move(bytes));
    panel_interface& table = panel;
    // The size is given as 0 whatever the block holds, so the results here come from how many
    // bytes the reader yields and not from the size announced.
    table.read_settings(reader, 0, abort);
    return panel.settings();
}
}  // namespace

TEST_F(PanelTest, ANewPanelHasTheCreationValues) {
    const panel_settings s = new_panel().settings();
    EXPECT_EQ(s.frame_style, 2);
    EXPECT_EQ(s.max_color, 0x00FFFFFFu);
    EXPECT_EQ(s.display_color, 0u);
    EXPECT_EQ(s.show_ticks, 1u);
}

// A field counts only when all its bytes are there: 7 bytes give the frame style but no colour.
// Missing colours do not keep the creation values. Reading an empty block turns the full-level
// colour from 0x00FFFFFF into 0x00B1B1FF, while the frame style stays 2 and the ticks stay 1.
TEST_F(PanelTest, BlockLengthDecidesWhichFieldsAreRead) {
    // Runs from an empty block to the full 16 bytes, with a new panel each time so that no value
    // of a longer read lingers.
    for (size_t length = 0; length <= full_block.size(); ++length) {
        const panel_settings s =
            read_into(new_panel(), std::vector<uint8_t>(full_block.begin(), full_block.begin() + length), abort);
        EXPECT_EQ(s.frame_style, length >= 4 ? 7 : 2) << length;
        EXPECT_EQ(s.max_color, length >= 8 ? 0x00332211u : 0x00B1B1FFu) << length;
        EXPECT_EQ(s.display_color, length >= 12 ? 0x00665544u : 0x00000048u) << length;
        EXPECT_EQ(s.show_ticks, length >= 13 ? 0u : 1u) << length;
    }
}

TEST_F(PanelTest, TickByteIsTakenAsItComesAndWrittenWhole) {
    std::vector<uint8_t> block = full_block;
    // Byte 12 is the tick byte. A 2 must stay 2 and not be reduced to a plain yes or no.
    block[12] = 2;
    spectrum_panel& panel = new_panel();
    EXPECT_EQ(read_into(panel, block, abort).show_ticks, 2u);
    byte_writer writer;
    panel.write_settings(writer, abort);
    // The tick setting is read from one byte but written as four, so a block of 13 bytes comes
    // back as 16.
    EXPECT_EQ(writer.bytes, (std::vector<uint8_t>{7, 0, 0, 0, 0x11, 0x22, 0x33, 0, 0x44, 0x55, 0x66, 0, 2, 0, 0, 0}));
    EXPECT_EQ(writer.writes, 4);
}

TEST_F(PanelTest, ReaderThatRaisesKeepsWhatWasRead) {
    spectrum_panel& panel = new_panel();
    byte_reader reader(full_block);
    reader.raise_on_read = 2;  // the full-level colour
    // The exception must not leave `read_settings`. The frame style read before it stays, and both
    // colours take the values they have for a block that ends at that point.
    panel.read_settings(reader, 16, abort);
    const panel_settings s = panel.settings();
    EXPECT_EQ(s.frame_style, 7);
    EXPECT_EQ(s.max_color, 0x00B1B1FFu);
    EXPECT_EQ(s.display_color, 0x00000048u);
    EXPECT_EQ(s.show_ticks, 1u);
}

TEST_F(PanelTest, WriterThatFailsOnTheSecondWriteLeavesTheFrameStyle) {
    spectrum_panel& panel = new_panel();
    byte_writer writer;
    writer.fail_after = 4;
    panel.write_settings(writer, abort);  // returns normally
    // The second write is tried and counted but leaves no bytes, and the count of 2 shows that the
    // remaining fields are not attempted.
    EXPECT_EQ(writer.bytes, (std::vector<uint8_t>{2, 0, 0, 0}));
    EXPECT_EQ(writer.writes, 2);
}

TEST_F(PanelTest, ExportThenImportCopiesAllFourSettings) {
    spectrum_panel& from = new_panel();
    // Thirteen bytes, the shortest block that carries all four settings.
    read_into(from, {1, 0, 0, 0, 1, 2, 3, 0, 4, 5, 6, 0, 0}, abort);
    byte_writer exported;
    static_cast<panel_interface&>(from).export_settings(exported, abort);
    spectrum_panel& to = new_panel();
    byte_reader reader(exported.bytes);
    static_cast<panel_interface&>(to).import_settings(reader, exported.bytes.size(), abort);
    const panel_settings s = to.settings();
    EXPECT_EQ(s.frame_style, 1);
    EXPECT_EQ(s.max_color, 0x00030201u);
    EXPECT_EQ(s.display_color, 0x00060504u);
    EXPECT_EQ(s.show_ticks, 0u);
}

TEST_F(PanelTest, BlockReadWhileTheWindowLivesLeavesTheEdge) {
    spectrum_panel& panel = new_panel();
    HWND window = open(panel);
    ASSERT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_STATICEDGE);
    // Uses up the paint pending from opening, so that an update region found below could only come
    // from reading the block.
    UpdateWindow(window);
    read_into(panel, {1, 0, 0, 0}, abort);
    // The panel stores the new style while the window keeps its old edge; `apply_frame_style` is
    // the call that changes the edge of a living window.
    EXPECT_EQ(panel.frame_style, 1);
    EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_STATICEDGE);
    EXPECT_FALSE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    RECT dirty;
    EXPECT_FALSE(GetUpdateRect(window, &dirty, FALSE)) << "no repaint requested";
}

TEST_F(PanelTest, IdentityAnswers) {
    spectrum_panel& panel = new_panel();
    panel_interface& table = panel;
    EXPECT_EQ(std::memcmp(&table.get_panel_guid(), panel_guid_bytes, 16), 0);
    kept_string text;
    table.get_panel_name(text);
    EXPECT_EQ(text.text, "Nelk Spectrum analyser");
    table.get_panel_category(text);
    EXPECT_EQ(text.text, "Visualisations");
    EXPECT_EQ(table.get_panel_type(), 3u);
    EXPECT_FALSE(table.unnamed_10());
    EXPECT_FALSE(table.unnamed_13());
    EXPECT_FALSE(table.unnamed_15(1));
    EXPECT_FALSE(table.unnamed_16(1));
    EXPECT_FALSE(table.unnamed_18());
    EXPECT_TRUE(table.unnamed_19(0));
    EXPECT_TRUE(table.show_settings_dialog(nullptr));

    counted_ptr<counted_object> holder = recording_panel_host::make();
    auto* previous = static_cast<recording_panel_host*>(holder.get());
    // An extra reference, so that the host outlives being replaced in `holder` and can still be
    // asked for its count.
    previous->add_ref();
    EXPECT_FALSE(table.query(holder, written_guid(panel_guid_bytes)));
    EXPECT_EQ(holder.get(), previous) << "left as it was";
    EXPECT_TRUE(table.query(holder, written_guid(panel_class_bytes)));
    EXPECT_EQ(holder.get(), static_cast<counted_object*>(&table));
    // The answer 0 shows that the extra reference was the last one, so `previous` must not be used
    // after this.
    EXPECT_EQ(previous->release(), 0) << "the holder released what it held";
}

TEST_F(PanelTest, MenuNodeKeepsItsPanelAlive) {
    kept_menu menu;
    counted_ptr<spectrum_panel> panel;
    // Not made with `new_panel`, whose list would hold one more reference and spoil the counts
    // below.
    panel.assign(new spectrum_panel());
    panel->add_menu_items(menu);
    panel->add_menu_items(menu);
    ASSERT_EQ(menu.nodes.size(), 2u) << "one node per call";
    menu_node* node = menu.nodes[0].get();
    EXPECT_EQ(node->ref_count.load(), 1) << "only the hook holds it";
    EXPECT_EQ(node->get_node_kind(), 1u);
    EXPECT_EQ(node->get_child_count(), 0u);
    kept_string text;
    // A value that the call must overwrite, so that the 0 expected below is known to be written.
    uint32_t flags = 99;
    EXPECT_TRUE(node->get_display_text(text, flags));
    EXPECT_EQ(text.text, "Configure...");
    EXPECT_EQ(flags, 0u);
    text.text = "untouched";
    EXPECT_FALSE(node->get_description(text));
    EXPECT_EQ(text.text, "untouched");
    node->execute();

    spectrum_panel* raw = panel.get();
    // One of ours, two of the nodes and the one just added make 4. After `panel.reset()` the same
    // sum gives 3.
    EXPECT_EQ(raw->add_ref(), 4) << "ours and one per node";
    raw->release();
    panel.reset();
    EXPECT_EQ(raw->add_ref(), 3) << "the nodes keep the panel";
    raw->release();
    menu.nodes.clear();  // the last node reference deletes the node, which releases the panel
}

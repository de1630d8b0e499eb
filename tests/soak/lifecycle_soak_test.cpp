// Life cycles through the real DLL (a tenth of them in the short run): 500 panel windows
// created, moved and destroyed, 100 settings dialogs opened and closed, and panels released
// while their dialogs are open. GDI and USER object counts and the DLL's live heap blocks
// must end where they started.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "standins/message_pump.h"
#include "standins/panel_frame.h"
#include "tests/soak/soak_length.h"
#include "tests/support/heap_blocks.h"
#include "tests/support/win32_objects.h"
#include "tests/windows/live_component.h"

namespace {
BOOL CALLBACK collect_dialog(HWND window, LPARAM found) {
    wchar_t name[16];
    if (GetClassNameW(window, name, 16) && lstrcmpW(name, L"#32770") == 0)
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    return TRUE;
}

std::vector<HWND> open_dialogs() {
    std::vector<HWND> found;
    EnumThreadWindows(GetCurrentThreadId(), collect_dialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

// "Configure..." as the framework runs it: the panel's one menu node, executed.
void configure(panel_interface& panel) {
    kept_menu menu;
    panel.add_menu_items(menu);
    ASSERT_EQ(menu.nodes.size(), 1u);
    menu.nodes[0]->execute();
}

class LifecycleSoak : public ::testing::Test {
protected:
    void SetUp() override {
        register_common_controls();
        ASSERT_TRUE(component.loader->loaded());
        component.player->stream->time = 1.0;
        component.player->stream->spectrum.value = [](uint32_t bin, uint32_t) { return bin % 3 ? 0.5f : 1.5f; };
        dll_heap = std::make_unique<heap_block_counter>(static_cast<HMODULE>(component.loader->module()));
        recount();
    }
    void recount() {
        pump_pending_messages();
        gdi_before = count_gdi_objects();
        windows_before = count_thread_windows();
        dll_blocks_before = dll_heap->live_blocks();
    }
    void expect_counts_back(const std::string& what) {
        pump_pending_messages();
        const size_t gdi_after = count_gdi_objects(), windows_after = count_thread_windows();
        const long dll_blocks_after = dll_heap->live_blocks();
        EXPECT_EQ(gdi_after, gdi_before) << what;
        EXPECT_EQ(windows_after, windows_before) << what;
        EXPECT_EQ(dll_blocks_after, dll_blocks_before) << what << ": heap blocks of " << dll_heap->module_name();
        std::printf("%s: GDI objects %zu -> %zu, windows %zu -> %zu; heap blocks of %s %ld -> %ld\n", what.c_str(),
                    gdi_before, gdi_after, windows_before, windows_after, dll_heap->module_name().c_str(),
                    dll_blocks_before, dll_blocks_after);
    }

    live_component component;
    // Made after the DLL is loaded and gone before it is unloaded.
    std::unique_ptr<heap_block_counter> dll_heap;
    size_t gdi_before = 0, windows_before = 0;
    long dll_blocks_before = 0;
};
}  // namespace

TEST_F(LifecycleSoak, FiveHundredWindowCycles) {
    HWND parents[2] = {shared_parent(0), shared_parent(1)};
    counted_ptr<recording_panel_host> other_host = recording_panel_host::make();
    counted_ptr<panel_interface> kept;
    auto window_cycle = [&](int cycle) {
        // Every other cycle a fresh panel; the rest reuse one panel's record again and again.
        counted_ptr<panel_interface> panel = cycle % 2 ? component.loader->create_panel() : kept;
        HWND window = component.open_window(*panel, parents[cycle % 2], {0, 0, 200 + cycle, 40 + cycle % 50});
        ASSERT_NE(window, nullptr) << cycle;
        component.player->stream->time = 1.0 + cycle * 0.01;
        tick(window);
        ASSERT_EQ(panel->create_or_move_window(parents[(cycle + 1) % 2], other_host, {5, 5, 300, 60}), window);
        tick(window);
        panel->destroy_window();
        ASSERT_FALSE(IsWindow(window));
    };
    window_cycle(1);  // what Win32 and the runtimes make once, on first use, is not counted
    recount();
    kept = component.loader->create_panel();
    const int cycles = soak_length(500);
    for (int cycle = 0; cycle < cycles; ++cycle) window_cycle(cycle);
    kept.reset();
    expect_counts_back(std::to_string(cycles) + " window cycles");
}

TEST_F(LifecycleSoak, HundredDialogCyclesAndPanelsReleasedWithDialogsOpen) {
    auto dialog_cycle = [&](int cycle) {
        counted_ptr<panel_interface> panel = component.loader->create_panel();
        HWND window = component.open_window(*panel, shared_parent(0), {0, 0, 300, 60});
        ASSERT_NE(window, nullptr);
        configure(*panel);
        if (cycle % 3 == 0) configure(*panel);  // a second dialog on the same panel
        const std::vector<HWND> dialogs = open_dialogs();
        ASSERT_FALSE(dialogs.empty()) << cycle;
        tick(window);
        switch (cycle % 4) {
        case 0:  // closed by the user
            for (HWND dialog : dialogs) SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            panel->destroy_window();
            break;
        case 1:  // the framework takes the panel away with its dialogs open
            panel->destroy_window();
            break;
        default:  // the last reference goes with the window still there and dialogs open
            panel->destroy_window();
            panel.reset();
            break;
        }
        panel.reset();
        pump_pending_messages();
        EXPECT_TRUE(open_dialogs().empty()) << "cycle " << cycle << ": no dialog outlives its panel";
    };
    dialog_cycle(0);  // the dialog's font and the controls' first-use objects are not counted
    recount();
    const int cycles = soak_length(100);
    for (int cycle = 0; cycle < cycles; ++cycle) dialog_cycle(cycle);
    expect_counts_back(std::to_string(cycles) + " dialog cycles, " + std::to_string(cycles - (cycles + 3) / 4) +
                       " of them with the panel taken away while its dialogs are open");
}

// The real DLL's own calls into user32, gdi32 and the C runtime, seen by redirecting its
// import table: the panel's timer, the blits of timer ticks, and the menu node's freeing.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "tests/support/import_patch.h"
#include "tests/windows/live_component.h"

namespace {
// Each test gets a freshly loaded component whose imported calls land in wrappers that log their
// arguments in the global `calls` and then forward them through the `real_*` pointers. The tests
// drive the panel through its interface or by sending window messages, then compare the log with
// what they expect. The log outlives a single step, so it is emptied wherever earlier entries
// could be mistaken for new ones. The panel has to be gone before the redirections are dropped,
// which the fixture's teardown sees to.
constexpr UINT_PTR spectrum_timer = 0x8931123A;

struct timer_call {
    HWND window;
    UINT_PTR id;
    UINT period;
    TIMERPROC procedure;
};
struct blit_call {
    HDC target;
    int x, y, width, height;
    HDC source;
    int source_x, source_y, source_width, source_height;
    DWORD operation;
};

// What the DLL called; the replacements pass every call on.
struct recorded_calls {
    // Entries stay in call order within each vector, but the order between different functions is
    // not kept.
    std::vector<timer_call> set_timers;
    std::vector<std::pair<HWND, UINT_PTR>> killed_timers;
    std::vector<HWND> get_dcs;
    std::vector<std::pair<HWND, HDC>> release_dcs;
    std::vector<blit_call> blits;
    // Addresses only: the blocks are already released, so these may be compared but not
    // dereferenced.
    std::vector<void*> frees;
} calls;

// Null until SetUp hands them to redirect, so no wrapper may run before its pointer is filled.
// decltype keeps each function's calling convention.
decltype(&SetTimer) real_set_timer;
decltype(&KillTimer) real_kill_timer;
decltype(&GetDC) real_get_dc;
decltype(&ReleaseDC) real_release_dc;
decltype(&StretchBlt) real_stretch_blt;
void(__cdecl* real_free)(void*);

UINT_PTR WINAPI recording_set_timer(HWND window, UINT_PTR id, UINT period, TIMERPROC procedure) {
    calls.set_timers.push_back({window, id, period, procedure});
    return real_set_timer(window, id, period, procedure);
}
BOOL WINAPI recording_kill_timer(HWND window, UINT_PTR id) {
    calls.killed_timers.emplace_back(window, id);
    return real_kill_timer(window, id);
}
HDC WINAPI recording_get_dc(HWND window) {
    calls.get_dcs.push_back(window);
    return real_get_dc(window);
}
int WINAPI recording_release_dc(HWND window, HDC dc) {
    calls.release_dcs.emplace_back(window, dc);
    return real_release_dc(window, dc);
}
BOOL WINAPI recording_stretch_blt(HDC target, int x, int y, int width, int height, HDC source, int source_x,
                                  int source_y, int source_width, int source_height, DWORD operation) {
    calls.blits.push_back(
        {target, x, y, width, height, source, source_x, source_y, source_width, source_height, operation});
    return real_stretch_blt(target, x, y, width, height, source, source_x, source_y, source_width, source_height,
                            operation);
}
// The address is logged before the block goes. Only the DLL's import is redirected, so the log
// vector's own allocations do not come back through here.
void __cdecl recording_free(void* block) {
    calls.frees.push_back(block);
    real_free(block);
}

// A menu hook that keeps the node's address, with or without a reference of its own.
class raw_menu : public menu_hook {
public:
    explicit raw_menu(bool keeps) : keeps_(keeps) {}
    // The raw pointer adds no reference by itself. With keeps_ set the count is raised by hand and
    // nothing in this class lowers it again, so the test has to end the node's life itself.
    void add_menu_node(menu_node_ptr& node) override {
        this->node = node.get();
        if (keeps_) ++this->node->ref_count;
    }
    menu_node* node = nullptr;

private:
    bool keeps_;
};

// Members are destroyed in reverse order, so the panel and the patches go before the component
// that keeps the DLL loaded.
class PanelDllCallsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here skips the test body but not TearDown, which therefore has to
        // cope with a null panel.
        ASSERT_TRUE(component.loader->loaded());
        auto module = static_cast<HMODULE>(component.loader->module());
        ASSERT_TRUE(redirect(patches, module, "user32.dll", "SetTimer", &recording_set_timer, real_set_timer))
            << "SetTimer";
        ASSERT_TRUE(redirect(patches, module, "user32.dll", "KillTimer", &recording_kill_timer, real_kill_timer))
            << "KillTimer";
        ASSERT_TRUE(redirect(patches, module, "user32.dll", "GetDC", &recording_get_dc, real_get_dc)) << "GetDC";
        ASSERT_TRUE(redirect(patches, module, "user32.dll", "ReleaseDC", &recording_release_dc, real_release_dc))
            << "ReleaseDC";
        ASSERT_TRUE(redirect(patches, module, "gdi32.dll", "StretchBlt", &recording_stretch_blt, real_stretch_blt))
            << "StretchBlt";
        ASSERT_TRUE(redirect(patches, module, "msvcrt.dll", "free", &recording_free, real_free)) << "free";
        // Drops whatever was logged while the imports were being redirected, so the log starts
        // with the panel's creation.
        calls = {};
        panel = component.loader->create_panel();
        ASSERT_TRUE(panel);
    }
    void TearDown() override {
        // A test may have destroyed its window already, so this only acts when one is left.
        if (panel && panel->get_window()) panel->destroy_window();
        panel.reset();
        patches.clear();
    }

    // The panel's references, other than the one this test holds.
    int references_besides_ours() {
        // add_ref answers the new count, which includes the fixture's reference and this temporary
        // one. With one menu node holding the panel it answers 3, and 3 - 2 = 1.
        const int count = panel->add_ref();
        panel->release();
        return count - 2;
    }
    size_t times_freed(const void* block) { return size_t(std::count(calls.frees.begin(), calls.frees.end(), block)); }

    live_component component;
    std::vector<std::unique_ptr<import_patch>> patches;
    counted_ptr<panel_interface> panel;
};
}  // namespace

TEST_F(PanelDllCallsTest, WindowRunsATenMillisecondTimerWithTheSpectrumIdentifier) {
    HWND window = component.open_window(*panel, shared_parent(), {0, 0, 120, 40});
    ASSERT_NE(window, nullptr);
    // Fatal, because the next line indexes the first entry.
    ASSERT_EQ(calls.set_timers.size(), 1u);
    const timer_call& timer = calls.set_timers[0];
    EXPECT_EQ(timer.window, window);
    EXPECT_EQ(timer.id, spectrum_timer);
    EXPECT_EQ(timer.period, 10u);
    EXPECT_EQ(timer.procedure, nullptr);
    // Nothing is killed while the window stands, so the single entry checked below comes from
    // destroy_window.
    EXPECT_TRUE(calls.killed_timers.empty());
    panel->destroy_window();
    EXPECT_EQ(calls.killed_timers, (std::vector<std::pair<HWND, UINT_PTR>>{{window, spectrum_timer}}));
}

TEST_F(PanelDllCallsTest, TicksBlitOnlyWhenTheUpdateAnsweredTrue) {
    HWND window = component.open_window(*panel, shared_parent(), {0, 0, 256, 64});
    ASSERT_NE(window, nullptr);
    RECT client;
    GetClientRect(window, &client);
    scripted_vis_stream& stream = *component.player->stream;
    stream.spectrum.sample_rate = 44100;
    stream.spectrum.channels = 1;
    stream.spectrum.value = [](uint32_t, uint32_t) { return 1.0f; };

    struct tick_case {
        const char* what;
        std::optional<double> time;
        bool spectrum_answers;
        UINT_PTR timer;
        bool blits;
    };
    // The order matters: the rows run on one panel, and each outcome depends on the state left by
    // those before. The second row repeats time 1.0 and so draws nothing, and the last stays still
    // because the row before has already cleared the bars.
    const tick_case ticks[] = {
        {"first spectrum", 1.0, true, spectrum_timer, true},
        {"paused: the time has not moved", 1.0, true, spectrum_timer, false},
        {"the time moved", 1.5, true, spectrum_timer, true},
        {"the time moved but no spectrum came", 2.0, false, spectrum_timer, false},
        {"another timer", 2.5, true, 1234, false},
        {"stopped after a spectrum: one frame clears the bars", std::nullopt, true, spectrum_timer, true},
        {"still stopped", std::nullopt, true, spectrum_timer, false},
    };
    for (const tick_case& t : ticks) {
        SCOPED_TRACE(t.what);
        UpdateWindow(window);  // no paint pending: every blit below is the tick's
        stream.time = t.time;
        stream.spectrum.answer = t.spectrum_answers;
        // Emptied after UpdateWindow, so that a blit made by painting is not counted as the
        // tick's.
        calls = {};
        // Sent straight to the window procedure. The panel's real timer keeps running, but this
        // loop retrieves no queued messages, so its ticks cannot add calls.
        SendMessageW(window, WM_TIMER, t.timer, 0);
        const size_t expected = t.blits ? 1 : 0;
        ASSERT_EQ(calls.get_dcs.size(), expected);
        ASSERT_EQ(calls.blits.size(), expected);
        ASSERT_EQ(calls.release_dcs.size(), expected);
        if (!t.blits) continue;
        EXPECT_EQ(calls.get_dcs[0], window);
        const blit_call& b = calls.blits[0];
        EXPECT_EQ(calls.release_dcs[0], std::make_pair(window, b.target)) << "the DC of the blit is released";
        EXPECT_EQ((std::vector<int>{b.x, b.y, b.width, b.height}),
                  (std::vector<int>{0, 0, int(client.right), int(client.bottom)}))
            << "over the whole client area";
        // 44100 Hz and 254 x 62: one column per pixel (no zone reaches its cap), 62 rows.
        EXPECT_EQ((std::vector<int>{b.source_x, b.source_y, b.source_width, b.source_height}),
                  (std::vector<int>{0, 0, 254, 62}));
        EXPECT_EQ(b.operation, DWORD(SRCCOPY));
    }
}

TEST_F(PanelDllCallsTest, MenuNodeFreesItselfExactlyWhenBitZeroOfTheFlagsIsSet) {
    struct flags_case {
        uint32_t flags;
        bool frees;
    };
    // 2 and 0xFFFFFFFE are nonzero with bit 0 clear, which tells a test of that bit from a test
    // for any nonzero value; 3 shows that other bits do not prevent the freeing.
    const flags_case cases[] = {{0, false}, {1, true}, {2, false}, {3, true}, {0xFFFFFFFE, false}};
    for (const flags_case& c : cases) {
        SCOPED_TRACE(c.flags);
        // The extra reference keeps the node alive after add_menu_items returns, so delete_node
        // can be called on it directly.
        raw_menu menu(true);
        panel->add_menu_items(menu);
        ASSERT_NE(menu.node, nullptr);
        EXPECT_EQ(references_besides_ours(), 1) << "the node holds the panel";
        // The allocator may hand out an address freed in an earlier round, which would otherwise
        // count against this node.
        calls.frees.clear();
        EXPECT_EQ(menu.node->delete_node(c.flags), menu.node) << "answers the node";
        EXPECT_EQ(references_besides_ours(), 0) << "the panel is released whatever the flags";
        EXPECT_EQ(times_freed(menu.node), c.frees ? 1u : 0u);
        if (times_freed(menu.node) != 0) continue;  // gone: not to be touched again
        menu.node->delete_node(0);  // the panel is released only once
        EXPECT_EQ(references_besides_ours(), 0);
        // Frees the block that the calls without bit 0 left allocated, and shows that it is freed
        // exactly once.
        menu.node->delete_node(1);
        EXPECT_EQ(times_freed(menu.node), 1u);
    }
}

TEST_F(PanelDllCallsTest, MenuNodeIsFreedWhenItsLastReferenceGoes) {
    raw_menu keeps_nothing(false);  // the panel drops its own reference: the count reaches 0
    panel->add_menu_items(keeps_nothing);
    // The node is already gone here, so only its address is used.
    EXPECT_EQ(times_freed(keeps_nothing.node), 1u);
    EXPECT_EQ(references_besides_ours(), 0);

    // The second node may get the first one's address, and the old entry would then break the
    // check for no frees below.
    calls.frees.clear();
    raw_menu keeps(true);
    panel->add_menu_items(keeps);
    EXPECT_EQ(keeps.node->ref_count.load(), 1) << "only the hook's reference is left";
    EXPECT_EQ(times_freed(keeps.node), 0u);
    // Lowers the count from 1 to 0 and then deletes with bit 0 set, as whoever drops the last
    // reference has to.
    if (--keeps.node->ref_count == 0) keeps.node->delete_node(1);  // the host lets go
    EXPECT_EQ(times_freed(keeps.node), 1u);
    EXPECT_EQ(references_besides_ours(), 0);
}

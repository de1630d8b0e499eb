// The floating-point control state the real DLL finds is the state it leaves: the x87 control
// word and MXCSR read back exactly as this program set them, around loading, panel windows,
// timer ticks over every kind of value, paints and unloading; and threads started while the DLL
// is loaded begin with the control word of threads started before it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cfloat>
#include <limits>
#include <memory>

#include "tests/support/control_words.h"
#include "tests/windows/live_component.h"

namespace {
// Settings no runtime makes by itself, so that any reset or reload shows: exceptions masked (the
// code on the way, Wine's too, may raise them), but rounding up at 53-bit precision, and SSE
// rounding down.
constexpr uint16_t unusual_x87 = 0x0A7F;
constexpr uint32_t unusual_mxcsr = 0x3F80;

struct control_state {
    uint16_t x87;
    uint32_t sse;
    bool operator==(const control_state&) const = default;
};
control_state current() { return {x87_control_word(), mxcsr()}; }

DWORD WINAPI report_control_word(void* word) {
    *static_cast<uint16_t*>(word) = x87_control_word();
    return 0;
}
uint16_t new_thread_control_word() {
    uint16_t word = 0;
    HANDLE thread = CreateThread(nullptr, 0, report_control_word, &word, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return word;
}

class ControlWordTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(IsProcessorFeaturePresent(PF_XMMI_INSTRUCTIONS_AVAILABLE));
        saved = current();
        set_x87_control_word(unusual_x87);
        set_mxcsr(unusual_mxcsr);
    }
    void TearDown() override {
        set_x87_control_word(saved.x87);
        set_mxcsr(saved.sse);
    }
    void expect_unchanged(const char* after) {
        const control_state now = current();
        EXPECT_EQ(now.x87, unusual_x87) << "x87 control word after " << after;
        EXPECT_EQ(now.sse, unusual_mxcsr) << "MXCSR after " << after;
    }
    control_state saved{};
};
}  // namespace

TEST_F(ControlWordTest, TheDllLeavesTheControlStateItFinds) {
    const uint16_t thread_word_before = new_thread_control_word();
    auto component = std::make_unique<live_component>();
    ASSERT_TRUE(component->loader->loaded());
    expect_unchanged("loading");
    EXPECT_EQ(new_thread_control_word(), thread_word_before) << "a thread started while the DLL is loaded";
    expect_unchanged("a thread start");

    counted_ptr<panel_interface> panel = component->loader->create_panel();
    top_window parent;  // hidden: nothing here takes the focus from tests that run beside this one
    HWND window = component->open_window(*panel, parent.handle, {0, 0, 400, 70});
    ASSERT_NE(window, nullptr);
    expect_unchanged("opening a panel window");

    const float kinds[] = {0.0f, -0.0f, 0.3f, 1.7f, 2.0f, 1e30f, FLT_MAX, -5.0f, std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
    for (int frame = 0; frame < 48; ++frame) {
        component->player->stream->time = 1.0 + frame * 0.02;
        component->player->stream->spectrum.sample_rate = frame % 2 ? 44100 : 192000;
        component->player->stream->spectrum.channels = 1 + frame % 3;
        component->player->stream->spectrum.value = [frame, &kinds](uint32_t bin, uint32_t channel) {
            return kinds[(bin * 7 + channel * 3 + uint32_t(frame)) % std::size(kinds)];
        };
        tick(window);
        SendMessageW(window, WM_PAINT, 0, 0);
        if (frame % 16 == 0) panel->create_or_move_window(parent.handle, component->host, {0, 0, 300 + frame, 40 + frame});
    }
    expect_unchanged("ticks and paints");

    panel->destroy_window();
    panel.reset();
    component.reset();
    expect_unchanged("destroying the window and unloading");
}

// The drawing the real DLL chooses, seen through its import of IsProcessorFeaturePresent: as
// this system answers, as Windows 2000 answers (no SSE2 feature, whatever the processor), and
// as a system without SSE support answers. The drawing a panel holds is found by its address:
// the link map tells which object's code it lies in.
#include <gtest/gtest.h>

#include <windows.h>

#include <cpuid.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "engine/frame_drawer_choice.h"
#include "panel/spectrum_panel.h"
#include "tests/support/import_patch.h"
#include "tests/windows/live_component.h"

namespace {
// The system's answers, with some features answered FALSE instead.
std::set<DWORD> features_answered_false;
std::set<DWORD> features_asked;
decltype(&IsProcessorFeaturePresent) real_is_processor_feature_present;
BOOL WINAPI patched_is_processor_feature_present(DWORD feature) {
    features_asked.insert(feature);
    return features_answered_false.count(feature) ? FALSE : real_is_processor_feature_present(feature);
}

// The object each code address of the DLL lies in (preferred addresses), from its link map.
struct code_map {
    uintptr_t image_base = 0;
    std::map<uintptr_t, std::pair<uintptr_t, std::string>> text;  // start -> (end, object)
    std::string object_at(uintptr_t address) const {
        auto it = text.upper_bound(address);
        if (it == text.begin()) return "";
        --it;
        return address < it->second.first ? it->second.second : "";
    }
};
code_map read_map(const char* path) {
    code_map map;
    std::ifstream in(path);
    const std::regex text_line(R"(^ \.text\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$)");
    const std::regex base_line(R"(^\s+0x([0-9a-f]+)\s+__image_base__ = )");
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
        if (std::regex_search(line, m, base_line)) map.image_base = std::stoul(m[1], nullptr, 16);
        else if (std::regex_match(line, m, text_line)) {
            const uintptr_t start = std::stoul(m[1], nullptr, 16), size = std::stoul(m[2], nullptr, 16);
            if (size) map.text[start] = {start + size, m[3]};
        }
    }
    return map;
}

const char* object_of(frame_drawing drawing) {
    switch (drawing) {
    case frame_drawing::plain: return "frame_draw_plain.cpp.obj)";
    case frame_drawing::mmx: return "frame_draw_mmx.cpp.obj)";
    case frame_drawing::sse2: return "frame_draw_sse2.cpp.obj)";
    }
    return "";
}

class DrawingChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(component.loader->loaded());
        map = read_map(NELK_DLL_MAP);
        ASSERT_NE(map.image_base, 0u);
        ASSERT_FALSE(map.text.empty());
    }

    // The object of the drawing a new panel's renderer holds, the system answering FALSE for
    // `answered_false`.
    std::string chosen_object(std::set<DWORD> answered_false) {
        const auto module = static_cast<HMODULE>(component.loader->module());
        import_patch patch(module, "kernel32.dll", "IsProcessorFeaturePresent",
                           reinterpret_cast<void*>(&patched_is_processor_feature_present));
        EXPECT_TRUE(patch.active());
        real_is_processor_feature_present = patch.original<decltype(&IsProcessorFeaturePresent)>();
        features_answered_false = std::move(answered_false);
        features_asked.clear();
        counted_ptr<panel_interface> panel = component.loader->create_panel();
        HWND window = component.open_window(*panel, shared_parent(), {0, 0, 200, 40});
        EXPECT_NE(window, nullptr);
        // The DLL's object is a spectrum_panel; its renderer holds the chosen drawing.
        const auto drawer = reinterpret_cast<uintptr_t>(static_cast<spectrum_panel*>(panel.get())->renderer.draw_frame);
        panel->destroy_window();
        return map.object_at(drawer - reinterpret_cast<uintptr_t>(module) + map.image_base);
    }

    static processor_report this_processor(bool system_reports_sse) {
        unsigned eax, ebx, ecx, edx = 0;
        if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) edx = 0;
        return {IsProcessorFeaturePresent(PF_MMX_INSTRUCTIONS_AVAILABLE) != FALSE,
                system_reports_sse && IsProcessorFeaturePresent(PF_XMMI_INSTRUCTIONS_AVAILABLE),
                system_reports_sse && IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE), edx};
    }

    live_component component;
    code_map map;
};
}  // namespace

TEST_F(DrawingChoiceTest, TheSystemsAnswersChooseTheDrawing) {
    const frame_drawing expected = drawing_for(this_processor(true));
    EXPECT_EQ(expected, frame_drawing::sse2) << "this machine's processor has SSE2";
    const std::string object = chosen_object({});
    EXPECT_NE(object.find(object_of(expected)), std::string::npos) << object;
    EXPECT_TRUE(features_asked.count(PF_XMMI64_INSTRUCTIONS_AVAILABLE));
    EXPECT_TRUE(features_asked.count(PF_XMMI_INSTRUCTIONS_AVAILABLE));
}

TEST_F(DrawingChoiceTest, WindowsTwoThousandGetsSse2WhereCpuidReportsIt) {
    // Windows 2000 answers FALSE for PF_XMMI64 on every processor, TRUE for PF_XMMI where it has SSE.
    const std::string object = chosen_object({PF_XMMI64_INSTRUCTIONS_AVAILABLE});
    EXPECT_NE(object.find(object_of(frame_drawing::sse2)), std::string::npos) << object;
}

TEST_F(DrawingChoiceTest, ASystemWithoutSseSupportGetsMmx) {
    // No XMM registers saved: nothing of SSE, whatever CPUID says; MMX as the system reports it,
    // and from CPUID where the system says nothing of MMX either.
    for (const std::set<DWORD>& answered_false :
         {std::set<DWORD>{PF_XMMI_INSTRUCTIONS_AVAILABLE, PF_XMMI64_INSTRUCTIONS_AVAILABLE},
          std::set<DWORD>{PF_MMX_INSTRUCTIONS_AVAILABLE, PF_XMMI_INSTRUCTIONS_AVAILABLE, PF_XMMI64_INSTRUCTIONS_AVAILABLE}}) {
        const std::string object = chosen_object(answered_false);
        EXPECT_NE(object.find(object_of(frame_drawing::mmx)), std::string::npos) << object;
    }
}

// The frame update of the DLL's own i686 code under Wine, with each drawing, against its floor
// measured in the same run, as tick_bench's: one scan of the spectrum's floats for a maximum
// (max_scan, i686 code as the DLL's) and one fill of the bitmap's pixels in 16-byte stores.
// Prints per drawing and case
// `frame_vs_floor_i686_<drawing> <width>x<height>@<rate> <ratio> allocs_per_frame <n>`, and
// `frame_vs_vector_floor_i686_<drawing> ...` against a stricter floor whose scan is in 16-byte
// vectors too.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/frame_cases.h"
#include "bench/max_scan.h"
#include "bench/win32/clock.h"
#include "bench/win32/floor_work.h"
#include "tests/support/import_patch.h"

namespace {
// Heap allocations of this program's code, counted at its imports of the C runtime.
long allocations = 0;
void*(__cdecl* real_malloc)(size_t);
void*(__cdecl* real_calloc)(size_t, size_t);
void*(__cdecl* real_realloc)(void*, size_t);
void* __cdecl counting_malloc(size_t size) {
    ++allocations;
    return real_malloc(size);
}
void* __cdecl counting_calloc(size_t count, size_t size) {
    ++allocations;
    return real_calloc(count, size);
}
void* __cdecl counting_realloc(void* block, size_t size) {
    ++allocations;
    return real_realloc(block, size);
}

struct measured_drawing {
    const char* name;
    frame_drawer drawer;
};
const measured_drawing drawings[] = {{"plain", draw_frame_plain}, {"mmx", draw_frame_mmx}, {"sse2", draw_frame_sse2}};

// Seconds per call of `run`, in rounds of about 20 ms; the median round counts.
template <class F>
double seconds_per_call(F&& run, int calls_per_round, int rounds) {
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        const double start = seconds_now();
        for (int i = 0; i < calls_per_round; ++i) run();
        times.push_back((seconds_now() - start) / calls_per_round);
    }
    return median(times);
}
}  // namespace

int main() {
    const HMODULE self = GetModuleHandleW(nullptr);
    import_patch malloc_patch(self, "msvcrt.dll", "malloc", reinterpret_cast<void*>(&counting_malloc));
    import_patch calloc_patch(self, "msvcrt.dll", "calloc", reinterpret_cast<void*>(&counting_calloc));
    import_patch realloc_patch(self, "msvcrt.dll", "realloc", reinterpret_cast<void*>(&counting_realloc));
    real_malloc = malloc_patch.original<decltype(real_malloc)>();
    real_calloc = calloc_patch.original<decltype(real_calloc)>();
    real_realloc = realloc_patch.original<decltype(real_realloc)>();
    if (!malloc_patch.active()) std::printf("(allocations not counted: no malloc import)\n");

    const int rounds = 15;
    for (const frame_case& c : frame_cases) {
        renderer_fixture f(c);
        spectrum_renderer& r = f.renderer;
        const uint32_t pixel_count = uint32_t(r.bitmap_width * r.bitmap_height);
        std::vector<uint32_t> pixels(pixel_count);
        const std::vector<float> values(r.block.data(), r.block.data() + r.block.data_size());
        auto floor = [&] {
            const float peak = max_scan(values.data(), uint32_t(values.size()));
            fill_pixels(pixels.data(), pixels.size(), peak > 0.5f ? 0x00FFFFFFu : 0u);
            __asm__ volatile("" : : "r"(pixels.data()) : "memory");
        };
        auto vector_floor = [&] {
            const float peak = scan_peak(values.data(), uint32_t(values.size()));
            fill_pixels(pixels.data(), pixels.size(), peak > 0.5f ? 0x00FFFFFFu : 0u);
            __asm__ volatile("" : : "r"(pixels.data()) : "memory");
        };
        // About 20 ms a round, from one timed call of the floor.
        const double once = seconds_per_call(floor, 50, 3);
        const int calls = std::max(10, int(0.02 / std::max(once, 1e-7)));
        long allocations_of[std::size(drawings)] = {};
        for (size_t d = 0; d < std::size(drawings); ++d) {
            r.draw_frame = drawings[d].drawer;
            renderer_update(r, false);
            const long before = allocations;
            const int frames = std::max(2, calls / 4);
            for (int i = 0; i < frames; ++i) renderer_update(r, false);
            allocations_of[d] = (allocations - before) / frames;
        }
        // Drawings between two runs of each floor, so that all see the same machine. Its speed
        // drifts: each round's ratios are taken against the mean of its own two floors, and the
        // median of the rounds' ratios counts.
        std::vector<std::vector<double>> drawing_rounds(std::size(drawings)), ratios(std::size(drawings)),
            vector_ratios(std::size(drawings));
        std::vector<double> floor_rounds, vector_floor_rounds;
        for (int round = 0; round < rounds; ++round) {
            const double floor_before = seconds_per_call(floor, calls, 1);
            const double vector_floor_before = seconds_per_call(vector_floor, calls, 1);
            for (size_t d = 0; d < std::size(drawings); ++d) {
                r.draw_frame = drawings[d].drawer;
                drawing_rounds[d].push_back(seconds_per_call([&] { renderer_update(r, false); }, std::max(4, calls / 4), 1));
            }
            const double floor_round = (floor_before + seconds_per_call(floor, calls, 1)) / 2;
            const double vector_floor_round = (vector_floor_before + seconds_per_call(vector_floor, calls, 1)) / 2;
            floor_rounds.push_back(floor_round);
            vector_floor_rounds.push_back(vector_floor_round);
            for (size_t d = 0; d < std::size(drawings); ++d) {
                ratios[d].push_back(drawing_rounds[d].back() / floor_round);
                vector_ratios[d].push_back(drawing_rounds[d].back() / vector_floor_round);
            }
        }
        std::printf("frame_floor_i686 %s %.2f us (scan of %u floats, fill of %u pixels)\n", c.name().c_str(),
                    median(floor_rounds) * 1e6, uint32_t(values.size()), pixel_count);
        std::printf("frame_vector_floor_i686 %s %.2f us\n", c.name().c_str(), median(vector_floor_rounds) * 1e6);
        for (size_t d = 0; d < std::size(drawings); ++d)
            std::printf("frame_i686_%s %s %.2f us\n", drawings[d].name, c.name().c_str(), median(drawing_rounds[d]) * 1e6);
        for (size_t d = 0; d < std::size(drawings); ++d)
            std::printf("frame_vs_floor_i686_%s %s %.2f allocs_per_frame %ld\n", drawings[d].name, c.name().c_str(),
                        median(ratios[d]), allocations_of[d]);
        for (size_t d = 0; d < std::size(drawings); ++d)
            std::printf("frame_vs_vector_floor_i686_%s %s %.2f\n", drawings[d].name, c.name().c_str(),
                        median(vector_ratios[d]));
    }
    return 0;
}

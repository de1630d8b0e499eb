// Frame update cost against a floor: the floor is the least work any frame needs (one pass
// over the spectrum's values for a maximum, one write per pixel).
// Prints, per case, `frame_vs_floor <width>x<height>@<rate> <ratio> allocs_per_frame <n>` for the
// drawing this processor runs (SSE2), and `frame_vs_floor_plain ...` the same for the plain
// drawing that processors without SSE2 run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/allocation_counter.h"
#include "bench/max_scan.h"
#include "engine/spectrum_renderer.h"
#include "host/service_lookup.h"
#include "standins/ready_spectrum.h"
#include "standins/service_registry.h"
#include "tests/support/recording_gdi.h"

namespace {

struct frame_case {
    int32_t width, height;
    uint32_t rate, channels;
    std::string name() const {
        return std::to_string(width) + "x" + std::to_string(height) + "@" + std::to_string(rate);
    }
};

const frame_case cases[] = {
    {256, 16, 44100, 2},
    {1000, 64, 44100, 2},
    {20000, 64, 192000, 2},  // wide enough that every zone is capped by its bins
};

struct renderer_fixture {
    explicit renderer_fixture(const frame_case& c) {
        recording_gdi::reset();
        stream = ready_spectrum_stream::make(c.rate, c.channels, 0.01);  // 10 ms further per frame
        registry.add(vis_service_class,
                     [this] { return static_cast<counted_object*>(ready_spectrum_service::make(stream).detach()); });
        set_current_host_api(&registry);
        renderer_set_defaults(renderer);
        renderer_init(renderer);
        renderer_resize(renderer, c.width, c.height);
        renderer_update(renderer, false);  // the first spectrum sets the rate and the layout
        renderer_update(renderer, false);
    }
    ~renderer_fixture() {
        renderer_free(renderer);
        set_current_host_api(nullptr);
    }
    service_registry registry;
    counted_ptr<ready_spectrum_stream> stream;
    spectrum_renderer renderer;
};

// The drawings measured, each against the same floor.
struct measured_drawing {
    const char* benchmark;  // the benchmark's name before the case
    const char* figure;     // the printed figure's name
    frame_drawer drawer;
};
const measured_drawing drawings[] = {
    {"frame_update", "frame_vs_floor", processor_frame_drawer()},
    {"frame_update_plain", "frame_vs_floor_plain", draw_frame_plain},
};

// By benchmark name ("frame_update/256x16@44100"): the median time, and for the drawings the
// heap allocations per frame.
std::map<std::string, double> median_ns, allocs_per_frame;

void frame_update(benchmark::State& state, const frame_case& c, const measured_drawing& drawing) {
    renderer_fixture f(c);
    f.renderer.draw_frame = drawing.drawer;
    const uint64_t allocs_before = allocations_so_far();
    uint64_t frames = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderer_update(f.renderer, false));
        ++frames;
    }
    allocs_per_frame[std::string(drawing.benchmark) + "/" + c.name()] =
        double(allocations_so_far() - allocs_before) / double(frames);
    state.counters["columns"] = f.renderer.bitmap_width;
    state.counters["rows"] = f.renderer.bitmap_height;
}

void frame_floor(benchmark::State& state, frame_case c) {
    renderer_fixture f(c);
    const uint32_t pixel_count = uint32_t(f.renderer.bitmap_width * f.renderer.bitmap_height);
    std::vector<pixel_value> pixels(pixel_count);
    const float* values = f.renderer.block.data();
    const uint32_t value_count = f.renderer.block.data_size();
    for (auto _ : state) {
        const float peak = max_scan(values, value_count);
        std::fill(pixels.begin(), pixels.end(), pixel_value(peak > 0.5f ? 0x00FFFFFF : 0));
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.counters["floats"] = value_count;
}

class figure_reporter : public benchmark::ConsoleReporter {
public:
    // Colour only on a terminal: a reporter of one's own does not follow --benchmark_color.
    figure_reporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions only the median counts: this machine's timings scatter.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            std::string name = run.benchmark_name();
            if (run.run_type == Run::RT_Aggregate) name = name.substr(0, name.rfind('_'));
            median_ns[name] = run.GetAdjustedRealTime();
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    for (const frame_case& c : cases) {
        for (const measured_drawing& d : drawings)
            benchmark::RegisterBenchmark((std::string(d.benchmark) + "/" + c.name()).c_str(),
                                         [&c, &d](benchmark::State& state) { frame_update(state, c, d); });
        benchmark::RegisterBenchmark(("frame_floor/" + c.name()).c_str(), frame_floor, c);
    }
    // Seven repetitions each unless the command line says otherwise; the figures use medians.
    std::vector<char*> arguments(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=7", aggregates = "--benchmark_report_aggregates_only=true";
    bool repetitions_given = false;
    for (int i = 1; i < argc; ++i) repetitions_given |= std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
    if (!repetitions_given) {
        arguments.push_back(repetitions.data());
        arguments.push_back(aggregates.data());
    }
    int argument_count = int(arguments.size());
    benchmark::Initialize(&argument_count, arguments.data());
    figure_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const measured_drawing& d : drawings)
        for (const frame_case& c : cases) {
            const std::string drawing = std::string(d.benchmark) + "/" + c.name(), floor = "frame_floor/" + c.name();
            if (!median_ns.count(drawing) || !median_ns.count(floor)) continue;
            std::printf("%s %s %.2f allocs_per_frame %g\n", d.figure, c.name().c_str(),
                        median_ns[drawing] / median_ns[floor], allocs_per_frame[drawing]);
        }
    benchmark::Shutdown();
    return 0;
}

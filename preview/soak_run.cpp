#include "preview/soak_run.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "preview/failing_player.h"
#include "preview/file_input.h"
#include "preview/process_figures.h"
#include "preview/soak_schedule.h"
#include "standins/audio/audio_vis.h"
#include "standins/audio/demo_signal.h"
#include "standins/audio/streamed_source.h"
#include "standins/component_loader.h"
#include "standins/panel_frame.h"
#include "standins/service_registry.h"

namespace {
using soak_time = std::chrono::steady_clock;

// The figures are compared with those taken after this much of the schedule: by then every
// action has run many times, and what Win32 and the runtimes make once, on first use, is made.
constexpr std::chrono::seconds warm_up{20};
constexpr int longest_soak_minutes = 24 * 60;
// An action takes milliseconds, settling a fraction of a second: this long without the
// driver's timer coming back is a hang, whatever the load.
constexpr std::chrono::seconds no_progress_deadline{180};

// How far each figure may grow after the warm-up. At equal states (the schedule settled, every
// panel's block holding a spectrum) a figure comes back to within a few objects or bytes: the
// heap holds some tens of bytes more or less from one settled state to the next. A leak in an
// action grows its figure by that action's count each minute, hundreds of times: a 64-byte
// block per panel resize passes the heap's bound within the first minute.
struct figure_bound {
    const char* name;
    size_t process_figures::*figure;
    size_t bound;
};
const figure_bound bounds[] = {
    {"GDI objects", &process_figures::gdi_objects, 16},
    {"USER objects", &process_figures::user_objects, 0},
    {"handles", &process_figures::handles, 16},
    {"heap bytes", &process_figures::heap_bytes, 8 * 1024},
};

std::string bounds_text() {
    std::string text;
    for (const figure_bound& b : bounds) text += (text.empty() ? "" : ", ") + std::string(b.name) + " +" + std::to_string(b.bound);
    return text;
}

std::shared_ptr<const audio_source> open_soak_audio(const preview_options& options, std::string& error) {
    if (options.wav_path.empty()) return std::make_shared<demo_source>();
    std::unique_ptr<file_input> input = file_input::open(options.wav_path, error);
    if (!input) return nullptr;
    stream_options stream;
    stream.length_estimated = input->is_pipe();
    return streamed_source::open(std::move(input), std::move(stream), error);
}

// Runs the schedule from a thread timer of the preview's message loop.
struct soak_driver {
    soak_schedule& schedule;
    int minutes;
    uint64_t seed;
    soak_time::time_point start = soak_time::now();
    soak_time::time_point next_step = start;
    int minutes_done = 0;
    std::optional<process_figures> warmed_up;
    long steps_at_last_report = 0, failures_at_last_report = 0;
    const player_failures& failures;
    int status = 0;
    bool busy = false, done = false;
    std::atomic<long> ticks{0};

    void tick();
    void report_minute();
    void finish(int exit_code) {
        status = exit_code;
        done = true;
        PostQuitMessage(exit_code);
    }
};
soak_driver* the_driver = nullptr;

void CALLBACK drive_soak(HWND, UINT, UINT_PTR, DWORD) {
    if (the_driver) the_driver->tick();
}

void soak_driver::tick() {
    // Settling handles the messages waiting, this timer's among them.
    if (busy || done) return;
    busy = true;
    ++ticks;
    const soak_time::time_point now = soak_time::now();
    if (!warmed_up && now >= start + warm_up) {
        schedule.settle();
        warmed_up = measure_process_figures();
        std::printf("warm-up (%lld s, %ld actions): %s\n", static_cast<long long>(warm_up.count()), schedule.steps(),
                    figures_text(*warmed_up).c_str());
        std::fflush(stdout);
    } else if (now >= start + std::chrono::minutes(minutes_done + 1)) {
        report_minute();
    } else if (now >= next_step) {
        next_step = now + std::chrono::milliseconds(schedule.step());
    }
    busy = false;
}

void soak_driver::report_minute() {
    ++minutes_done;
    schedule.settle();
    const process_figures figures = measure_process_figures();
    const long raised = msvc_objects_raised(), destroyed = msvc_objects_destroyed();
    std::printf("minute %d: %s; %ld actions, %ld failed player calls, %ld MSVC exception objects raised, %ld destroyed\n",
                minutes_done, figures_text(figures, &*warmed_up).c_str(), schedule.steps() - steps_at_last_report,
                failures.raised - failures_at_last_report, raised, destroyed);
    std::fflush(stdout);
    steps_at_last_report = schedule.steps();
    failures_at_last_report = failures.raised;
    for (const figure_bound& b : bounds) {
        const size_t then = (*warmed_up).*b.figure, later = figures.*b.figure;
        if (later > then + b.bound) {
            std::printf("soak: FAILED at minute %d (seed %llu): %s grew by %zu from %zu after the warm-up, past the bound "
                        "of %zu\n",
                        minutes_done, static_cast<unsigned long long>(seed), b.name, later - then, then, b.bound);
            return finish(1);
        }
    }
    if (destroyed != raised) {
        std::printf("soak: FAILED at minute %d (seed %llu): %ld of the %ld MSVC exception objects raised by the player "
                    "were not destroyed once\n",
                    minutes_done, static_cast<unsigned long long>(seed), raised - destroyed, raised);
        return finish(1);
    }
    if (minutes_done == minutes) {
        std::printf("soak: passed, %d minute%s (seed %llu); actions: %s\n", minutes, minutes == 1 ? "" : "s",
                    static_cast<unsigned long long>(seed), schedule.action_counts().c_str());
        finish(0);
    }
}

// Ends the process with one line when the driver stops coming back: a hang in an action (a
// stuck message loop, a window procedure that never returns) fails there and then.
class progress_watchdog {
public:
    progress_watchdog(const soak_driver& driver, const soak_schedule& schedule, uint64_t seed)
        : thread_([this, &driver, &schedule, seed] { watch(driver, schedule, seed); }) {}
    ~progress_watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    void watch(const soak_driver& driver, const soak_schedule& schedule, uint64_t seed) {
        std::unique_lock<std::mutex> lock(mutex_);
        long seen = driver.ticks;
        soak_time::time_point moved = soak_time::now();
        while (!wake_.wait_for(lock, std::chrono::seconds(1), [&] { return stopping_; })) {
            if (driver.ticks != seen) {
                seen = driver.ticks;
                moved = soak_time::now();
            } else if (soak_time::now() - moved >= no_progress_deadline) {
                std::printf("soak: FAILED (seed %llu): no progress for %lld s, in: %s\n",
                            static_cast<unsigned long long>(seed), static_cast<long long>(no_progress_deadline.count()),
                            schedule.current_action());
                std::fflush(stdout);
                TerminateProcess(GetCurrentProcess(), 1);
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

// The pointer rests where the display put it; as the schedule moves windows under it, the
// default window procedure loads the cursor of each part it comes to rest on (a sizing border,
// an edit box) the first time, and Wine keeps each shared cursor, three bitmaps, for the
// process's life. Loaded before the warm-up, they count in every figure alike.
void load_system_cursors() {
    const LPCSTR cursors[] = {IDC_ARROW,    IDC_IBEAM,    IDC_WAIT,   IDC_CROSS,  IDC_UPARROW, IDC_SIZE,
                              IDC_ICON,     IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE, IDC_SIZENS, IDC_SIZEALL,
                              IDC_NO,       IDC_HAND,     IDC_APPSTARTING, IDC_HELP};
    for (LPCSTR cursor : cursors) LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(cursor));
}

bool parse_whole(const std::string& text, unsigned long long& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 19) return false;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return true;
}
}  // namespace

std::optional<soak_request> take_soak_options(std::vector<std::string>& arguments, std::string& error) {
    std::optional<soak_request> request;
    std::optional<uint64_t> seed;
    std::vector<std::string> rest;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument != "--soak" && argument != "--seed") {
            rest.push_back(argument);
            continue;
        }
        unsigned long long value = 0;
        const bool valid = i + 1 < arguments.size() && parse_whole(arguments[i + 1], value);
        if (argument == "--soak") {
            if (!valid || value < 1 || value > unsigned(longest_soak_minutes)) {
                error = "--soak needs whole minutes from 1 to " + std::to_string(longest_soak_minutes);
                return std::nullopt;
            }
            request = soak_request{int(value), std::nullopt};
        } else {
            if (!valid) {
                error = "--seed needs a whole number from 0 to 18446744073709551615";
                return std::nullopt;
            }
            seed = value;
        }
        ++i;
    }
    if (!request) {
        if (seed) error = "--seed goes with --soak";
        return std::nullopt;
    }
    request->seed = seed;
    arguments = std::move(rest);
    return request;
}

int run_soak(const preview_options& options, const soak_request& request) {
    const uint64_t seed = request.seed ? *request.seed
                                       : (uint64_t(GetCurrentProcessId()) << 32) ^ uint64_t(GetTickCount64()) ^
                                             uint64_t(soak_time::now().time_since_epoch().count());
    std::string error;
    std::shared_ptr<const audio_source> audio = open_soak_audio(options, error);
    if (!audio) {
        std::fprintf(stderr, "nelk_preview: cannot play %s: %s\n", options.wav_path.c_str(), error.c_str());
        return 1;
    }
    auto clock = std::make_shared<soak_clock>();
    auto level = std::make_shared<spectrum_level>();
    if (options.gain) {
        level->automatic = false;
        level->gain = std::clamp(*options.gain, spectrum_level::lowest_gain, spectrum_level::highest_gain);
    }
    const bool automatic_gain = level->automatic;
    const float fixed_gain = level->gain;
    auto failures = std::make_shared<player_failures>();

    service_registry registry;
    register_failing_audio_vis(registry, {audio, clock, level}, failures);
    register_common_controls();
    component_loader loader(component_path_beside_program(), &registry);
    if (!loader.loaded()) {
        std::fprintf(stderr, "nelk_preview: cannot load foo_uie_vis_nelk.dll next to the program\n");
        return 1;
    }
    std::printf("soak: seed %llu, %d minute%s, %d panel%s at %dx%d; bounds after a warm-up of %lld s: %s\n",
                static_cast<unsigned long long>(seed), request.minutes, request.minutes == 1 ? "" : "s", options.panels,
                options.panels == 1 ? "" : "s", options.width, options.height,
                static_cast<long long>(warm_up.count()), bounds_text().c_str());
    std::fflush(stdout);

    load_system_cursors();
    panel_frame frame(L"Nelk Spectrum analyser soak", options.width, options.height);
    for (int i = 0; i < options.panels; ++i) frame.add_panel(loader.create_panel());
    ShowWindow(frame.window(), SW_SHOW);
    UpdateWindow(frame.window());

    soak_schedule schedule({frame, loader, registry, *clock, *level, *failures, options.panels, options.width,
                            options.height, automatic_gain, fixed_gain},
                           seed);
    soak_driver driver{schedule, request.minutes, seed, soak_time::now(), soak_time::now(), 0, {}, 0, 0, *failures};
    the_driver = &driver;
    const UINT_PTR timer = SetTimer(nullptr, 0, 5, drive_soak);
    {
        progress_watchdog watchdog(driver, schedule, seed);
        run_message_loop();
    }
    KillTimer(nullptr, timer);
    the_driver = nullptr;
    frame.remove_panels();
    if (!driver.done) {
        std::printf("soak: FAILED (seed %llu): the frame was closed before the end\n", static_cast<unsigned long long>(seed));
        return 1;
    }
    return driver.status;
}

// The preview: the real component, loaded as the player loads it, in a stand-in panel
// framework window, fed with spectra of real audio (a WAV file or the built-in demo).
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "preview/batch_watchdog.h"
#include "preview/file_input.h"
#include "preview/frame_capture.h"
#include "preview/headless_desktop.h"
#include "preview/now_playing.h"
#include "preview/preview_options.h"
#include "preview/settings_file.h"
#include "preview/soak_run.h"
#include "preview/wave_out.h"
#include "preview/wide_text.h"
#include "standins/audio/audio_vis.h"
#include "standins/audio/demo_signal.h"
#include "standins/audio/playback_clock.h"
#include "standins/audio/streamed_source.h"
#include "standins/byte_streams.h"
#include "standins/component_loader.h"
#include "standins/framework_objects.h"
#include "standins/message_pump.h"
#include "standins/panel_frame.h"
#include "standins/service_registry.h"

namespace {
// The identifier of the panel's spectrum timer, as the panel sets it on its window: a WM_TIMER
// with it makes the panel fetch and draw a frame at once. The preview holds the component as
// the player does, knowing nothing of its code.
constexpr UINT_PTR panel_spectrum_timer = 0x8931123A;

void CALLBACK quit_when_run_out(HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); }

// The window title, kept fresh by a thread timer (whose callback has no context of its own).
struct title_meter {
    HWND window = nullptr;
    playing_file file;
    std::shared_ptr<const audio_source> audio;
    std::shared_ptr<const controlled_clock> clock;
    std::shared_ptr<const spectrum_level> level;
    std::wstring shown;
};
title_meter* the_title_meter = nullptr;

void show_level(title_meter& meter) {
    // Once the first pass has ended, its length is known for certain.
    if (meter.audio->frames() > 0) meter.file.length = double(meter.audio->frames()) / meter.audio->sample_rate();
    const std::wstring title = title_text(meter.file, meter.clock->state(), meter.clock->position(), *meter.level);
    if (meter.shown == title) return;
    meter.shown = title;
    SetWindowTextW(meter.window, title.c_str());
}

void CALLBACK refresh_title(HWND, UINT, UINT_PTR, DWORD) {
    if (the_title_meter) show_level(*the_title_meter);
}

const std::string& shown_name(const preview_options& options) {
    return options.shown_name.empty() ? options.wav_path : options.shown_name;
}

// The demo, or the file read as a stream (from disk, or from a decoder's pipe).
std::shared_ptr<const audio_source> open_audio(const preview_options& options, std::string& error) {
    if (options.wav_path.empty()) return std::make_shared<demo_source>();  // computed here, once
    std::unique_ptr<file_input> input = file_input::open(options.wav_path, error);
    if (!input) return nullptr;
    stream_options stream;
    stream.length_estimated = input->is_pipe();
    stream.notice = [shown = shown_name(options)](const std::string& notice) {
        std::fprintf(stderr, "nelk_preview: %s %s\n", shown.c_str(), notice.c_str());
    };
    return streamed_source::open(std::move(input), std::move(stream), error);
}

// What the console and the title say of the audio.
playing_file describe(const preview_options& options, const audio_source& audio) {
    playing_file file;
    file.rate = audio.sample_rate();
    file.channels = audio.channels();
    if (options.wav_path.empty()) {
        file.name = "demo signal";
        file.format = "built in";
        file.length = double(audio.frames()) / audio.sample_rate();
        return file;
    }
    const auto& stream = static_cast<const streamed_source&>(audio);
    file.name = shown_name(options);
    file.format = options.shown_format.empty() ? wav_format_text(stream.format().code, stream.format().bits)
                                               : options.shown_format;
    file.length = options.shown_length ? *options.shown_length : double(stream.claimed_frames()) / audio.sample_rate();
    return file;
}

std::filesystem::path native_path(const std::string& utf8) { return std::filesystem::path(wide_from_utf8(utf8)); }

// A file in the output folder, named as the user named the folder.
std::string output_file(const std::string& folder, const char* name) {
    const bool separated = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
    return folder + (separated ? "" : "/") + name;
}

// The peak working set, for comparing the memory that files of different lengths take.
size_t peak_working_set() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.PeakWorkingSetSize : 0;
}

double process_cpu_seconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& t) {
        return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
    };
    return seconds(kernel) + seconds(user);
}

// The files a headless run writes: frame_*.png and dialog.png.
bool written_by_headless_run(const std::filesystem::path& file) {
    const std::string name = utf8_from_wide(file.filename().wstring());
    if (name == "dialog.png") return true;
    return name.size() > 10 && name.compare(0, 6, "frame_") == 0 && name.compare(name.size() - 4, 4, ".png") == 0;
}

// Removes the files of an earlier headless run from `folder`, and nothing else.
void remove_earlier_frames(const std::filesystem::path& folder) {
    std::error_code error;
    std::vector<std::filesystem::path> earlier;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file(error) && written_by_headless_run(entry.path())) earlier.push_back(entry.path());
    for (const auto& file : earlier) std::filesystem::remove(file, error);
}

void print_gain(const spectrum_level& level, double seconds) {
    std::printf("%s at %.2f s\n", gain_text(level).c_str(), seconds);
}

void tick_panels(const panel_frame& frame) {
    for (const auto& panel : frame.panels()) SendMessageW(panel->get_window(), WM_TIMER, panel_spectrum_timer, 0);
}

// An automatic gain at a playback time depends on the seconds before it: they are played
// first, tick by tick from a fresh gain, as the panels would have played them to that time.
// Only the gain remembers them, so the spectra are taken as a panel takes them, at the size
// it asks for, without its drawing: once its size is settled (its last two spectra were asked
// at one size), a stream of the preview's own asks; until then the panels tick themselves.
// The frame's own time is played last, so that the gain printed is the one the frame is drawn
// with (a panel's spectrum at the same time adds nothing to it).
constexpr double headless_lead_in_seconds = 8.0, panel_tick_seconds = 0.01;

struct lead_in {
    counted_ptr<vis_stream> stream;
    audio_block block;
    uint32_t panels_fft_size = 0;  // settled: both of the panels' last spectra were asked at it
    uint32_t last_fft_size = 0;
};

void play_up_to(double seconds, const panel_frame& frame, manual_clock& clock, spectrum_level& level, lead_in& lead) {
    if (!level.automatic) return;
    level.follower = auto_gain{};
    auto take_spectrum = [&](double t) {
        clock.set(playback_state::playing, t);
        if (lead.panels_fft_size == 0) {
            tick_panels(frame);
            if (level.fft_size == lead.last_fft_size) lead.panels_fft_size = level.fft_size;
            lead.last_fft_size = level.fft_size;
            return;
        }
        double time = 0;
        if (lead.stream->get_playback_time(time)) lead.stream->get_spectrum(lead.block, time, lead.panels_fft_size);
    };
    double t = std::max(0.0, seconds - headless_lead_in_seconds);
    for (; t < seconds; t += panel_tick_seconds) take_spectrum(t);
    if (lead.panels_fft_size != 0) take_spectrum(seconds);
}

// Opens "Configure..." of the first panel.
void open_first_dialog(const panel_frame& frame) {
    if (frame.panels().empty()) return;
    kept_menu menu;
    frame.panels()[0]->add_menu_items(menu);
    if (!menu.nodes.empty()) menu.nodes[0]->execute();
}

// Renders every panel at each playback time and writes the frame window as PNG files.
int render_headless(panel_frame& frame, manual_clock& clock, spectrum_level& level, lead_in& lead,
                    const preview_options& options) {
    const std::filesystem::path folder = native_path(options.output_dir);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder, error)) {
        std::fprintf(stderr, "nelk_preview: cannot make the folder %s\n", options.output_dir.c_str());
        return 1;
    }
    remove_earlier_frames(folder);
    // In the order of the times, so that a stream is read forward; the names keep the order given.
    std::vector<size_t> order(options.times.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return options.times[a] < options.times[b]; });
    int written = 0;
    for (const size_t i : order) {
        play_up_to(options.times[i], frame, clock, level, lead);
        clock.set(playback_state::playing, options.times[i]);
        pump_pending_messages();
        tick_panels(frame);
        char name[64];
        std::snprintf(name, sizeof name, "frame_%02zu_%.2fs.png", i, options.times[i]);
        const std::string path = output_file(options.output_dir, name);
        if (capture_window_png(frame.window(), path)) {
            std::printf("wrote %s\n", path.c_str());
            print_gain(level, options.times[i]);
            ++written;
        } else {
            std::fprintf(stderr, "nelk_preview: could not write %s\n", path.c_str());
        }
    }
    bool dialog_written = true;
    if (options.configure && !frame.panels().empty()) {
        open_first_dialog(frame);
        pump_pending_messages();
        const std::string path = output_file(options.output_dir, "dialog.png");
        HWND dialog = FindWindowW(L"#32770", nullptr);
        dialog_written = dialog && capture_window_png(dialog, path);
        if (dialog_written) std::printf("wrote %s\n", path.c_str());
        else std::fprintf(stderr, "nelk_preview: no settings dialog to capture\n");
        if (dialog) DestroyWindow(dialog);
    }
    return written == int(options.times.size()) && dialog_written ? 0 : 1;
}

void on_key(WPARAM key, controlled_clock& clock, spectrum_level& level) {
    // Each step of the gain is 3 dB, from the gain in use: an automatic one becomes fixed there.
    constexpr float step = 1.41421356f;
    auto set_fixed = [&](float gain) {
        level.automatic = false;
        level.gain = std::clamp(gain, spectrum_level::lowest_gain, spectrum_level::highest_gain);
    };
    if (key == VK_SPACE) clock.toggle_pause();
    else if (key == 'S') {
        if (clock.state() == playback_state::stopped) {
            clock.play();
        } else {
            clock.stop();
            level.loudest_magnitude = -1.0f;  // the panels show no spectrum while stopped
        }
    }
    else if (key == VK_ADD || key == VK_OEM_PLUS) set_fixed(level.gain * step);
    else if (key == VK_SUBTRACT || key == VK_OEM_MINUS) set_fixed(level.gain / step);
    else if (key == 'A') level.automatic = true;
    else if (key == VK_ESCAPE || key == 'Q') PostQuitMessage(0);
}

// A window larger than the screen's work area is made to fit it, and placed inside it.
void fit_work_area(HWND window, const preview_options& options) {
    RECT work = {}, outer = {};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) || !GetWindowRect(window, &outer)) return;
    // Within one Wine server, the screen and its work area take the size of the last desktop
    // a program made (a headless run's); the display mode stays the screen's.
    DEVMODEW mode = {};
    mode.dmSize = sizeof mode;
    if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode) && mode.dmPelsWidth > 0 && mode.dmPelsHeight > 0) {
        work.right = std::min(work.right, long(mode.dmPelsWidth));
        work.bottom = std::min(work.bottom, long(mode.dmPelsHeight));
    }
    const long work_width = work.right - work.left, work_height = work.bottom - work.top;
    const long width = std::min(outer.right - outer.left, work_width);
    const long height = std::min(outer.bottom - outer.top, work_height);
    const bool shrunk = width < outer.right - outer.left || height < outer.bottom - outer.top;
    const long left = std::clamp(outer.left, work.left, work.right - width);
    const long top = std::clamp(outer.top, work.top, work.bottom - height);
    if (!shrunk && left == outer.left && top == outer.top) return;
    SetWindowPos(window, nullptr, int(left), int(top), int(width), int(height), SWP_NOZORDER | SWP_NOACTIVATE);
    if (!shrunk) return;
    RECT client = {};
    GetClientRect(window, &client);
    std::fprintf(stderr, "nelk_preview: a window of %dx%d does not fit the screen's work area (%ldx%ld): it is %ldx%ld\n",
                 options.width, options.height, work_width, work_height, client.right, client.bottom);
}

settings_blocks blocks_of(const panel_frame& frame) {
    settings_blocks blocks;
    never_abort abort;
    for (const auto& panel : frame.panels()) {
        byte_writer writer;
        panel->write_settings(writer, abort);
        blocks.push_back(writer.bytes);
    }
    return blocks;
}

int run(const preview_options& options) {
    std::string error;
    std::shared_ptr<const audio_source> audio = open_audio(options, error);
    if (!audio) {
        std::fprintf(stderr, "nelk_preview: cannot play %s: %s\n", shown_name(options).c_str(), error.c_str());
        return 1;
    }
    const playing_file file = describe(options, *audio);
    std::printf("%s\n", start_line(file).c_str());
    std::fflush(stdout);
    const bool headless = !options.output_dir.empty();
    if (headless && !use_headless_desktop(options.width, options.height)) return 1;
    if (headless || options.run_for) watch_batch_progress();
    auto manual = std::make_shared<manual_clock>();
    std::unique_ptr<wave_out_output> sound;
    std::shared_ptr<controlled_clock> player;
    if (!headless) {
        sound = wave_out_output::open(audio);
        if (sound) {
            player = std::make_shared<output_clock>(*sound);
        } else {
            std::fprintf(stderr, "nelk_preview: no sound output device; playing silently\n");
            player = std::make_shared<realtime_clock>();
        }
    }
    std::shared_ptr<const playback_clock> clock = headless ? std::shared_ptr<const playback_clock>(manual) : player;
    auto level = std::make_shared<spectrum_level>();
    if (options.gain) {
        level->automatic = false;
        level->gain = std::clamp(*options.gain, spectrum_level::lowest_gain, spectrum_level::highest_gain);
    }

    service_registry registry;
    register_audio_vis(registry, {audio, clock, level});
    register_common_controls();
    component_loader loader(component_path_beside_program(), &registry);
    if (!loader.loaded()) {
        std::fprintf(stderr, "nelk_preview: cannot load foo_uie_vis_nelk.dll next to the program\n");
        return 1;
    }

    const loaded_settings stored = load_settings_file(options.settings_path, size_t(options.panels));
    const bool have_settings = stored.kind == settings_file_kind::settings;
    // What a file of another kind holds stays as it is: nothing is read from it or written to it.
    bool keep_settings = !headless && (have_settings || stored.kind == settings_file_kind::missing);
    if (stored.kind == settings_file_kind::not_settings || stored.kind == settings_file_kind::folder)
        std::fprintf(stderr, "nelk_preview: %s is %s, not a settings file: the panels start with their defaults, and it "
                     "is left as it is\n",
                     options.settings_path.c_str(), stored.kind == settings_file_kind::folder ? "a folder" : "another file");
    if (keep_settings && !settings_file_writable(options.settings_path)) {
        std::fprintf(stderr, "nelk_preview: %s cannot be written: the settings of this run will not be kept\n",
                     options.settings_path.c_str());
        keep_settings = false;
    }
    {
        panel_frame frame(program_title, options.width, options.height);
        never_abort abort;
        for (int i = 0; i < options.panels; ++i) {
            counted_ptr<panel_interface> panel = loader.create_panel();
            if (!panel) continue;
            if (have_settings) {
                byte_reader block(stored.blocks[size_t(i)]);
                panel->read_settings(block, stored.blocks[size_t(i)].size(), abort);
            }
            frame.add_panel(panel);
        }
        if (!headless) fit_work_area(frame.window(), options);
        ShowWindow(frame.window(), SW_SHOW);
        UpdateWindow(frame.window());
        if (headless && !settle_headless_frame(frame, options.width, options.height)) {
            frame.remove_panels();
            return 1;
        }

        int status = 0;
        if (headless) {
            lead_in lead;
            audio_vis_service(audio_playback{audio, manual, level}).open_stream(lead.stream, 0);
            status = render_headless(frame, *manual, *level, lead, options);
        } else {
            if (options.configure) open_first_dialog(frame);
            title_meter meter{frame.window(), file, audio, player, level, {}};
            the_title_meter = &meter;
            show_level(meter);
            frame.on_key = [&](WPARAM key) {
                on_key(key, *player, *level);
                show_level(meter);
            };
            const UINT_PTR title_timer = SetTimer(nullptr, 0, 250, refresh_title);
            if (options.run_for) SetTimer(nullptr, 0, UINT(*options.run_for * 1000), quit_when_run_out);
            const double cpu_before = process_cpu_seconds();
            const double played_from = player->position();
            const auto loop_start = std::chrono::steady_clock::now();
            run_message_loop();
            print_gain(*level, player->position());
            KillTimer(nullptr, title_timer);
            the_title_meter = nullptr;
            if (options.run_for) {
                // The sound stops with the run's time, so that what the device played is what
                // the figures below count (nothing more plays while the settings are saved).
                if (player->state() == playback_state::playing) player->pause();
                const double played = player->position() - played_from;
                const double cpu = process_cpu_seconds() - cpu_before;
                const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - loop_start).count();
                RECT client = {};
                if (!frame.panels().empty()) GetClientRect(frame.panels()[0]->get_window(), &client);
                std::printf("preview_cpu_per_playback_second %ldx%ld %s %.4f s (user+system %.3f s over %.3f s played from %.3f s "
                            "in %.3f s, %d panel%s, %s)\n",
                            client.right, client.bottom, options.wav_path.empty() ? "demo" : "file",
                            played > 0 ? cpu / played : 0.0, cpu, played, played_from, wall, options.panels,
                            options.panels == 1 ? "" : "s", sound ? "with sound" : "silent");
                std::printf("preview_peak_working_set %.1f MiB (%s)\n", double(peak_working_set()) / (1 << 20),
                            options.wav_path.empty() ? "demo" : "file");
            }
            if (keep_settings && !save_settings_file(options.settings_path, blocks_of(frame)))
                std::fprintf(stderr, "nelk_preview: could not save %s\n", options.settings_path.c_str());
        }
        frame.remove_panels();
        return status;
    }
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Lines end in LF, as on the terminal the preview is run from.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(utf8_from_wide(argv[i]));
    std::string soak_error;
    const std::optional<soak_request> soak = take_soak_options(arguments, soak_error);
    if (!soak_error.empty()) {
        std::fprintf(stderr, "nelk_preview: %s\n", soak_error.c_str());
        return 2;
    }
    const parsed_options parsed = parse_preview_options(arguments);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "nelk_preview: %s\n%s\n", parsed.error.c_str(), usage_hint);
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(preview_usage.c_str(), stdout);
        return 0;
    }
    try {
        if (soak) return run_soak(parsed.options, *soak);
        return run(parsed.options);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "nelk_preview: %s\n", failure.what());
        return 1;
    }
}

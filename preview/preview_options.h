#pragma once
// The preview program's command line.
#include <optional>
#include <string>
#include <vector>

// The client sizes --size takes.
constexpr int smallest_size = 16, largest_size = 8192;
// The panels --panels takes.
constexpr int most_panels = 8;
// The longest --run-for, in seconds.
constexpr double longest_run = 3600;

struct preview_options {
    std::string wav_path;                 // empty: the built-in demo signal
    std::string shown_name;               // of the file in messages; empty: wav_path
    std::string shown_format;             // of the file on the console; empty: the WAV's own
    std::optional<double> shown_length;   // seconds of one pass; none: the WAV's claim
    int panels = 1;
    std::optional<float> gain;            // a fixed gain of the spectrum; none: automatic
    int width = 800, height = 160;        // client area of the frame
    std::string settings_path = "nelk-preview-settings.bin";
    // Headless: render at these playback times into PNG files in `output_dir`, then exit.
    std::string output_dir;
    std::vector<double> times;
    bool configure = false;               // open "Configure..." of the first panel at the start
    // Play for this many seconds, then print the process's CPU time per second and exit.
    std::optional<double> run_for;
    bool help = false;
};

struct parsed_options {
    preview_options options;
    std::string error;  // empty when the command line was understood
};

parsed_options parse_preview_options(const std::vector<std::string>& arguments);

extern const std::string preview_usage;
// The line that follows an error in the command line.
extern const char usage_hint[];

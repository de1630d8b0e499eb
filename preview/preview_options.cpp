/*
 * Turns the command line, without the program's name, into a parsed_options in one pass from left
 * to right. An option that takes a value uses up the argument after it, and a repeated option
 * replaces what the earlier one set. The first bad argument ends the pass with a message in
 * `error`, which the caller must test before it uses the options. Nothing is printed or opened
 * here.
 */
#include "preview/preview_options.h"

#include <cstdlib>
#include <sstream>

// The size limits come from the constants that --size is checked against; the other ranges and the
// defaults are written out by hand and must be changed together with the code.
const std::string preview_usage =
    "usage: nelk_preview [options] [file.wav]\n"
    "  plays the WAV file (PCM 8/16/24/32-bit or float, 1 to 8 channels, any length, read as\n"
    "  it plays), looping, or the built-in demo signal, and shows the spectrum panel in a window.\n"
    "options:\n"
    "  --panels N            panels in the window, one above the other (1 to 8, default 1)\n"
    "  --size WxH            client size of the window (default 800x160), each from " +
    std::to_string(smallest_size) + " to " + std::to_string(largest_size) + ";\n"
    "                        headless frames have that size, a window on a display at most\n"
    "                        the screen's\n"
    "  --gain G              a fixed gain of the spectrum's magnitudes, which show on a scale\n"
    "                        of 80 dB (at 1 a full-scale sine reaches four fifths of the\n"
    "                        height); by default the gain is automatic: the loudest bar of\n"
    "                        the last few seconds stands at seven eighths of the height\n"
    "  --settings FILE       where the panels' settings are kept between runs\n"
    "                        (default nelk-preview-settings.bin)\n"
    "  --headless DIR        render frames into DIR as PNG files (frame_*.png, dialog.png,\n"
    "                        replacing those of an earlier run), then exit\n"
    "  --times T1,T2,...     playback times in seconds for --headless, as --times 3,8,12\n"
    "                        (default 2,6,10,14)\n"
    "  --configure           with --headless: also open the first panel's settings dialog\n"
    "                        and write it as dialog.png\n"
    "  --run-for SECONDS     play that long, print the CPU time used per second and the peak\n"
    "                        working set, exit\n"
    "  --shown-name NAME     the name messages give the file (default: as given)\n"
    "sound goes to the system's output device; without one the preview runs silently.\n"
    "keys in the window: Space pause/resume, S stop/play, + and - a fixed gain 3 dB up and\n"
    "down from the current one, A automatic gain, Esc or Q quit.\n"
    "the window's title shows the gain, automatic or fixed, and the loudest level.\n"
    "right-click a panel for \"Configure...\".\n";

namespace {
// Succeeds only when strtod uses up the whole text: "2.5" passes, "2.5s" leaves "s" and fails.
bool parse_number(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end && *end == '\0';
}

// Keeps the times in the order given. An empty item, as in "1,,2", fails in parse_number; on
// failure the list may hold the items before the bad one.
bool parse_times(const std::string& text, std::vector<double>& times) {
    std::stringstream list(text);
    std::string item;
    times.clear();
    while (std::getline(list, item, ',')) {
        double t = 0;
        if (!parse_number(item, t) || t < 0) return false;
        times.push_back(t);
    }
    return !times.empty();
}
}  // namespace

parsed_options parse_preview_options(const std::vector<std::string>& arguments) {
    parsed_options parsed;
    preview_options& o = parsed.options;
    // Answers a copy of what was parsed so far; a non-empty `error` is what marks it as failed.
    auto fail = [&](const std::string& why) {
        parsed.error = why;
        return parsed;
    };
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool has_value = i + 1 < arguments.size();
        // The next argument is the value even if it starts with a dash, so "--gain -3" gets the
        // message about gains, not the one about unknown options.
        const std::string value = has_value ? arguments[i + 1] : std::string();
        double number = 0;
        if (argument == "--help" || argument == "-h") {
            // Parsing goes on, so a bad argument after --help is still reported as an error.
            o.help = true;
        } else if (argument == "--panels") {
            // The range is tested before the conversion to int; comparing with the converted
            // number then refuses fractions such as 2.5.
            if (!has_value || !parse_number(value, number) || number < 1 || number > 8 || number != int(number))
                return fail("--panels needs a whole number from 1 to 8");
            o.panels = int(number);
            ++i;
        } else if (argument == "--gain") {
            // The negated test also refuses a NaN, for which every ordering comparison is false.
            if (!has_value || !parse_number(value, number) || !(number > 0) || number > 1000)
                return fail("--gain needs a number above 0, at most 1000");
            o.gain = float(number);
            ++i;
        } else if (argument == "--size") {
            int w = 0, h = 0;
            char x = 0, rest = 0;
            // Exactly three conversions must succeed: "800x160" gives 3, while "800x160p" fills
            // `rest` too and gives 4.
            if (!has_value || std::sscanf(value.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || x != 'x' ||
                w < smallest_size || h < smallest_size || w > largest_size || h > largest_size)
                return fail("--size needs WxH, each from " + std::to_string(smallest_size) + " to " +
                            std::to_string(largest_size));
            o.width = w;
            o.height = h;
            ++i;
        } else if (argument == "--settings") {
            if (!has_value) return fail("--settings needs a file name");
            o.settings_path = value;
            ++i;
        } else if (argument == "--headless") {
            if (!has_value) return fail("--headless needs a folder");
            o.output_dir = value;
            ++i;
        } else if (argument == "--shown-name") {
            if (!has_value) return fail("--shown-name needs a name");
            o.shown_name = value;
            ++i;
        } else if (argument == "--configure") {
            o.configure = true;
        } else if (argument == "--times") {
            if (!has_value || !parse_times(value, o.times)) return fail("--times needs seconds like 1,2.5,10");
            ++i;
        } else if (argument == "--run-for") {
            // The upper limit also keeps the timer's milliseconds, at most 3,600,000, well within
            // a UINT.
            if (!has_value || !parse_number(value, number) || number <= 0 || number > 3600)
                return fail("--run-for needs seconds from 0 to 3600");
            o.run_for = number;
            ++i;
        } else if (!argument.empty() && argument[0] == '-') {
            // Reached only after the known options, so a file whose name starts with a dash has to
            // be given with a path, as ./-a.wav.
            return fail("unknown option " + argument);
        } else if (o.wav_path.empty()) {
            o.wav_path = argument;
        } else {
            const std::string quoted = "unexpected argument '" + argument + "'";
            // Catches times separated by spaces: in "--times 3 8 12" the 3 is the value, the 8 is
            // taken as the file, and the 12 arrives here and gets the hint.
            if (parse_number(argument, number)) return fail(quoted + "; times go as --times 3,8,12");
            return fail(quoted + "; only one file can be played");
        }
    }
    // An empty list here means that --times was not given, since parse_times refuses a list
    // without items.
    if (o.times.empty()) o.times = {2, 6, 10, 14};
    return parsed;
}

/*
 * Reads the command line in one pass from left to right into a parsed_options, and stops at the
 * first argument it cannot accept, with the reason in its error text. Small parsers check the form
 * of a value, and the branch of each option checks its range before storing it. The texts of the
 * ranges are built once from the limits themselves, so that the help and the error messages name
 * the same numbers that the checks use. When an option is repeated, the later value replaces the
 * earlier one.
 */
#include "preview/preview_options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "standins/audio/audio_vis.h"

namespace {
// %g drops trailing zeros, so 0.5 reads "0.5", where std::to_string would give "0.500000".
std::string shortest(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// These strings have to stay above preview_usage: globals of one source file are initialised in
// the order of their definitions, and the usage text is joined from them at start-up.
const std::string panels_range = "a whole number from 1 to " + std::to_string(most_panels);
const std::string size_range = "WxH, each from " + std::to_string(smallest_size) + " to " + std::to_string(largest_size);
const std::string gain_range =
    "a number from " + shortest(spectrum_level::lowest_gain) + " to " + shortest(spectrum_level::highest_gain);
const std::string run_range = "seconds above 0, at most " + shortest(longest_run);
}  // namespace

const char usage_hint[] = "see run.sh --help";

// The limits come from the constants, but the defaults are typed out here, so a change to a
// default, such as the times set at the end of parse_preview_options, has to be made in this text
// too.
const std::string preview_usage =
    "usage: bash scripts/run.sh [options] [file.wav | file.ogg | file.oga | file.flac | file.mp3]\n"
    "  plays the file in a loop, or the built-in demo signal, and shows the spectrum panel in a\n"
    "  window: WAV (PCM of 8 to 32 bits or float, read as it is; A-law, mu-law, IMA and MS ADPCM\n"
    "  and GSM decoded by sox), OGG Vorbis, FLAC and MP3 (decoded by sox); 1 to 8 channels, any\n"
    "  length, read as it plays.\n"
    "options:\n"
    "  --panels N            panels in the window, one above the other (" + panels_range + ",\n"
    "                        default 1)\n"
    "  --size WxH            client size of the window (default 800x160), each from " +
    std::to_string(smallest_size) + " to " + std::to_string(largest_size) + ";\n"
    "                        headless frames have that size, a window is made to fit the\n"
    "                        screen's work area\n"
    "  --gain G              a fixed gain of the spectrum's magnitudes (" + gain_range + "),\n"
    "                        which show on a scale of 80 dB (at 1 a full-scale sine reaches\n"
    "                        four fifths of the height); by default the gain is automatic: the\n"
    "                        loudest bar of the last few seconds stands at seven eighths of it\n"
    "  --settings FILE       where the panels' settings are kept between runs\n"
    "                        (default nelk-preview-settings.bin); a file that is none is read\n"
    "                        as no file and left as it is\n"
    "  --headless DIR        render frames into DIR as PNG files (frame_*.png, dialog.png,\n"
    "                        replacing those of an earlier run), then exit\n"
    "  --times T1,T2,...     playback times in seconds for --headless, as --times 3,8,12\n"
    "                        (default 2,6,10,14)\n"
    "  --configure           open the first panel's settings dialog at the start; with\n"
    "                        --headless write it as dialog.png\n"
    "  --run-for SECONDS     play that long (" + run_range + "), print the CPU time\n"
    "                        used per second and the peak working set, exit\n"
    "  --shown-name NAME, --shown-format TEXT, --shown-length SECONDS\n"
    "                        the name, format and length the title and the console give the\n"
    "                        file (run.sh gives them for a file sox decodes)\n"
    "  --                    ends the options: what follows is the file\n"
    "an option's value also goes as --option=value.\n"
    "sound goes to the system's output device; without one the preview runs silently.\n"
    "keys in the window: Space pause/resume, S stop/play, + and - a fixed gain 3 dB up and\n"
    "down from the current one, A automatic gain, Esc or Q quit.\n"
    "the window's title shows the file, the position and length, paused or stopped, the gain\n"
    "(automatic or fixed) and the loudest bin of the last spectrum, in dB (0 dB: a full-scale\n"
    "sine); the console starts with a line naming the file, its format, rate, channels and length.\n"
    "right-click a panel for \"Configure...\".\n";

namespace {
// The whole text must be the number. strtod would skip leading space, hence the first test; "3s"
// fails because the end is not reached, and "inf", "nan" or an overflowing "1e999" because the
// result is not finite. The value may have been written even when the answer is false.
bool parse_number(const std::string& text, double& value) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(value);
}

// Digits only, as a person writes a count or a size.
bool parse_whole(const std::string& text, int& value) {
    // Six digits give at most 999999, so the sum below cannot overflow an int. Leading zeros count
    // towards the six.
    if (text.empty() || text.size() > 6) return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// Splits at the first small x. "800x160x2" fails because its second part, "160x2", is not all
// digits, and "x160" because its first part is empty.
bool parse_size(const std::string& text, int& width, int& height) {
    const size_t x = text.find('x');
    return x != std::string::npos && parse_whole(text.substr(0, x), width) && parse_whole(text.substr(x + 1), height);
}

bool parse_times(const std::string& text, std::vector<double>& times) {
    std::stringstream list(text);
    std::string item;
    times.clear();
    while (std::getline(list, item, ',')) {
        double t = 0;
        if (!parse_number(item, t) || t < 0) return false;
        times.push_back(t);
    }
    // getline yields no empty item after a final comma, so "3,8," is caught here, while "3,,8"
    // already failed on its empty middle item. An empty text leaves the list empty, which also
    // keeps back() from being called on it.
    return !times.empty() && text.back() != ',';
}

// An option whose branch below reads a value must be listed here too. Otherwise its "=" form is
// refused as unknown, and its other form never receives the argument that follows.
const char* const options_with_values[] = {"--panels",   "--size",         "--gain",       "--settings",
                                           "--headless", "--times",        "--run-for",    "--shown-name",
                                           "--shown-format", "--shown-length"};
}  // namespace

parsed_options parse_preview_options(const std::vector<std::string>& arguments) {
    parsed_options parsed;
    preview_options& o = parsed.options;
    // Returns a copy that still holds the options read so far, so a caller has to look at the
    // error before using them.
    auto fail = [&](const std::string& why) {
        parsed.error = why;
        return parsed;
    };
    bool options_ended = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" is taken as a file name, and so is anything after "--", even if it begins
        // with a dash.
        if (!options_ended && argument.size() > 1 && argument[0] == '-') {
            if (argument == "--") {
                options_ended = true;
                continue;
            }
            // The option's name, and its value: after "=", or the next argument unless that
            // is another option (a value forgotten at the end of the line, or before another).
            const size_t equals = argument.find('=');
            // Without "=", find gives npos and substr takes the whole argument. Only the first "="
            // splits, so "--shown-name=a=b" has the value "a=b".
            const std::string name = argument.substr(0, equals);
            bool takes_value = false;
            for (const char* option : options_with_values) takes_value |= name == option;
            std::optional<std::string> value;
            if (equals != std::string::npos) {
                // Refusing a value here, as in "--help=1", lets the branches of the plain switches
                // ignore it.
                if (!takes_value) return fail("unknown option " + argument);
                // "--shown-name=" gives an empty value, not a missing one. The name and format
                // options accept it, and the preview then falls back to the file's own path or
                // format.
                value = argument.substr(equals + 1);
            } else if (takes_value && i + 1 < arguments.size() && arguments[i + 1].compare(0, 2, "--") != 0) {
                // Steps over the value so that the loop does not read it again as an argument. A
                // value with one dash is taken, so "--gain -5" gets the message about the range;
                // one that begins with "--" needs the "=" form.
                value = arguments[++i];
            }
            double number = 0;
            int whole = 0;
            if (name == "--help" || name == "-h") {
                o.help = true;
            } else if (name == "--configure") {
                o.configure = true;
            } else if (name == "--panels") {
                if (!value || !parse_whole(*value, whole) || whole < 1 || whole > most_panels)
                    return fail("--panels needs " + panels_range);
                o.panels = whole;
            } else if (name == "--gain") {
                // Compared as a float, the type that is stored. If a limit were 0.1f, the double
                // 0.1 would lie just below it, and the very number that the message names would be
                // refused.
                if (!value || !parse_number(*value, number) || float(number) < spectrum_level::lowest_gain ||
                    float(number) > spectrum_level::highest_gain)
                    return fail("--gain needs " + gain_range);
                o.gain = float(number);
            } else if (name == "--size") {
                int w = 0, h = 0;
                if (!value || !parse_size(*value, w, h) || w < smallest_size || h < smallest_size || w > largest_size ||
                    h > largest_size)
                    return fail("--size needs " + size_range);
                o.width = w;
                o.height = h;
            } else if (name == "--settings") {
                if (!value || value->empty()) return fail("--settings needs a file name");
                o.settings_path = *value;
            } else if (name == "--headless") {
                if (!value || value->empty()) return fail("--headless needs a folder");
                o.output_dir = *value;
            } else if (name == "--shown-name") {
                if (!value) return fail("--shown-name needs a name");
                o.shown_name = *value;
            } else if (name == "--shown-format") {
                if (!value) return fail("--shown-format needs a text");
                o.shown_format = *value;
            } else if (name == "--shown-length") {
                // 0 is allowed and means that the length is not known, which differs from leaving
                // the option out, when the length comes from the stream.
                if (!value || !parse_number(*value, number) || number < 0)
                    return fail("--shown-length needs seconds of 0 or more");
                o.shown_length = number;
            } else if (name == "--times") {
                if (!value || !parse_times(*value, o.times))
                    return fail("--times needs seconds of 0 or more, as --times 1,2.5,10");
            } else if (name == "--run-for") {
                // The run's timer takes this as whole milliseconds, so longest_run has to stay
                // under about 2147483 s, the longest time a Windows timer can wait.
                if (!value || !parse_number(*value, number) || number <= 0 || number > longest_run)
                    return fail("--run-for needs " + run_range);
                o.run_for = number;
            } else {
                return fail("unknown option " + argument);
            }
        } else if (o.wav_path.empty()) {
            o.wav_path = argument;
        } else {
            const std::string quoted = "unexpected argument '" + argument + "'";
            double number = 0;
            // After "song.ogg --times 3 8", the 3 is the option's value and the 8 arrives here as
            // a second file; a number therefore gets the hint about commas.
            if (parse_number(argument, number)) return fail(quoted + "; times go as --times 3,8,12");
            return fail(quoted + "; only one file can be played");
        }
    }
    // Empty only when --times was not given, since parse_times never succeeds with an empty list.
    if (o.times.empty()) o.times = {2, 6, 10, 14};
    return parsed;
}

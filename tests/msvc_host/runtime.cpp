/*
 * Supplies the process entry point and the test tally. mainCRTStartup splits the command line,
 * starts the watchdog before any check can run, calls host_main and exits with its status. check
 * and report_case differ only in output format: both notify the watchdog, update the same two
 * counters and return ok unchanged.
 */
#include "runtime.h"

#include "progress_watchdog.h"

// Floating point is used, so the linker looks for this marker that the CRT would define.
extern "C" int _fltused = 0;

int host_main(int argc, const char* const* argv);

namespace {
int passed = 0;
int failed = 0;

// Splits the process's command line (one level of double quotes, no escapes).
struct command_line {
    char text[2048];
    // These point into text, so they stay valid only as long as the structure is neither moved nor
    // split again.
    const char* words[16];
    int count = 0;
};

command_line arguments;

extern "C" __declspec(dllimport) const char* __stdcall GetCommandLineA();

void split(command_line& line) {
    copy_text(line.text, sizeof line.text, GetCommandLineA());
    char* at = line.text;
    // Words past the sixteenth are dropped.
    while (*at && line.count < 16) {
        while (*at == ' ' || *at == '\t') ++at;
        if (!*at) break;
        bool quoted = *at == '"';
        if (quoted) ++at;
        line.words[line.count++] = at;
        while (*at && (quoted ? *at != '"' : (*at != ' ' && *at != '\t'))) ++at;
        // Overwrites the closing quote or blank with a terminator: "a b" c becomes the two words a
        // b and c.
        if (*at) *at++ = 0;
    }
}
}  // namespace

bool check(bool ok, const char* name, const char* detail_format, ...) {
    note_progress(name);
    if (ok) {
        ++passed;
        printf("PASS %s\n", name);
    } else {
        ++failed;
        printf("FAIL %s", name);
        if (detail_format) {
            printf(": ");
            va_list args;
            va_start(args, detail_format);
            vprintf(detail_format, args);
            va_end(args);
        }
        printf("\n");
    }
    // Flushed for each result, so lines already reported survive an abrupt end of the process.
    fflush(nullptr);
    return ok;
}

bool report_case(bool ok, const char* name, const char* why_format, ...) {
    note_progress(name);
    if (ok) {
        ++passed;
        printf("%s: pass\n", name);
    } else {
        ++failed;
        printf("%s: FAIL", name);
        if (why_format) {
            printf(" ");
            va_list args;
            va_start(args, why_format);
            vprintf(why_format, args);
            va_end(args);
        }
        printf("\n");
    }
    fflush(nullptr);
    return ok;
}

int checks_failed() { return failed; }
int checks_passed() { return passed; }

// Capacity must be at least 1, since the terminator is always written. Longer text is cut to
// capacity - 1 characters, and a null source gives an empty string.
void copy_text(char* target, size_t capacity, const char* source) {
    size_t i = 0;
    if (source)
        for (; i + 1 < capacity && source[i]; ++i) target[i] = source[i];
    target[i] = 0;
}

// A null matches nothing, not even another null.
bool same_text(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

extern "C" void __cdecl mainCRTStartup() {
    split(arguments);
    start_progress_watchdog();
    const int status = host_main(arguments.count, arguments.words);
    fflush(nullptr);
    exit(status);
}

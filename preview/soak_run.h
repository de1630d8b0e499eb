#pragma once
// The preview as a soak (scripts/soak.sh): the panels play for a number of minutes under the
// seeded schedule of preview/soak_schedule.h, with a player that now and then fails its calls.
// After a warm-up, and at every minute, the schedule settles and the process's figures are
// printed; a figure grown past its bound since the warm-up ends the soak with one line naming
// it, and exit code 1.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "preview/preview_options.h"

struct soak_request {
    int minutes = 0;
    std::optional<uint64_t> seed;  // none: one from the clock, printed
};

// Takes `--soak MINUTES` and `--seed S` out of `arguments`, leaving the preview's own options.
// None when there is no --soak; `error` says what is wrong with them.
std::optional<soak_request> take_soak_options(std::vector<std::string>& arguments, std::string& error);

// Runs the soak with the panels, size, gain and WAV file (or demo) of `options`; answers the
// exit code.
int run_soak(const preview_options& options, const soak_request& request);

#pragma once
// The InvalidateRect calls of the dialog code linked into this program, recorded while an
// object of this class lives and passed on to user32. One at a time.
#include <windows.h>

#include <utility>
#include <vector>

#include "tests/support/import_patch.h"

class recorded_invalidations {
public:
    struct call {
        HWND window;
        bool whole, erase;  // the whole client area (no rectangle); erasing the background
    };

    recorded_invalidations();
    bool active() const { return patch_.active(); }
    const std::vector<call>& calls() const;
    // How often `window` was invalidated, and how often of that in part or with erasing.
    std::pair<int, int> of(HWND window) const;

private:
    import_patch patch_;
};

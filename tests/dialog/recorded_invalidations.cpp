/*
 * Swaps this program's own import of InvalidateRect for a recorder that notes each call and then
 * forwards it. The list and the saved pointer are globals shared by all objects, since the hook is
 * a plain function with no object to reach.
 */
#include "tests/dialog/recorded_invalidations.h"

namespace {
std::vector<recorded_invalidations::call> recorded;
decltype(&InvalidateRect) real_invalidate_rect = nullptr;

BOOL WINAPI recording_invalidate_rect(HWND window, const RECT* rect, BOOL erase) {
    recorded.push_back({window, rect == nullptr, erase != FALSE});
    return real_invalidate_rect(window, rect, erase);
}
}  // namespace

recorded_invalidations::recorded_invalidations()
    : patch_(GetModuleHandleW(nullptr), "user32.dll", "InvalidateRect", reinterpret_cast<void*>(recording_invalidate_rect)) {
    real_invalidate_rect = patch_.original<decltype(&InvalidateRect)>();
    recorded.clear();
}

const std::vector<recorded_invalidations::call>& recorded_invalidations::calls() const { return recorded; }

std::pair<int, int> recorded_invalidations::of(HWND window) const {
    int count = 0, other = 0;
    for (const call& c : recorded)
        if (c.window == window) {
            ++count;
            // A call that is both partial and erasing still adds only one.
            other += !c.whole || c.erase;
        }
    return {count, other};
}

#pragma once
// Redirects one imported function of a loaded module, for as long as the patch lives: the
// module's import address table entry for `function` of `dll` is replaced by `replacement`.
// Only the calls that this module makes through its imports are seen; the rest of the
// process (the test program's own calls, or another module's) still reach the original.
#include <windows.h>

#include <memory>
#include <vector>

class import_patch {
public:
    import_patch(HMODULE module, const char* dll, const char* function, void* replacement);
    ~import_patch();
    import_patch(const import_patch&) = delete;
    import_patch& operator=(const import_patch&) = delete;

    // Whether the module imports the function (and the entry was replaced).
    bool active() const { return slot_ != nullptr; }
    // The function the entry held before; call through it to pass a call on.
    template <class F>
    F original() const {
        return reinterpret_cast<F>(original_);
    }

private:
    void** slot_ = nullptr;
    void* original_ = nullptr;
};

// Redirects `function` of `dll` in `module` to `replacement` for as long as `patches` holds
// the patch, and gives the original in `real`. False when the module does not import it.
template <class F>
bool redirect(std::vector<std::unique_ptr<import_patch>>& patches, HMODULE module, const char* dll,
              const char* function, F replacement, F& real) {
    patches.push_back(std::make_unique<import_patch>(module, dll, function, reinterpret_cast<void*>(replacement)));
    real = patches.back()->original<F>();
    return patches.back()->active();
}

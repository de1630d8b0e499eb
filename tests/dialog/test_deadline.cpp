// A deadline for every test of the program. A dialog test that never ends is most often a
// message loop feeding itself (an edit box's change notification that writes an edit box, a
// posted change that posts another): past the deadline the program names the test and ends,
// failed, instead of waiting for CTest's timeout. The deadline is far beyond what a test takes
// on a loaded machine (the longest, some hundred dialogs, about 11 s on a quiet one).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

namespace {
constexpr DWORD test_deadline_ms = 120'000;

class test_deadline : public ::testing::EmptyTestEventListener {
public:
    test_deadline()
        : started_(CreateEventW(nullptr, FALSE, FALSE, nullptr)), ended_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
        CloseHandle(CreateThread(nullptr, 0, watch, this, 0, nullptr));
    }

private:
    void OnTestStart(const ::testing::TestInfo& test) override {
        name_ = std::string(test.test_suite_name()) + "." + test.name();
        SetEvent(started_);
    }
    void OnTestEnd(const ::testing::TestInfo&) override { SetEvent(ended_); }

    static DWORD WINAPI watch(void* self) {
        auto* deadline = static_cast<test_deadline*>(self);
        for (;;) {
            WaitForSingleObject(deadline->started_, INFINITE);
            if (WaitForSingleObject(deadline->ended_, test_deadline_ms) == WAIT_OBJECT_0) continue;
            std::fprintf(stderr, "%s did not end within %lu s (a message loop feeding itself?)\n",
                         deadline->name_.c_str(), static_cast<unsigned long>(test_deadline_ms / 1000));
            std::fflush(stderr);
            TerminateProcess(GetCurrentProcess(), 3);
        }
    }

    HANDLE started_, ended_;
    std::string name_;
};

// gtest_main runs the tests; the listener joins before it.
const bool installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new test_deadline);
    return true;
}();
}  // namespace

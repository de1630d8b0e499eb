#pragma once
// MSVC C++ exceptions raised the way MSVC code raises them: the object is built in the
// raising frame and handed to msvcrt's _CxxThrowException with a throw-info that lists every
// type a handler may catch it as. The throw-infos here are built by hand, since this host has
// no MSVC runtime headers; their layout is the 32-bit one (plain pointers).
#include "runtime.h"

constexpr uint32_t msvc_cxx_exception_code = 0xE06D7363;  // 'msc' | 0xE0000000
constexpr uint32_t msvc_cxx_magic = 0x19930520;

namespace std {
// MSVC's std::exception and std::bad_alloc as MSVC lays them out: the table (scalar deleting
// destructor, then what), then the text and whether to free it. Decorated names
// .?AVexception@std@@ and .?AVbad_alloc@std@@, so that a catch here takes the library's too.
class exception {
public:
    explicit exception(const char* text) : what_(text), do_free_(false) {}
    virtual ~exception() {}
    virtual const char* what() const { return what_ ? what_ : "Unknown exception"; }

protected:
    const char* what_;
    bool do_free_;
};

class bad_alloc : public exception {
public:
    bad_alloc() : exception("bad allocation") {}
};
}  // namespace std

// Every exception object the host raises logs its destruction here.
struct exception_log {
    int constructed;
    int destroyed;
    int last_destroyed_id;
    int frames_unwound;  // host frames left by unwinding (frame_guard destructors)
};
extern exception_log eh_log;

class host_exception final : public std::exception {
public:
    host_exception(const char* text, int id) : std::exception(text), id(id), alive(0x600DF00D) { ++eh_log.constructed; }
    ~host_exception() override {
        ++eh_log.destroyed;
        eh_log.last_destroyed_id = id;
        alive = 0xDEADDEAD;
    }
    int id;
    uint32_t alive;
};

// The kinds of exception the host can raise.
enum class host_raise {
    io_data_truncation,  // exception_io_data_truncation : exception_io_data : exception_io : std::exception
    std_exception,       // std::exception itself
    foreign_class,       // a class outside the std::exception family
    seh_code,            // a plain SEH exception, not C++
    bad_alloc,           // listed as std::bad_alloc and std::exception
};

[[noreturn]] void raise_host_exception(host_raise kind, int id);

// A local whose destructor shows that the frame holding it was unwound.
struct frame_guard {
    ~frame_guard() { ++eh_log.frames_unwound; }
};

// The throw-info of a kind, and whether `record` is an MSVC C++ exception carrying it.
const void* throw_info_of(host_raise kind);
constexpr uint32_t plain_seh_code = 0xE0001234;

struct exception_record_view {
    uint32_t code;
    uint32_t flags;
    void* next;
    void* address;
    uint32_t parameter_count;
    uintptr_t parameters[15];
};
struct exception_pointers_view {
    exception_record_view* record;
    void* context;
};

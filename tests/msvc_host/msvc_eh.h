#pragma once
// MSVC C++ exceptions raised the way MSVC code raises them: the object is built in the
// raising frame and handed to msvcrt's _CxxThrowException with a throw-info that lists every
// type a handler may catch it as. The throw-infos here are built by hand, since this host has
// no MSVC runtime headers; their layout is the 32-bit one (plain pointers).
#include "runtime.h"

constexpr uint32_t msvc_cxx_exception_code = 0xE06D7363;  // 'msc' | 0xE0000000
constexpr uint32_t msvc_cxx_magic = 0x19930520;

// Every exception object the host raises logs its destruction here.
struct exception_log {
    int constructed;
    int destroyed;
    int last_destroyed_id;
    int frames_unwound;  // host frames left by unwinding (frame_guard destructors)
    int texts_freed;     // std::exception destructors that found their free flag set
};
extern exception_log eh_log;

// What std::exception's destructor does with a text it owns.
void free_exception_text(const char* text);

// MSVC's std::exception and std::bad_alloc of VC6 to VC2013: 12 bytes, the table (scalar
// deleting destructor, then what), the text, and a flag (an int up to VC2003) telling the
// destructor to free the text. Decorated names .?AVexception@std@@ and .?AVbad_alloc@std@@,
// so that a catch here takes the library's too.
namespace std {
class exception {
public:
    explicit exception(const char* text) : what_(text), do_free_(0) {}
    exception(const exception& other) : what_(other.what_), do_free_(0) {}
    virtual ~exception() {
        if (do_free_) free_exception_text(what_);
    }
    virtual const char* what() const { return what_ ? what_ : "Unknown exception"; }
    int free_flag() const { return do_free_; }

protected:
    const char* what_;
    int do_free_;
};

class bad_alloc : public exception {
public:
    bad_alloc() : exception("bad allocation") {}
};
}  // namespace std
static_assert(sizeof(std::exception) == 12 && sizeof(std::bad_alloc) == 12, "MSVC's 32-bit layout");

// std::exception as VC6 to VC2003 declare it: at global scope (.?AVexception@@), laid out
// the same way. Only caught here, by reference.
class exception {
public:
    virtual ~exception() {}
    virtual const char* what() const { return what_; }
    int free_flag() const { return do_free_; }

private:
    const char* what_ = nullptr;
    int do_free_ = 0;
};

// type_info as MSVC's runtime declares it; name() is the runtime's (msvcrt.dll).
class type_info {
public:
    virtual ~type_info();
    __declspec(dllimport) const char* name() const;

private:
    void* cached_name_;
    char decorated_name_[1];
};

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
    vc6_exception,       // std::exception-derived as VC6 to VC2003 list it: .?AVexception@@
    // Records raised by hand with RaiseException, as Microsoft's _CxxThrowException raises
    // them, outside any catch block, so that no runtime of ours rewrites them:
    hand_throw,          // {hand_raised_magic, object, throw-info of io_data_truncation}
    hand_rethrow,        // `throw;`: {hand_raised_magic, 0, 0}, no object made
    // Built by the compiler: a catch (...) { throw; } around a throw of io_data_truncation.
    rethrow_in_catch,
};
extern uintptr_t hand_raised_magic;  // 0x19930520 unless a case sets it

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

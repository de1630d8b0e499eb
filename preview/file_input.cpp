#include "preview/file_input.h"

#include "preview/wide_text.h"

namespace {
bool same_file(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION first, second;
    return GetFileInformationByHandle(a, &first) && GetFileInformationByHandle(b, &second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

HANDLE open_for_reading(const std::wstring& path) {
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

std::string reason(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return "no such file";
    case ERROR_ACCESS_DENIED: return "permission denied";
    default: return "cannot open it (Windows error " + std::to_string(code) + ")";
    }
}

// A pipe opened before its writer comes reads as ended at once (Wine opens a FIFO without
// waiting for the other end): the first bytes are waited for this long.
constexpr DWORD writer_wait_ms = 20000;
}  // namespace

std::unique_ptr<file_input> file_input::open(const std::string& path, std::string& error) {
    const std::wstring wide = wide_from_utf8(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = "is a folder";
        return nullptr;
    }
    HANDLE handle = open_for_reading(wide);
    if (handle == INVALID_HANDLE_VALUE) {
        error = reason(GetLastError());
        return nullptr;
    }
    return std::unique_ptr<file_input>(new file_input(wide, handle, GetFileType(handle) == FILE_TYPE_PIPE));
}

file_input::~file_input() { CloseHandle(handle_); }

size_t file_input::read(uint8_t* into, size_t size) {
    const DWORD started = GetTickCount();
    for (;;) {
        DWORD got = 0;
        if (ReadFile(handle_, into, DWORD(std::min<size_t>(size, 1u << 20)), &got, nullptr) && got > 0) {
            got_bytes_ = true;
            return got;
        }
        if (!pipe_ || got_bytes_ || GetTickCount() - started > writer_wait_ms) return 0;
        // No writer yet. The decoder puts a new pipe in place for each pass: once the name
        // names another pipe, that one is read. The same pipe is not closed meanwhile, as a
        // writer that came in that moment would lose what it wrote.
        Sleep(10);
        HANDLE named = open_for_reading(path_);
        if (named == INVALID_HANDLE_VALUE) return 0;
        if (same_file(named, handle_)) {
            CloseHandle(named);
        } else {
            CloseHandle(handle_);
            handle_ = named;
        }
    }
}

bool file_input::restart() {
    if (!pipe_) return SetFilePointer(handle_, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
    CloseHandle(handle_);
    Sleep(20);  // lets a decoder still writing the pass before find the pipe closed, and go
    handle_ = open_for_reading(path_);
    got_bytes_ = false;
    return handle_ != INVALID_HANDLE_VALUE;
}

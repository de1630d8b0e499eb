#pragma once
// The audio file the preview plays, read as a stream through CreateFileW: a file on disk,
// or a pipe that a decoder writes into (a FIFO made by scripts/run.sh, with the decoder
// opening it again for each pass).
#include <windows.h>

#include <memory>
#include <string>

#include "standins/audio/byte_input.h"

class file_input : public byte_input {
public:
    // Opens the file named in UTF-8. Answers null with the reason in `error` ("no such file",
    // "is a folder", ...), which does not repeat the name.
    static std::unique_ptr<file_input> open(const std::string& path, std::string& error);
    ~file_input() override;
    file_input(const file_input&) = delete;
    file_input& operator=(const file_input&) = delete;

    size_t read(uint8_t* into, size_t size) override;
    bool restart() override;
    bool is_pipe() const { return pipe_; }

private:
    file_input(std::wstring path, HANDLE handle, bool pipe) : path_(std::move(path)), handle_(handle), pipe_(pipe) {}

    std::wstring path_;
    HANDLE handle_;
    bool pipe_;
    bool got_bytes_ = false;  // since the pipe was last opened
};

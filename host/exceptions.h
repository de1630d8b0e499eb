#pragma once
// Exceptions of the service lookup and of the host's byte streams.
#include <exception>

class exception_service_not_found : public std::exception {
public:
    const char* what() const noexcept override { return "Service not found"; }
};

class exception_service_duplicated : public std::exception {
public:
    const char* what() const noexcept override { return "Service duplicated"; }
};

class exception_bug_check : public std::exception {
public:
    const char* what() const noexcept override { return "Bug check"; }
};

class exception_io : public std::exception {
public:
    const char* what() const noexcept override { return "I/O error"; }
};

class exception_io_data : public exception_io {
public:
    const char* what() const noexcept override { return "Unsupported format or corrupted file"; }
};

class exception_io_data_truncation : public exception_io_data {
public:
    const char* what() const noexcept override { return "Unsupported format or corrupted file (truncated)"; }
};

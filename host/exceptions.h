#pragma once
// Exceptions of the service lookup, of the host's byte streams, and of host calls.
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

// A host call raised one of the std::exception family in the host's own form; the host's
// object is gone by the time this is raised (see host/host_call.h).
class exception_in_host : public std::exception {
public:
    const char* what() const noexcept override { return "Host exception"; }
};

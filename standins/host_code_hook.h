#pragma once
// A hook around the stand-ins' code that the component calls: every operation of their host
// objects runs inside a `host_code` scope. A test that puts the thread in an unusual
// floating-point state sets the hook to see the state the host's code is entered in, and to
// keep the stand-ins' own arithmetic from raising the exceptions that state unmasks.
struct host_code_hook {
    virtual void enter(const char* operation) = 0;
    virtual void leave() = 0;

protected:
    ~host_code_hook() = default;
};

inline host_code_hook* current_host_code_hook = nullptr;

class host_code {
public:
    explicit host_code(const char* operation) : hook_(current_host_code_hook) {
        if (hook_) hook_->enter(operation);
    }
    ~host_code() {
        if (hook_) hook_->leave();
    }
    host_code(const host_code&) = delete;
    host_code& operator=(const host_code&) = delete;

private:
    host_code_hook* hook_;
};

#pragma once
// A counted host object for the stand-in hosts: a plain reference count, deleted at 0.
#include <atomic>

#include "host/counted.h"
#include "standins/host_code_hook.h"

template <class Derived, class Interface>
class counted_impl : public Interface {
public:
    int release() override {
        host_code scope("release");
        const int count = --count_;
        if (count == 0) delete static_cast<Derived*>(this);
        return count;
    }
    int add_ref() override {
        host_code scope("add_ref");
        return ++count_;
    }
    bool query(counted_ptr<counted_object>&, const guid&) override {
        host_code scope("query");
        return false;
    }

    int references() const { return count_; }

    // A new object with one reference owned by the returned pointer.
    template <class... Args>
    static counted_ptr<Derived> make(Args&&... args) {
        counted_ptr<Derived> made;
        made.attach(new Derived(std::forward<Args>(args)...));
        static_cast<counted_impl*>(made.get())->count_ = 1;
        return made;
    }

protected:
    counted_impl() = default;
    virtual ~counted_impl() = default;

private:
    std::atomic<int> count_{0};
};

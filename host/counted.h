#pragma once
// Counted host objects: every table starts with release, add_ref, query. A holder is the
// address of a pointer slot; counted_ptr is exactly such a slot (one pointer, nothing else),
// so a reference to it crosses the host boundary as the slot's address. The object in a slot
// may be the host's, so add_ref and release are host calls. A release that raises still counts
// as done: the slot has let go either way, and a slot may be emptied while unwinding.
#include "host/guid.h"
#include "host/host_call.h"

template <class T> class counted_ptr;

class counted_object {
public:
    virtual int release() = 0;
    virtual int add_ref() = 0;
    virtual bool query(counted_ptr<counted_object>& holder, const guid& class_guid) = 0;

protected:
    ~counted_object() = default;
};

template <class T>
class counted_ptr {
public:
    counted_ptr() = default;
    explicit counted_ptr(T* object) : object_(object) {
        if (object_) host_call([&] { object_->add_ref(); });
    }
    counted_ptr(const counted_ptr& other) : counted_ptr(other.object_) {}
    counted_ptr(counted_ptr&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    template <class U>
    counted_ptr(counted_ptr<U>&& other) noexcept : object_(other.detach()) {}
    template <class U>
    counted_ptr(const counted_ptr<U>& other) : counted_ptr(other.get()) {}
    ~counted_ptr() { reset(); }

    counted_ptr& operator=(const counted_ptr& other) { assign(other.object_); return *this; }
    counted_ptr& operator=(counted_ptr&& other) noexcept {
        if (this != &other) { reset(); object_ = other.object_; other.object_ = nullptr; }
        return *this;
    }

    // Stores `object` with one more reference, releasing what the slot held.
    void assign(T* object) {
        if (object) host_call([&] { object->add_ref(); });
        T* old = object_;
        object_ = object;
        if (old) release_quietly(old);
    }
    // Takes over a reference the caller already owns.
    void attach(T* object) {
        T* old = object_;
        object_ = object;
        if (old) release_quietly(old);
    }
    T* detach() { T* object = object_; object_ = nullptr; return object; }
    void reset() { attach(nullptr); }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    static void release_quietly(T* object) noexcept {
        try {
            host_call([&] { object->release(); });
        } catch (...) {
        }
    }

    T* object_ = nullptr;
};

static_assert(sizeof(counted_ptr<counted_object>) == sizeof(void*), "a holder is one pointer slot");

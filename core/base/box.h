// A heap cell with value semantics: copying copies the pointee. Lets
// recursive syntax nodes stay plain copyable values.
#pragma once

#include <utility>

namespace syntax {

template <class T>
class Box {
public:
    Box() = default;
    Box(T value) : p_(new T(std::move(value))) {}
    Box(const Box& o) : p_(o.p_ ? new T(*o.p_) : nullptr) {}
    Box(Box&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    Box& operator=(const Box& o) {
        if (this != &o) *this = Box(o);
        return *this;
    }
    Box& operator=(Box&& o) noexcept {
        if (this != &o) {
            delete p_;
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }
    ~Box() { delete p_; }

    void reset() { *this = Box(); }
    explicit operator bool() const { return p_ != nullptr; }
    T& operator*() { return *p_; }
    const T& operator*() const { return *p_; }
    T* operator->() { return p_; }
    const T* operator->() const { return p_; }
    T* get() { return p_; }
    const T* get() const { return p_; }

private:
    T* p_ = nullptr;
};

}  // namespace syntax

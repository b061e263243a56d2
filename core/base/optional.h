// A value or none, with the few members the core uses: `<optional>` and
// its instantiations for every element type are a large share of each
// unit's compile, as `std::vector` was before Vec.
#pragma once

#include <new>
#include <utility>

namespace syntax {

struct NullOpt {
    explicit constexpr NullOpt(int) {}
};
inline constexpr NullOpt nullopt{0};

template <class T>
class Optional {
public:
    Optional() noexcept {}
    Optional(NullOpt) noexcept {}
    Optional(const T& v) : has_(true) { new (&v_) T(v); }
    Optional(T&& v) noexcept : has_(true) { new (&v_) T(std::move(v)); }
    Optional(const Optional& o) : has_(o.has_) {
        if (has_) new (&v_) T(o.v_);
    }
    Optional(Optional&& o) noexcept : has_(o.has_) {
        if (has_) new (&v_) T(std::move(o.v_));
    }
    Optional& operator=(const Optional& o) {
        if (this != &o) *this = Optional(o);
        return *this;
    }
    Optional& operator=(Optional&& o) noexcept {
        if (this != &o) {
            reset();
            if (o.has_) emplace(std::move(o.v_));
        }
        return *this;
    }
    ~Optional() { reset(); }

    void reset() noexcept {
        if (has_) v_.~T();
        has_ = false;
    }
    template <class... A>
    T& emplace(A&&... args) {
        reset();
        new (&v_) T(std::forward<A>(args)...);
        has_ = true;
        return v_;
    }
    bool has_value() const { return has_; }
    explicit operator bool() const { return has_; }
    T& operator*() { return v_; }
    const T& operator*() const { return v_; }
    T* operator->() { return &v_; }
    const T* operator->() const { return &v_; }
    // Holds a value equal to `v`.
    template <class U>
    bool operator==(const U& v) const {
        return has_ && v_ == v;
    }
    T value_or(T otherwise) const { return has_ ? v_ : std::move(otherwise); }

private:
    union {
        T v_;
    };
    bool has_ = false;
};

}  // namespace syntax

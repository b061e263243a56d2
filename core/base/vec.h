// A growable array: the part of std::vector the core uses, in a few plain
// members. std::vector instantiates its layers of allocator traits and
// relocation helpers anew for every element type, and the syntax tree has
// dozens of them; in every clean build of the crate that was a large share
// of the C++ compile. Iterators are plain pointers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

#include "raise.h"

namespace syntax {

// Whether a T may move by copying its bytes, the old object then forgotten
// rather than destroyed: true for trivially copyable types, and
// specialised for types that own a block through a plain pointer and hold
// no pointer into themselves.
template <class T>
struct Relocatable : std::is_trivially_copyable<T> {};

// Specialised for a relocatable type whose copy is its bytes but for the
// block it owns: `mend(copy)` then gives the copy a block of its own. A
// range copies in one memcpy and a pass over the copies.
template <class T>
struct ByteCopy {
    static constexpr bool value = false;
};

template <class T>
class Vec {
public:
    Vec() = default;
    explicit Vec(size_t n) {
        Undo undo{this};
        resize(n);
        undo.vec = nullptr;
    }
    Vec(std::initializer_list<T> init) { copy_from(init.begin(), init.end()); }
    Vec(const Vec& o) { copy_from(o.begin(), o.end()); }
    Vec(Vec&& o) noexcept : p_(o.p_), n_(o.n_), cap_(o.cap_) { o.p_ = nullptr, o.n_ = o.cap_ = 0; }
    Vec& operator=(const Vec& o) {
        if (this != &o) *this = Vec(o);
        return *this;
    }
    Vec& operator=(Vec&& o) noexcept {
        if (this != &o) {
            // `o` may belong to one of the elements freed here (a node's
            // children replaced by a grandchild's): its block is taken first.
            T* p = o.p_;
            size_t n = o.n_, cap = o.cap_;
            o.p_ = nullptr, o.n_ = o.cap_ = 0;
            destroy();
            p_ = p, n_ = n, cap_ = cap;
        }
        return *this;
    }
    ~Vec() { destroy(); }

    size_t size() const { return n_; }
    size_t capacity() const { return cap_; }
    bool empty() const { return n_ == 0; }
    T* data() { return p_; }
    const T* data() const { return p_; }
    T* begin() { return p_; }
    T* end() { return p_ + n_; }
    const T* begin() const { return p_; }
    const T* end() const { return p_ + n_; }
    T& operator[](size_t i) { return p_[i]; }
    const T& operator[](size_t i) const { return p_[i]; }
    // Checked access, for tests: an index past the end throws.
    T& at(size_t i) { return p_[checked(i)]; }
    const T& at(size_t i) const { return p_[checked(i)]; }
    T& front() { return p_[0]; }
    const T& front() const { return p_[0]; }
    T& back() { return p_[n_ - 1]; }
    const T& back() const { return p_[n_ - 1]; }

    void reserve(size_t want) {
        if (want > cap_) move_to(allocate(want), want);
    }
    void shrink_to_fit() {
        if (cap_ > n_) move_to(n_ ? allocate(n_) : nullptr, n_);
    }
    void push_back(const T& v) { emplace_back(v); }
    void push_back(T&& v) { emplace_back(std::move(v)); }
    template <class... Args>
    T& emplace_back(Args&&... args) {
        if (n_ == cap_) return emplace_grown(std::forward<Args>(args)...);
        new (p_ + n_) T(std::forward<Args>(args)...);
        return p_[n_++];
    }
    void pop_back() { p_[--n_].~T(); }
    void clear() {
        for (T *t = p_, *end = p_ + n_; t != end; ++t) t->~T();
        n_ = 0;
    }
    void resize(size_t n) {
        while (n_ > n) pop_back();
        reserve(n);
        while (n_ < n) emplace_back();
    }

    // Inserts copies of [first, last) before `pos`; the range may lie in
    // this array.
    T* insert(const T* pos, const T* first, const T* last) {
        size_t at = static_cast<size_t>(pos - p_);
        // Compared as addresses: `<` on pointers into unrelated arrays is
        // unspecified.
        auto addr = [](const T* t) { return reinterpret_cast<std::uintptr_t>(t); };
        if (n_ && addr(first) >= addr(p_) && addr(first) < addr(p_ + n_)) {
            Vec copy;
            copy.append_copies(first, last);
            return insert(p_ + at, copy.begin(), copy.end());
        }
        size_t old = n_;
        append_copies(first, last);
        rotate_tail(at, old);
        return p_ + at;
    }
    T* insert(const T* pos, T&& v) {
        size_t at = static_cast<size_t>(pos - p_), old = n_;
        emplace_back(std::move(v));
        rotate_tail(at, old);
        return p_ + at;
    }

    friend bool operator==(const Vec& a, const Vec& b) {
        if (a.n_ != b.n_) return false;
        for (size_t i = 0; i < a.n_; ++i)
            if (!(a.p_[i] == b.p_[i])) return false;
        return true;
    }
    friend bool operator!=(const Vec& a, const Vec& b) { return !(a == b); }

private:
    size_t checked(size_t i) const {
        if (i >= n_) raise_failure("Vec::at: index out of range");
        return i;
    }
    static T* allocate(size_t cap) {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "blocks come from plain operator new");
        if (cap > static_cast<size_t>(-1) / sizeof(T)) raise_bad_array_new_length();
        return static_cast<T*>(::operator new(cap * sizeof(T)));
    }
    size_t grown(size_t need) const {
        size_t cap = cap_ ? 2 * cap_ : 4;
        return cap < need ? need : cap;
    }
    // Out of line, so that the common path stays a few instructions. The
    // new element is built before the old ones move, since the arguments
    // may refer to one of them.
    template <class... Args>
    [[gnu::noinline]] T& emplace_grown(Args&&... args) {
        size_t cap = grown(n_ + 1);
        struct Block {
            T* p;
            ~Block() { ::operator delete(p); }
        } block{allocate(cap)};
        new (block.p + n_) T(std::forward<Args>(args)...);
        T* fresh = block.p;
        block.p = nullptr;
        move_to(fresh, cap);
        return p_[n_++];
    }
    // Moves the elements into `fresh` (room for `cap`) and frees the old
    // block. Out of line, like `destroy`: inlined at each of its callers in
    // every unity file, it was a few percent of the compile.
    [[gnu::noinline]] void move_to(T* fresh, size_t cap) {
        static_assert(std::is_nothrow_move_constructible<T>::value, "growing moves the elements");
        if constexpr (Relocatable<T>::value) {
            if (n_) std::memcpy(static_cast<void*>(fresh), static_cast<const void*>(p_), n_ * sizeof(T));
        } else {
            for (size_t i = 0; i < n_; ++i) {
                new (fresh + i) T(std::move(p_[i]));
                p_[i].~T();
            }
        }
        ::operator delete(p_);
        p_ = fresh, cap_ = cap;
    }
    // A copy gets exactly the room it needs.
    void copy_from(const T* first, const T* last) {
        Undo undo{this};
        reserve(static_cast<size_t>(last - first));
        append_copies(first, last);
        undo.vec = nullptr;
    }
    // Out of line, like `move_to`.
    [[gnu::noinline]] void append_copies(const T* first, const T* last) {
        size_t need = n_ + static_cast<size_t>(last - first);
        if (need > cap_) {
            size_t cap = grown(need);
            move_to(allocate(cap), cap);
        }
        // The elements built so far count, also when a copy throws.
        struct Count {
            Vec* vec;
            T* out;
            ~Count() { vec->n_ = static_cast<size_t>(out - vec->p_); }
        } built{this, p_ + n_};
        if constexpr (ByteCopy<T>::value) {
            // A copy that fails to mend, and those after it, are not
            // counted: their bytes still name the originals' blocks.
            T* end = built.out + (last - first);
            if (first != last) std::memcpy(static_cast<void*>(built.out), static_cast<const void*>(first), static_cast<size_t>(last - first) * sizeof(T));
            for (; built.out != end; ++built.out) ByteCopy<T>::mend(*built.out);
        } else {
            for (; first != last; ++first, ++built.out) new (built.out) T(*first);
        }
    }
    // Moves the elements from `old` on to `at`, shifting [at, old) up: three
    // reversals, since each element only needs swapping.
    void rotate_tail(size_t at, size_t old) {
        if (at == old) return;
        reverse(at, old);
        reverse(old, n_);
        reverse(at, n_);
    }
    void reverse(size_t from, size_t to) {
        while (from + 1 < to) {
            using std::swap;
            swap(p_[from++], p_[--to]);
        }
    }
    // Cleanups as destructors rather than catch blocks: the same code with
    // and without exceptions (see raise.h).
    struct Undo {
        Vec* vec;
        ~Undo() {
            if (vec) vec->destroy();
        }
    };
    // Out of line: every array that goes out of scope would inline the loop
    // over its elements.
    [[gnu::noinline]] void destroy() {
        clear();
        ::operator delete(p_);
        p_ = nullptr, cap_ = 0;
    }

    T* p_ = nullptr;
    size_t n_ = 0, cap_ = 0;
};

}  // namespace syntax

// A growable byte string: the part of std::string the core uses. <string>
// and std::string's inline members, expanded at every use, weigh on every
// clean build (docs/performance.md); here only the accessors are inline. Short texts (up to 15 bytes: nearly every
// identifier) are stored in the object itself. The text is always followed
// by a zero byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include "base/str_view.h"

namespace syntax {

class Str {
public:
    static constexpr size_t npos = static_cast<size_t>(-1);

    // Everything past the accessors is out of line (str.cpp): inlined at
    // each of their many callers, even the destructor and the moves cost
    // the compile more than the calls cost the expansion.
    Str() noexcept { local_[0] = 0; }
    Str(const char* s);
    Str(const char* s, size_t n);
    explicit Str(syntax::StrView s);
    Str(size_t n, char c);
    Str(const Str& o);
    // What std::string refuses or reads otherwise: no string from a null
    // pointer, nor from a list of characters.
    Str(std::nullptr_t) = delete;
    Str(std::initializer_list<char>) = delete;
    Str(Str&& o) noexcept;
    Str& operator=(const Str& o);
    Str& operator=(Str&& o) noexcept;
    Str& operator=(syntax::StrView s);
    Str& operator=(const char* s);
    Str& operator=(std::nullptr_t) = delete;
    ~Str();

    const char* data() const { return p_; }
    char* data() { return p_; }
    const char* c_str() const { return p_; }
    size_t size() const { return n_; }
    size_t length() const { return n_; }
    bool empty() const { return n_ == 0; }
    size_t capacity() const { return is_local() ? kLocal : cap_; }
    syntax::StrView view() const { return syntax::StrView(p_, n_); }
    // To std::string, for the code around the core (the CLI, the tests),
    // which works with it; the core itself never includes <string>.
    template <class S, class = typename S::allocator_type,
              class = decltype(S(static_cast<const char*>(nullptr), size_t()))>
    operator S() const {
        return S(p_, n_);
    }

    char& operator[](size_t i) { return p_[i]; }
    char operator[](size_t i) const { return p_[i]; }
    char& front() { return p_[0]; }
    char front() const { return p_[0]; }
    char& back() { return p_[n_ - 1]; }
    char back() const { return p_[n_ - 1]; }
    char* begin() { return p_; }
    char* end() { return p_ + n_; }
    const char* begin() const { return p_; }
    const char* end() const { return p_ + n_; }

    void clear() { p_[n_ = 0] = 0; }
    void reserve(size_t want) {
        if (want > capacity()) grow(want);
    }
    void resize(size_t n, char c = '\0');
    void push_back(char c) {
        if (n_ == capacity()) grow(n_ + 1);
        p_[n_++] = c;
        p_[n_] = 0;
    }
    void pop_back() { p_[--n_] = 0; }
    // Makes the text `n` bytes longer and returns where they start, for the
    // caller to fill: a writer that knows its sizes skips append's checks.
    char* extend(size_t n) {
        if (capacity() - n_ < n) grow(checked_sum(n_, n));
        char* at = p_ + n_;
        p_[n_ += n] = 0;
        return at;
    }
    // The source may lie in this string.
    Str& assign(const char* s, size_t n);
    Str& append(const char* s, size_t n);
    Str& append(syntax::StrView s);
    Str& append(size_t n, char c);
    Str& operator+=(syntax::StrView s);
    Str& operator+=(const char* s);
    Str& operator+=(char c) {
        push_back(c);
        return *this;
    }
    Str& erase(size_t pos, size_t n = npos);

    Str substr(size_t pos, size_t n = npos) const;
    size_t find(syntax::StrView s, size_t pos = 0) const;
    size_t find(char c, size_t pos = 0) const;
    size_t rfind(syntax::StrView s, size_t pos = npos) const;
    size_t rfind(char c, size_t pos = npos) const;
    size_t find_first_of(syntax::StrView s, size_t pos = 0) const;
    size_t find_first_not_of(syntax::StrView s, size_t pos = 0) const;
    size_t find_last_of(syntax::StrView s, size_t pos = npos) const;
    size_t find_last_not_of(syntax::StrView s, size_t pos = npos) const;
    int compare(syntax::StrView s) const;

    friend bool operator==(const Str& a, const Str& b) { return same(a.view(), b.view()); }
    friend bool operator==(const Str& a, syntax::StrView b) { return same(a.view(), b); }
    friend bool operator==(syntax::StrView a, const Str& b) { return same(a, b.view()); }
    friend bool operator==(const Str& a, const char* b) { return same(a.view(), b); }
    friend bool operator==(const char* a, const Str& b) { return same(a, b.view()); }
    friend bool operator!=(const Str& a, const Str& b) { return !same(a.view(), b.view()); }
    friend bool operator!=(const Str& a, syntax::StrView b) { return !same(a.view(), b); }
    friend bool operator!=(syntax::StrView a, const Str& b) { return !same(a, b.view()); }
    friend bool operator!=(const Str& a, const char* b) { return !same(a.view(), b); }
    friend bool operator!=(const char* a, const Str& b) { return !same(a, b.view()); }
    // `s == 0` is ambiguous, `s == nullptr` deleted: no null pointer reaches
    // strlen.
    friend bool operator==(const Str&, std::nullptr_t) = delete;
    friend bool operator!=(const Str&, std::nullptr_t) = delete;
    friend bool operator<(const Str& a, const Str& b) { return a.compare(b.view()) < 0; }
    // Printing on a std::ostream, for those that include <ostream> (the
    // tests' messages).
    template <class Out, class = typename Out::traits_type>
    friend auto operator<<(Out& out, const Str& s) -> decltype(out << syntax::StrView()) {
        return out << s.view();
    }

    friend Str operator+(Str a, const Str& b) { return cat(static_cast<Str&&>(a), b.view()); }
    friend Str operator+(Str a, syntax::StrView b) { return cat(static_cast<Str&&>(a), b); }
    friend Str operator+(Str a, const char* b) { return cat(static_cast<Str&&>(a), b); }
    // A template, so that only a char is appended as one: `s + 3` does not
    // compile, as with std::string.
    template <class C, class = decltype(static_cast<char*>(static_cast<C*>(nullptr)))>
    friend Str operator+(Str a, C b) {
        char c = b;
        return cat(static_cast<Str&&>(a), syntax::StrView(&c, 1));
    }
    friend Str operator+(Str, std::nullptr_t) = delete;
    friend Str operator+(syntax::StrView a, const Str& b) { return cat(Str(a), b.view()); }
    friend Str operator+(const char* a, const Str& b) { return cat(Str(a), b.view()); }

private:
    static constexpr size_t kLocal = 15;
    // The longest text: 32-bit sizes, and room to double on any host.
    static constexpr size_t kMax = static_cast<size_t>(-1) / 2 < UINT32_MAX ? static_cast<size_t>(-1) / 2 : UINT32_MAX;
    static size_t checked_sum(size_t a, size_t b);
    bool is_local() const { return p_ == local_; }
    bool holds(const char* s) const;  // whether `s` points into the text
    static bool same(syntax::StrView a, syntax::StrView b);
    static Str cat(Str&& a, syntax::StrView b);
    void grow(size_t want);  // to room for at least `want`
    void release() noexcept;
    // Takes `o`'s text and leaves it empty; this one holds nothing.
    void take(Str& o) noexcept;

    char* p_ = local_;
    size_t n_ = 0;
    union {
        char local_[kLocal + 1];
        size_t cap_;
    };
};

// The decimal digits of `v`.
Str to_str(uint64_t v);

}  // namespace syntax

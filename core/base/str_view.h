// A view of bytes, the core's std::string_view: <string_view> costs every
// unity file a fair share of its parse (docs/performance.md). It is built
// from anything with data() and size() (std::string and std::string_view
// among them), and converts explicitly to any type built from a pointer
// and a length.
#pragma once

#include <cstddef>
#include <cstring>

#include "raise.h"

namespace syntax {

class StrView {
public:
    static constexpr size_t npos = static_cast<size_t>(-1);

    constexpr StrView() = default;
    constexpr StrView(const char* s) : p_(s), n_(__builtin_strlen(s)) {}
    constexpr StrView(const char* s, size_t n) : p_(s), n_(n) {}
    template <class S, class = decltype(static_cast<const char*>(static_cast<const S*>(nullptr)->data()) +
                                        static_cast<const S*>(nullptr)->size())>
    constexpr StrView(const S& s) : p_(s.data()), n_(s.size()) {}
    template <class S, class = decltype(S(static_cast<const char*>(nullptr), size_t{}))>
    explicit operator S() const { return S(p_, n_); }

    constexpr const char* data() const { return p_; }
    constexpr size_t size() const { return n_; }
    constexpr bool empty() const { return n_ == 0; }
    constexpr char operator[](size_t i) const { return p_[i]; }
    constexpr char front() const { return p_[0]; }
    constexpr char back() const { return p_[n_ - 1]; }
    constexpr const char* begin() const { return p_; }
    constexpr const char* end() const { return p_ + n_; }

    // At most `n` bytes from `pos`, which must be within the view.
    constexpr StrView substr(size_t pos, size_t n = npos) const {
        if (pos > n_) raise_failure("a view cut past its end");
        return StrView(p_ + pos, n < n_ - pos ? n : n_ - pos);
    }
    constexpr void remove_prefix(size_t n) { p_ += n, n_ -= n; }
    constexpr void remove_suffix(size_t n) { n_ -= n; }

    size_t find(char c, size_t pos = 0) const {
        if (pos >= n_) return npos;
        const void* at = std::memchr(p_ + pos, c, n_ - pos);
        return at ? static_cast<size_t>(static_cast<const char*>(at) - p_) : npos;
    }
    size_t find(StrView s, size_t pos = 0) const;
    size_t rfind(char c, size_t pos = npos) const;
    size_t rfind(StrView s, size_t pos = npos) const;
    size_t find_first_of(StrView set, size_t pos = 0) const;
    size_t find_first_not_of(StrView set, size_t pos = 0) const;
    size_t find_last_of(StrView set, size_t pos = npos) const;
    size_t find_last_not_of(StrView set, size_t pos = npos) const;
    size_t find_first_of(char c, size_t pos = 0) const { return find(c, pos); }
    size_t find_first_not_of(char c, size_t pos = 0) const { return find_first_not_of(StrView(&c, 1), pos); }
    size_t find_last_of(char c, size_t pos = npos) const { return rfind(c, pos); }
    size_t find_last_not_of(char c, size_t pos = npos) const { return find_last_not_of(StrView(&c, 1), pos); }
    int compare(StrView s) const;

    friend bool operator==(StrView a, StrView b) {
        return a.n_ == b.n_ && (a.n_ == 0 || std::memcmp(a.p_, b.p_, a.n_) == 0);
    }
    friend bool operator!=(StrView a, StrView b) { return !(a == b); }
    friend bool operator<(StrView a, StrView b) { return a.compare(b) < 0; }
    // Printing on a std::ostream, for those that include <ostream> (the
    // tests' messages).
    template <class Out, class = typename Out::traits_type>
    friend auto operator<<(Out& out, StrView s) -> decltype(out.write(static_cast<const char*>(nullptr), 0)) {
        return out.write(s.p_, static_cast<long>(s.n_));
    }

private:
    const char* p_ = nullptr;
    size_t n_ = 0;
};

}  // namespace syntax

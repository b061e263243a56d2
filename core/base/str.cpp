/*
 * Implements an owning, zero-terminated string, held in a local buffer or in one heap block, and
 * the searches and comparison of non-owning views. Building and copying go through assign or
 * append, which get a bigger block from grow when capacity runs out; moves go through take. The
 * string's own searches forward to its view. In either storage p_ points at the text and n_ leaves
 * out the closing zero, which has to be put back whenever the length changes.
 */
#include "str.h"

#include "raise.h"

namespace syntax {

bool Str::holds(const char* s) const {
    // Compared as addresses: `<` on pointers into unrelated arrays is
    // unspecified.
    auto at = reinterpret_cast<uintptr_t>(s), first = reinterpret_cast<uintptr_t>(p_);
    // The end counts as inside, so an empty piece starting at the closing zero is still recognised
    // as this string's own.
    return at >= first && at <= first + n_;
}

Str::Str(Str&& o) noexcept { take(o); }

Str& Str::operator=(Str&& o) noexcept {
    if (this != &o) {
        release();
        take(o);
    }
    return *this;
}

Str::~Str() { release(); }

void Str::release() noexcept {
    if (!is_local()) ::operator delete(p_);
}

// Expects this string to own no block: a fresh one, or one just released. A heap block changes
// hands, but local text must be copied, since its address lies inside `o`. `o` is left empty and
// local, so its destructor doesn't free the block taken here.
void Str::take(Str& o) noexcept {
    n_ = o.n_;
    if (o.is_local()) {
        p_ = local_;
        std::memcpy(local_, o.local_, sizeof local_);
    } else {
        p_ = o.p_;
        cap_ = o.cap_;
    }
    o.p_ = o.local_;
    o.n_ = 0;
    o.local_[0] = 0;
}

Str::Str(const char* s) : Str() { assign(s, std::strlen(s)); }
Str::Str(const char* s, size_t n) : Str() { assign(s, n); }
Str::Str(syntax::StrView s) : Str() { assign(s.data(), s.size()); }
Str::Str(size_t n, char c) : Str() { append(n, c); }
Str::Str(const Str& o) : Str() { assign(o.p_, o.n_); }
// Assigning a string to itself needs no test here: assign sees its own text and moves it onto
// itself.
Str& Str::operator=(const Str& o) { return assign(o.p_, o.n_); }
Str& Str::operator=(syntax::StrView s) { return assign(s.data(), s.size()); }
Str& Str::operator=(const char* s) { return assign(s, std::strlen(s)); }
Str& Str::append(syntax::StrView s) { return append(s.data(), s.size()); }
Str& Str::operator+=(syntax::StrView s) { return append(s.data(), s.size()); }
Str& Str::operator+=(const char* s) { return append(s, std::strlen(s)); }

Str Str::substr(size_t pos, size_t n) const { return Str(view().substr(pos, n)); }
size_t Str::find(syntax::StrView s, size_t pos) const { return view().find(s, pos); }
size_t Str::find(char c, size_t pos) const { return view().find(c, pos); }
size_t Str::rfind(syntax::StrView s, size_t pos) const { return view().rfind(s, pos); }
size_t Str::rfind(char c, size_t pos) const { return view().rfind(c, pos); }
size_t Str::find_first_of(syntax::StrView s, size_t pos) const { return view().find_first_of(s, pos); }
size_t Str::find_first_not_of(syntax::StrView s, size_t pos) const { return view().find_first_not_of(s, pos); }
size_t Str::find_last_of(syntax::StrView s, size_t pos) const { return view().find_last_of(s, pos); }
size_t Str::find_last_not_of(syntax::StrView s, size_t pos) const { return view().find_last_not_of(s, pos); }
int Str::compare(syntax::StrView s) const { return view().compare(s); }

bool Str::same(syntax::StrView a, syntax::StrView b) { return a == b; }

Str Str::cat(Str&& a, syntax::StrView b) {
    // Appends into the buffer `a` already has; the cast then lets the result take that buffer
    // instead of copying it.
    a.append(b);
    return static_cast<Str&&>(a);
}

size_t Str::checked_sum(size_t a, size_t b) {
    // Subtracts rather than adds, so the test itself can't wrap; this needs `a` to be at most
    // kMax.
    if (b > kMax - a) raise_failure("string too long");
    return a + b;
}

void Str::grow(size_t want) {
    size_t cap = capacity();
    if (want > kMax) raise_failure("string too long");
    // Doubles, unless that isn't more than `want` or passes kMax: from 20, a want of 25 gives 40,
    // a want of 50 gives exactly 50.
    cap = 2 * cap > want && 2 * cap <= kMax ? 2 * cap : want;
    auto* fresh = static_cast<char*>(::operator new(cap + 1));
    // One byte more than the text, to bring the closing zero along. The old block is read here, so
    // it can be released only afterwards.
    std::memcpy(fresh, p_, n_ + 1);
    release();
    p_ = fresh;
    cap_ = cap;
}

Str& Str::assign(const char* s, size_t n) {
    if (holds(s)) {
        // A part of this string: it moves down, and fits.
        std::memmove(p_, s, n);
    } else {
        if (n > capacity()) {
            clear();  // nothing to keep
            grow(n);
        }
        if (n) std::memcpy(p_, s, n);
    }
    p_[n_ = n] = 0;
    return *this;
}

Str& Str::append(const char* s, size_t n) {
    size_t need = checked_sum(n_, n);
    if (need > capacity()) {
        // grow would free the block `s` points into, so the piece is copied out first. The copy
        // lies outside this string, so the second call doesn't come back here.
        if (holds(s)) {
            Str copy(s, n);
            return append(copy.p_, n);
        }
        grow(need);
    }
    if (n) std::memmove(p_ + n_, s, n);
    p_[n_ += n] = 0;
    return *this;
}

Str& Str::append(size_t n, char c) {
    reserve(checked_sum(n_, n));
    std::memset(p_ + n_, c, n);
    p_[n_ += n] = 0;
    return *this;
}

void Str::resize(size_t n, char c) {
    if (n <= n_) {
        p_[n_ = n] = 0;
        return;
    }
    append(n - n_, c);
}

Str& Str::erase(size_t pos, size_t n) {
    // After this test `n_ - pos` can't wrap, and an `n` that reaches past the end is cut to what
    // is left.
    if (pos > n_) raise_failure("Str::erase: position out of range");
    if (n > n_ - pos) n = n_ - pos;
    // The closing zero moves with the tail: erasing 3 at 2 from "abcdef" moves two bytes, "f" and
    // the zero, leaving "abf".
    std::memmove(p_ + pos, p_ + pos + n, n_ - pos - n + 1);
    n_ -= n;
    return *this;
}

Str to_str(uint64_t v) {
    // The largest 64-bit value has 20 digits. They are filled in from the back, lowest first, and
    // the loop body runs once even for 0, giving "0".
    char digits[20];
    size_t i = sizeof digits;
    do {
        digits[--i] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    return Str(digits + i, sizeof digits - i);
}

}  // namespace syntax

namespace syntax {

namespace {
bool in(StrView set, char c) { return set.find(c) != StrView::npos; }
}  // namespace

size_t StrView::find(StrView s, size_t pos) const {
    // Sizes are compared first so the subtraction can't wrap. With 5 characters and a 2-character
    // `s`, the last start is 3, so a `pos` of 4 finds nothing. An empty `s` is found at `pos`
    // itself, up to the end.
    if (s.n_ > n_ || pos > n_ - s.n_) return npos;
    for (size_t i = pos; i + s.n_ <= n_; ++i)
        if (s.n_ == 0 || (p_[i] == s.p_[0] && std::memcmp(p_ + i, s.p_, s.n_) == 0)) return i;
    return npos;
}

size_t StrView::rfind(char c, size_t pos) const {
    if (n_ == 0) return npos;
    // A `pos` past the end, npos included, starts at the last character. Zero is tested inside the
    // loop because an unsigned index would wrap below it.
    for (size_t i = pos < n_ - 1 ? pos : n_ - 1;; --i) {
        if (p_[i] == c) return i;
        if (i == 0) return npos;
    }
}

size_t StrView::rfind(StrView s, size_t pos) const {
    if (s.n_ > n_) return npos;
    for (size_t i = pos < n_ - s.n_ ? pos : n_ - s.n_;; --i) {
        if (s.n_ == 0 || std::memcmp(p_ + i, s.p_, s.n_) == 0) return i;
        if (i == 0) return npos;
    }
}

size_t StrView::find_first_of(StrView set, size_t pos) const {
    for (size_t i = pos; i < n_; ++i)
        if (in(set, p_[i])) return i;
    return npos;
}

size_t StrView::find_first_not_of(StrView set, size_t pos) const {
    for (size_t i = pos; i < n_; ++i)
        if (!in(set, p_[i])) return i;
    return npos;
}

size_t StrView::find_last_of(StrView set, size_t pos) const {
    if (n_ == 0) return npos;
    for (size_t i = pos < n_ - 1 ? pos : n_ - 1;; --i) {
        if (in(set, p_[i])) return i;
        if (i == 0) return npos;
    }
}

size_t StrView::find_last_not_of(StrView set, size_t pos) const {
    if (n_ == 0) return npos;
    for (size_t i = pos < n_ - 1 ? pos : n_ - 1;; --i) {
        if (!in(set, p_[i])) return i;
        if (i == 0) return npos;
    }
}

int StrView::compare(StrView s) const {
    const size_t n = n_ < s.n_ ? n_ : s.n_;
    // An empty side skips memcmp and leaves the order to the sizes, as a shared prefix does: "ab"
    // against "abc" ties over two bytes, then gives -1.
    if (const int c = n ? std::memcmp(p_, s.p_, n) : 0) return c < 0 ? -1 : 1;
    return n_ < s.n_ ? -1 : n_ > s.n_ ? 1 : 0;
}

}  // namespace syntax

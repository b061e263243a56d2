// Tokens read as the three words they are, for hashing and comparing them
// fast where the output is published.
#pragma once

#include <cstdint>
#include <cstring>

#include "syntax/token.h"

namespace stepforge {

inline uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v;
    h *= 0x100000001b3ULL;
    return h ^ (h >> 29);
}

// A token's 24 bytes hold all of it: an inline text is its own bytes,
// zero-padded (see TokenText::hash), so equal tokens have equal bytes. A
// heap text's first word is its address instead, and the text's own hash
// (at most sixteen of its bytes) stands in for it. Either way, equal bytes
// are equal tokens. Texts that differ only in between collide, which costs
// a compare and at worst a missed repeat, never a wrong one.
static_assert(sizeof(syntax::Token) == 3 * sizeof(uint64_t), "a token is three words");
[[gnu::always_inline]] inline uint64_t token_hash_of(const syntax::Token& t) {
    uint64_t w[3];
    std::memcpy(w, static_cast<const void*>(&t), sizeof w);
    if (t.text.size() > syntax::TokenText::kInline) w[0] = t.text.hash();
    uint64_t h = w[0] * 0x9e3779b97f4a7c15ULL ^ w[1] * 0xc2b2ae3d27d4eb4fULL ^ w[2] * 0x165667b19e3779f9ULL;
    return h ^ (h >> 29);
}
// Word by word, as token_hash_of reads them: equal second and third words mean
// the same kind, delimiter, spacing, span, length and text size (or heap
// form); then the first word holds the inline text or the heap address.
inline bool same_token(const syntax::Token& a, const syntax::Token& b) {
    uint64_t wa[3], wb[3];
    std::memcpy(wa, static_cast<const void*>(&a), sizeof wa);
    std::memcpy(wb, static_cast<const void*>(&b), sizeof wb);
    if (wa[1] != wb[1] || wa[2] != wb[2]) return false;
    if (wa[0] == wb[0]) return true;
    return a.text.size() > syntax::TokenText::kInline && std::memcmp(a.text.data(), b.text.data(), a.text.size()) == 0;
}

}  // namespace stepforge

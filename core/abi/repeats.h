// Groups published as repeats of an equal group sent before (SF_REPEAT,
// ffi.h): found by a hash, confirmed piece by piece, so that a collision
// costs a compare, never a wrong answer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/vec.h"
#include "ffi.h"
#include "syntax/output.h"

namespace stepforge {

// SF_GROUP flag bit: an SF_REPEAT record names this group.
constexpr uint8_t kKeptGroup = 4;

// An array of `n` entries left unset, for a pass that writes each entry it
// reads: zeroing it would cost as much as a good part of the pass.
template <class T>
class UnsetArray {
public:
    explicit UnsetArray(size_t n) : p_(new T[n]) {}
    UnsetArray(const UnsetArray&) = delete;
    UnsetArray& operator=(const UnsetArray&) = delete;
    ~UnsetArray() { delete[] p_; }
    T& operator[](size_t i) { return p_[i]; }
    const T& operator[](size_t i) const { return p_[i]; }

private:
    T* p_;
};

// The groups of one output sent so far, for finding the first that equals
// the next: a group of pieces, or a group among a template's tokens (which
// live as long as the process: the same address, the same tokens).
class SentGroups {
public:
    static constexpr size_t npos = static_cast<size_t>(-1);

    explicit SentGroups(const syntax::Output& out);
    // The record of the first group sent that equals the group piece `i`
    // (whose pieces end at `end`), or npos: then this group, published as
    // `record`, is the one later equal groups repeat.
    size_t earlier(size_t i, size_t end, size_t record);
    size_t earlier(const syntax::Token* group, size_t record);

private:
    struct Entry {
        uint64_t hash = 0;
        uintptr_t group = 0;   // a piece index, or a token's address
        size_t record = npos;  // npos: a free entry
        bool by_address = false;
    };
    // The record of the first group equal to `e`'s, or npos with `e` added.
    size_t find_or_add(const Entry& e);
    void grow();

    const syntax::Output& out_;
    // An open-addressing table kept at most half full, holding every
    // group sent that was unlike those before it.
    syntax::Vec<Entry> table_;
    size_t used_ = 0;
};

// SF_REPEAT records name their group by its record index while publishing;
// the host counts kept groups instead, in record order.
void number_kept_groups(syntax::Vec<SfToken>& records);

}  // namespace stepforge

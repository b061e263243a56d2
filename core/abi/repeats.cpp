#include "repeats.h"

#include <cstring>

#include "base/order.h"

namespace stepforge {

namespace {

using syntax::Output;
using syntax::Vec;
using Piece = Output::Piece;

// A group needs to hold this many pieces to be worth a repeat. Even one
// pays: sharing the stream the host built the first time clones a handle,
// while building a stream is a call of its own through the bridge.
constexpr uint32_t kMinRepeatPieces = 1;

uint64_t hash_combine(uint64_t h, uint64_t v) {
    h ^= v;
    h *= 0x100000001b3ULL;
    return h ^ (h >> 29);
}

// A text by its size and its first and last eight bytes: texts that
// differ only in between collide, which costs a compare, never a wrong
// answer.
uint64_t text_hash(std::string_view s) {
    uint64_t head = 0, tail = 0;
    const size_t n = s.size();
    if (n >= 8) {
        std::memcpy(&head, s.data(), 8);
        std::memcpy(&tail, s.data() + n - 8, 8);
    } else if (n >= 4) {
        uint32_t h, t;
        std::memcpy(&h, s.data(), 4);
        std::memcpy(&t, s.data() + n - 4, 4);
        head = h;
        tail = t;
    } else if (n > 0) {
        head = static_cast<unsigned char>(s[0]) | static_cast<unsigned>(static_cast<unsigned char>(s[n - 1])) << 8;
    }
    return hash_combine(head * 0x9e3779b97f4a7c15ULL ^ n, tail);
}

[[gnu::always_inline]] inline bool unplain_group(const Piece& p) { return p.is_group() && !p.plain; }

// The end of the piece at `i`, clamped to `limit`: a group closed out of
// order (or not at all) cannot make a pass read past its parent.
[[gnu::always_inline]] inline size_t piece_end(const Vec<Piece>& pieces, size_t i, size_t limit) {
    return syntax::min_of(pieces[i].end(i), limit);
}

// hash[i] for each group piece i that is not plain: a hash of all of it,
// from its children's (inner groups come later, so a backward pass has
// them ready). Other entries are unset. Returns how many groups there are,
// plain ones included.
size_t hash_groups(const Output& out, UnsetArray<uint64_t>& hash) {
    const Vec<Piece>& pieces = out.pieces();
    size_t groups = 0;
    for (size_t i = pieces.size(); i-- > 0;) {
        const Piece& p = pieces[i];
        groups += p.is_group();
        if (!unplain_group(p)) continue;
        uint64_t h = hash_combine(p.span.id, uint64_t{p.style} << 32 | p.inner);
        for (size_t j = i + 1, end = piece_end(pieces, i, pieces.size()); j < end; j = piece_end(pieces, j, end)) {
            const Piece& c = pieces[j];
            // A template's code by the tokens it was printed from.
            uint64_t v = unplain_group(c) ? hash[j]
                         : c.spelled      ? reinterpret_cast<uintptr_t>(c.spelled)
                                          : text_hash(out.text_of(c));
            h = hash_combine(h, v ^ (uint64_t{c.span.id} << 32 | uint64_t{c.tokens} << 8 | c.style));
        }
        hash[i] = h;
    }
    return groups;
}

// The fields of a piece but where its text starts, and its text's start
// from `base`: equal for equal pieces of equal groups.
[[gnu::always_inline]] inline bool same_shape(const Piece& x, uint32_t x_base, const Piece& y, uint32_t y_base) {
    return x.size == y.size && x.tokens == y.tokens && x.inner == y.inner && x.span == y.span && x.kind == y.kind &&
           x.token == y.token && x.style == y.style && x.plain == y.plain && x.at - x_base == y.at - y_base;
}

// Whether the groups at `a` and `b` say the same tokens: the same text, cut
// into the same pieces (equal pieces publish as equal records).
bool same_group(const Output& out, size_t a, size_t b) {
    const Vec<Piece>& pieces = out.pieces();
    const size_t n = pieces[a].end(a) - a;
    if (pieces[b].end(b) - b != n || a + n > pieces.size() || b + n > pieces.size()) return false;
    const uint32_t a_base = pieces[a].at, b_base = pieces[b].at;
    if (pieces[a].size != pieces[b].size ||
        std::memcmp(out.text().data() + a_base, out.text().data() + b_base, pieces[a].size) != 0)
        return false;
    for (size_t k = 0; k < n; ++k)
        if (!same_shape(pieces[a + k], a_base, pieces[b + k], b_base)) return false;
    return true;
}

}  // namespace

SentGroups::SentGroups(const Output& out) : out_(out), hash_(out.pieces().size()) {
    size_t size = 16;
    for (size_t groups = hash_groups(out, hash_); size < 2 * groups;) size *= 2;
    table_.resize(size);
}

size_t SentGroups::earlier(size_t i, size_t end, size_t record) {
    const Piece& p = out_.pieces()[i];
    if (end - i - 1 < kMinRepeatPieces) return npos;
    // A plain group (crossing token by token) by its text.
    uint64_t hash = p.plain ? text_hash(out_.text_of(p)) ^ p.tokens : hash_[i];
    bool added = false;
    const Entry& e = find_or_add({hash, i, record, false}, added);
    return !added && !e.by_address && same_group(out_, e.group, i) ? e.record : npos;
}

size_t SentGroups::earlier(const syntax::Token* group, size_t record) {
    if (group->len < kMinRepeatPieces) return npos;
    const auto address = reinterpret_cast<uintptr_t>(group);
    bool added = false;
    const Entry& e = find_or_add({address * 0x9e3779b97f4a7c15ULL, address, record, true}, added);
    return !added && e.by_address && e.group == address ? e.record : npos;
}

const SentGroups::Entry& SentGroups::find_or_add(const Entry& e, bool& added) {
    if (2 * (used_ + 1) > table_.size()) grow();
    Entry& s = slot(e.hash);
    added = s.record == npos;
    if (added) {
        s = e;
        ++used_;
    }
    return s;
}

SentGroups::Entry& SentGroups::slot(uint64_t hash) {
    size_t mask = table_.size() - 1;
    // From the hash's high bits, which depend on all of its input.
    for (size_t i = (hash >> 32) & mask;; i = (i + 1) & mask)
        if (table_[i].record == npos || table_[i].hash == hash) return table_[i];
}

void SentGroups::grow() {
    Vec<Entry> old = std::move(table_);
    table_ = Vec<Entry>();
    table_.resize(2 * old.size());
    for (const Entry& e : old)
        if (e.record != npos) slot(e.hash) = e;
}

void number_kept_groups(Vec<SfToken>& records) {
    UnsetArray<uint32_t> number(records.size());  // record index -> its number among the kept groups (set for those)
    uint32_t kept = 0;
    for (size_t k = 0; k < records.size(); ++k) {
        SfToken& r = records[k];
        if (r.kind == SF_GROUP && (r.flag & kKeptGroup))
            number[k] = kept++;
        else if (r.kind == SF_REPEAT)
            r.kept = number[r.kept];  // the group came before and was marked
    }
}


}  // namespace stepforge

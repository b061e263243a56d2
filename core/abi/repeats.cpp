#include "repeats.h"

#include <cstring>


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

// A text, eight bytes at a time.
uint64_t text_hash(syntax::StrView s) {
    uint64_t h = s.size() * 0x9e3779b97f4a7c15ULL;
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        h = (h ^ w) * 0x100000001b3ULL;
    }
    uint64_t rest = 0;
    for (; i < s.size(); ++i) rest = rest << 8 | static_cast<unsigned char>(s[i]);
    return hash_combine(h, rest);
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

SentGroups::SentGroups(const Output& out) : out_(out) { table_.resize(64); }

size_t SentGroups::earlier(size_t i, size_t end, size_t record) {
    const Piece& p = out_.pieces()[i];
    if (end - i - 1 < kMinRepeatPieces) return npos;
    // Equal groups have equal texts, spans and shapes.
    const uint64_t hash = hash_combine(text_hash(out_.text_of(p)), uint64_t{p.tokens} << 32 ^ p.inner ^ uint64_t{p.span.id} << 8);
    return find_or_add({hash, i, record, false});
}

size_t SentGroups::earlier(const syntax::Token* group, size_t record) {
    if (group->len < kMinRepeatPieces) return npos;
    const auto address = reinterpret_cast<uintptr_t>(group);
    return find_or_add({address * 0x9e3779b97f4a7c15ULL, address, record, true});
}

size_t SentGroups::find_or_add(const Entry& e) {
    if (2 * (used_ + 1) > table_.size()) grow();
    size_t mask = table_.size() - 1;
    // From the hash's high bits, which depend on all of its input; past
    // the groups that only share its hash.
    for (size_t i = (e.hash >> 32) & mask;; i = (i + 1) & mask) {
        Entry& s = table_[i];
        if (s.record == npos) {
            s = e;
            ++used_;
            return npos;
        }
        if (s.hash == e.hash && s.by_address == e.by_address &&
            (e.by_address ? s.group == e.group : same_group(out_, s.group, e.group)))
            return s.record;
    }
}

void SentGroups::grow() {
    Vec<Entry> old = std::move(table_);
    table_ = Vec<Entry>();
    table_.resize(2 * old.size());
    const size_t mask = table_.size() - 1;
    for (const Entry& e : old) {
        if (e.record == npos) continue;
        size_t i = (e.hash >> 32) & mask;
        while (table_[i].record != npos) i = (i + 1) & mask;
        table_[i] = e;
    }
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

// Run sharing for the published records (see share_runs.h). Only outputs
// with lists of 24 fields or more get here, but there its hashing and
// comparing weigh: it is compiled with the hot sources.
#include "share_runs.h"

#include <cstdint>
#include <cstring>

#include "token_words.h"

namespace stepforge {

namespace {

using syntax::Token;
using syntax::Vec;

uint64_t block_hash(const Token* t) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (size_t k = 0; k < kRunLen; ++k) h = mix(h, token_hash_of(t[k]));
    return h;
}

// Equal bytes are equal tokens (see token_hash_of); only heap texts, whose
// copies have addresses of their own, need the token by token test.
bool same_block(const Token* a, const Token* b) {
    if (std::memcmp(static_cast<const void*>(a), static_cast<const void*>(b), kRunLen * sizeof(Token)) == 0) return true;
    for (size_t k = 0; k < kRunLen; ++k)
        if (!same_token(a[k], b[k])) return false;
    return true;
}

}  // namespace

// Equal tokens publish as equal records, so blocks of equal tokens share.
void share_runs(Vec<SfToken>& records, const Vec<Token>& toks, const Vec<RunBlock>& blocks) {
    if (blocks.size() < 2) return;
    // Equal blocks, found through an open-addressing table (at most half
    // full): each block's entry, and how often each entry's block occurs.
    struct Entry {
        uint64_t hash;
        size_t first;  // its first block's number; npos when free
        uint32_t count;
        uint32_t run;  // its number among the kept runs, once kept
    };
    constexpr size_t npos = static_cast<size_t>(-1);
    size_t size = 16;
    while (size < 2 * blocks.size()) size *= 2;
    Vec<Entry> table(size);
    for (Entry& e : table) e = Entry{0, npos, 0, 0};
    Vec<uint32_t> entry_of(blocks.size());
    bool shared = false;
    for (size_t b = 0; b < blocks.size(); ++b) {
        const Token* block = toks.data() + blocks[b].tok;
        const uint64_t hash = block_hash(block);
        for (size_t i = (hash >> 32) & (size - 1);; i = (i + 1) & (size - 1)) {
            Entry& e = table[i];
            if (e.first == npos) {
                e = Entry{hash, b, 1, 0};
            } else if (e.hash != hash || !same_block(toks.data() + blocks[e.first].tok, block)) {
                continue;
            } else {
                shared = true;
                ++e.count;
            }
            entry_of[b] = static_cast<uint32_t>(i);
            break;
        }
    }
    if (!shared) return;
    // Copied over with the shared blocks replaced; group lengths follow.
    // Each kept block gains an SF_RUN, each repeat stands for kRunLen.
    const size_t count = records.size();
    size_t kept = count;
    for (const Entry& e : table)
        if (e.count > 1) kept = kept + 1 - (e.count - 1) * (kRunLen - 1);
    Vec<SfToken> out;
    out.reserve(kept);
    struct Open {
        size_t header, end;  // its record in `out`; its end in `records`
    };
    Vec<Open> open;
    uint32_t runs = 0;
    size_t next_block = 0;
    for (size_t i = 0;;) {
        while (!open.empty() && open.back().end <= i) {
            out[open.back().header].len = static_cast<uint32_t>(out.size() - open.back().header - 1);
            open.pop_back();
        }
        if (i == count) break;
        if (next_block < blocks.size() && blocks[next_block].record == i) {
            Entry& e = table[entry_of[next_block]];
            if (e.count > 1) {
                if (e.first == next_block) {
                    e.run = runs++;
                    out.push_back(SfToken{SF_RUN, 0, 0, static_cast<uint32_t>(kRunLen), nullptr, 0});
                } else {
                    out.push_back(SfToken{SF_REPEAT, 1, 0, e.run, nullptr, 0});
                    i += kRunLen;
                    ++next_block;
                    continue;
                }
            }
            ++next_block;
        }
        const SfToken& r = records[i];
        if (r.kind == SF_GROUP) open.push_back({out.size(), i + 1 + size_t{r.len}});
        out.push_back(r);
        ++i;
    }
    records = std::move(out);
}

}  // namespace stepforge

// Decodes the records the C ABI publishes back into the token stream they
// stand for, the way the host rebuilds it (texts lexed, repeated groups and
// runs copied), for tests that compare the two. Nothing when the host would
// reject a record.
#ifndef STEPFORGE_TESTS_DECODE_RECORDS_H
#define STEPFORGE_TESTS_DECODE_RECORDS_H

#include <optional>
#include <string_view>
#include <vector>

#include "abi/ffi.h"
#include "syntax/lexer.h"

namespace stepforge::testing {

inline std::optional<syntax::TokenStream> decode_records(const SfOutput& out) {
    syntax::TokenStream ts;
    // Kept groups and runs are numbered in record order; a kept group is
    // filled when it closes, a run when its last record is read.
    std::vector<syntax::TokenStream> kept, runs;
    std::vector<bool> complete;
    struct Open {
        size_t handle, records_end, slot;  // slot: its number if kept, else npos
    };
    constexpr size_t npos = static_cast<size_t>(-1);
    std::vector<Open> open;
    size_t run_start = 0, run_end = npos;  // the open run: its first token in `ts`, its records' end
    for (size_t i = 0; i <= out.count; ++i) {
        if (run_end == i) {
            runs.emplace_back().append(ts.toks.data() + run_start, ts.toks.data() + ts.toks.size());
            run_end = npos;
        }
        while (!open.empty() && open.back().records_end == i) {
            ts.close_group(open.back().handle);
            if (size_t slot = open.back().slot; slot != npos) {
                kept[slot].append(ts.toks.data() + open.back().handle, ts.toks.data() + ts.toks.size());
                complete[slot] = true;
            }
            open.pop_back();
        }
        if (i == out.count) break;
        const SfToken& r = out.tokens[i];
        const size_t room = open.empty() ? out.count : open.back().records_end;
        if (run_end != npos && r.kind > SF_LITERAL) return std::nullopt;  // a run holds tokens only
        std::string_view text(r.text ? r.text : "", r.text_len);
        syntax::Span span{r.span};
        switch (r.kind) {
        case SF_IDENT: ts.ident(text, span); break;
        case SF_LITERAL: ts.literal(text, span); break;
        case SF_PUNCT:
            if (text.size() != 1) return std::nullopt;
            ts.punct(text[0], r.flag & 1 ? syntax::Spacing::Joint : syntax::Spacing::Alone, span);
            break;
        case SF_GROUP:
            if (i + 1 + r.len > room) return std::nullopt;
            open.push_back({ts.open_group(static_cast<syntax::Delimiter>(r.flag & 3), span), i + 1 + r.len,
                            (r.flag & 4) ? kept.size() : npos});
            if (r.flag & 4) {
                kept.emplace_back();
                complete.push_back(false);
            }
            break;
        case SF_TEXT: {
            auto lexed = syntax::lex(text);
            if (!lexed) return std::nullopt;
            ts.append(*lexed);
            break;
        }
        case SF_REPEAT:
            if (r.flag == 0) {
                if (r.len >= kept.size() || !complete[r.len]) return std::nullopt;  // no finished group
                ts.append(kept[r.len]);
            } else if (r.flag == 1) {
                if (r.len >= runs.size()) return std::nullopt;  // no finished run
                ts.append(runs[r.len]);
            } else {
                return std::nullopt;
            }
            break;
        case SF_RUN:
            if (r.len == 0 || i + 1 + r.len > room) return std::nullopt;
            run_start = ts.toks.size();
            run_end = i + 1 + r.len;
            break;
        default: return std::nullopt;
        }
    }
    return ts;
}

}  // namespace stepforge::testing

#endif

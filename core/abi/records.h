// The C ABI's records seen from the host's side, for the C++ programs that
// call the core as rustc's host does: the command-line tool, the tests, the
// fuzz targets and the benchmarks. (A header only: the crate, whose host is
// Rust, compiles none of it.)
#pragma once

#include "base/str_view.h"

#include "base/optional.h"
#include "base/vec.h"
#include "ffi.h"
#include "publish.h"
#include "syntax/lexer.h"
#include "syntax/output.h"
#include "syntax/token.h"

namespace stepforge {

// The input records for `input`, as the host sends a derive's input: the
// k-th record has span id k. They point into the stream's texts.
inline syntax::Vec<SfToken> input_records(const syntax::TokenStream& input) {
    syntax::Vec<SfToken> records;
    records.reserve(input.size());
    for (size_t i = 0; i < input.toks.size(); ++i) {
        const syntax::Token& t = input.toks[i];
        uint8_t flag = t.is_group() ? static_cast<uint8_t>(t.delim) : t.joint() ? 1 : 0;
        records.push_back(SfToken{static_cast<uint8_t>(t.kind), flag, static_cast<uint32_t>(i + 1), t.len, 0,
                                  t.text.data(), t.text.size()});
    }
    return records;
}

// The token stream that `output`'s records stand for, as the host rebuilds
// it: texts lexed (their tokens at the call site), repeats copied from the
// group they name, span ids kept. Nothing when the host would refuse a
// record.
inline syntax::Optional<syntax::TokenStream> decode_records(const SfOutput& out) {
    syntax::TokenStream ts;
    // Kept groups are numbered in record order, and filled when they close.
    syntax::Vec<syntax::TokenStream> kept;
    syntax::Vec<bool> complete;
    struct Open {
        size_t handle, records_end, number;  // number: among the kept groups, or npos
    };
    constexpr size_t npos = static_cast<size_t>(-1);
    syntax::Vec<Open> open;
    for (size_t i = 0; i <= out.count; ++i) {
        while (!open.empty() && open.back().records_end == i) {
            ts.close_group(open.back().handle);
            if (size_t number = open.back().number; number != npos) {
                kept[number].append(ts.toks.data() + open.back().handle, ts.toks.data() + ts.toks.size());
                complete[number] = true;
            }
            open.pop_back();
        }
        if (i == out.count) break;
        const SfToken& r = out.tokens[i];
        const size_t room = open.empty() ? out.count : open.back().records_end;
        syntax::StrView text(r.text ? r.text : "", r.text_len);
        syntax::Span span{r.span};
        switch (r.kind) {
        case SF_IDENT: ts.ident(text, span); break;
        case SF_LITERAL: ts.literal(text, span); break;
        case SF_PUNCT:
            if (text.size() != 1 || r.flag > 1) return syntax::nullopt;
            ts.punct(text[0], r.flag ? syntax::Spacing::Joint : syntax::Spacing::Alone, span);
            break;
        case SF_GROUP: {
            if (r.len > room - i - 1) return syntax::nullopt;
            const bool keep = r.flag & 4;
            open.push_back({ts.open_group(static_cast<syntax::Delimiter>(r.flag & 3), span), i + 1 + r.len,
                            keep ? kept.size() : npos});
            if (keep) {
                kept.emplace_back();
                complete.push_back(false);
            }
            break;
        }
        case SF_TEXT: {
            auto lexed = syntax::lex(text);
            if (!lexed) return syntax::nullopt;
            ts.append(*lexed);
            break;
        }
        case SF_REPEAT:
            if (r.kept >= kept.size() || !complete[r.kept]) return syntax::nullopt;  // no finished group
            ts.append(kept[r.kept]);
            break;
        default: return syntax::nullopt;
        }
    }
    return ts;
}

// The tokens the host rebuilds from `output` as published (without input
// records: no token is taken for a copy of the host's), or nothing when it
// would refuse the records.
inline syntax::Optional<syntax::TokenStream> published_tokens(const syntax::Output& output) {
    SfOutput records = publish_output(output, nullptr, 0);
    syntax::Optional<syntax::TokenStream> ts = decode_records(records);
    stepforge_free(records);
    return ts;
}

}  // namespace stepforge

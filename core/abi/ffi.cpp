// The C side of the host boundary: token records in, checked and turned into
// a syntax::TokenStream for the derive, whose output publish.cpp turns into
// records. The entry point itself, which turns whatever is thrown into one
// `compile_error!` at the call site, is entry.cpp.
#include "ffi.h"

#include "base/str_view.h"

#include "base/str.h"
#include "base/vec.h"
#include "derive/expand.h"
#include "entry.h"
#include "output_check.h"
#include "publish.h"
#include "syntax/unicode.h"

namespace {

using syntax::Delimiter;
using syntax::Output;
using syntax::Spacing;
using syntax::Token;
using syntax::TokenKind;
using syntax::TokenStream;
using syntax::Vec;
using stepforge::is_punct_char;

// A malformed input record: the host is broken, not the user's code.
struct BadInput {
    size_t index;
    const char* what;
};

// An input record becomes a token of the kind with its number.
static_assert(static_cast<int>(TokenKind::Ident) == SF_IDENT && static_cast<int>(TokenKind::Punct) == SF_PUNCT &&
                  static_cast<int>(TokenKind::Literal) == SF_LITERAL && static_cast<int>(TokenKind::Group) == SF_GROUP,
              "token kinds are numbered as record kinds");

// Checks every record against the layout of ffi.h and copies it. Groups
// must nest: a group's `len` may not reach past its enclosing group.
Vec<Token> read_input(const SfToken* input, size_t count, BadInput& bad) {
    Vec<Token> toks;
    if (count > 0 && input == nullptr) {
        bad = {0, "null token array"};
        return toks;
    }
    if (count >= UINT32_MAX) {
        bad = {0, "too many tokens"};
        return toks;
    }
    toks.reserve(count);
    Vec<size_t> ends{count};  // end index of each open group, outermost first
    for (size_t i = 0; i < count; ++i) {
        while (ends.back() == i) ends.pop_back();
        const SfToken& r = input[i];
        auto fail = [&](const char* what) {
            bad = {i, what};
            return Vec<Token>{};
        };
        if (r.kind > SF_GROUP) return fail("unknown kind");
        if (r.span > count) return fail("span id out of range");
        if (r.text_len > 0 && r.text == nullptr) return fail("null text");
        if (r.kind != SF_GROUP && r.len != 0) return fail("length on a token that is not a group");
        syntax::StrView text(r.text_len > 0 ? r.text : "", r.text_len);
        Token t;
        t.kind = static_cast<TokenKind>(r.kind);
        t.span = syntax::Span{r.span};
        switch (r.kind) {
        case SF_IDENT:
        case SF_LITERAL:
            if (r.flag != 0) return fail("flag on an identifier or literal");
            if (text.empty()) return fail("empty text");
            if (!syntax::unicode::is_valid_utf8(text)) return fail("text is not UTF-8");
            t.text = text;
            break;
        case SF_PUNCT:
            if (r.flag > 1) return fail("spacing out of range");
            if (text.size() != 1 || !is_punct_char(text[0])) return fail("not a punctuation character");
            t.spacing = r.flag ? Spacing::Joint : Spacing::Alone;
            t.text = text.substr(0, 1);
            break;
        case SF_GROUP:
            if (r.flag > 3) return fail("delimiter out of range");
            if (r.len > ends.back() - i - 1) return fail("group length past its enclosing group");
            t.delim = static_cast<Delimiter>(r.flag);
            t.len = r.len;
            ends.push_back(i + 1 + r.len);
            break;
        }
        toks.push_back(std::move(t));
    }
    return toks;
}

Output expand(const SfToken* input, size_t count) {
    BadInput bad{0, nullptr};
    TokenStream in;
    in.toks = read_input(input, count, bad);
    if (bad.what) {
        syntax::Str what = "token record ";
        what += syntax::to_str(bad.index);
        what += ": ";
        what += bad.what;
        return stepforge::internal_error(what);
    }
    return stepforge::derive_stepforge(std::move(in));
}

}  // namespace

SfOutput stepforge::derive_records(const SfToken* input, size_t count) {
    return publish_output(expand(input, count), input, count);
}

SfOutput stepforge::error_records(const char* what, const SfToken* input, size_t count) {
    return publish_output(internal_error(what), input, count);
}

SfOutput stepforge::last_resort() noexcept {
    static constexpr char kMessage[] = "\"internal error in Stepforge: out of memory\"";
    static constexpr SfToken kRecords[] = {
        {SF_IDENT, 0, 0, 0, 0, "compile_error", 13},
        {SF_PUNCT, 0, 0, 0, 0, "!", 1},
        {SF_GROUP, 1, 0, 1, 0, nullptr, 0},
        {SF_LITERAL, 0, 0, 0, 0, kMessage, sizeof kMessage - 1},
    };
    return SfOutput{kRecords, 4, nullptr};
}

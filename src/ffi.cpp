// The C side of the host boundary: token records in, checked and turned into
// a syntax::TokenStream; the derive's stream out, as records whose texts live
// in an owner block until stepforge_free. Nothing thrown escapes: a failure
// becomes one `compile_error!` at the call site.
#include "ffi.h"

#include <deque>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "../syntax/lexer.h"
#include "lib.h"

namespace {

using syntax::Delimiter;
using syntax::Spacing;
using syntax::Token;
using syntax::TokenKind;
using syntax::TokenStream;

// What the host keeps alive for rustc: the output stream and its records,
// which point into the stream's strings.
struct Owned {
    TokenStream stream;
    std::vector<SfToken> records;
    std::deque<std::string> texts;  // of the SF_TEXT records
};

// A malformed input record: the host is broken, not the user's code.
struct BadInput {
    size_t index;
    const char* what;
};

bool valid_utf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        uint32_t cp = n == 1 ? c : c & (0x7f >> n);
        for (size_t k = 1; k < n; ++k) {
            auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3f);
        }
        static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
        i += n;
    }
    return true;
}

bool is_punct_char(char c) {
    switch (c) {
    case '=': case '<': case '>': case '!': case '~': case '+': case '-': case '*': case '/': case '%':
    case '^': case '&': case '|': case '@': case '.': case ',': case ';': case ':': case '#': case '$':
    case '?': case '\'':
        return true;
    default:
        return false;
    }
}

// Checks every record against the layout of ffi.h and copies it. Groups
// must nest: a group's `len` may not reach past its enclosing group.
std::vector<Token> read_input(const SfToken* input, size_t count, BadInput& bad) {
    std::vector<Token> toks;
    if (count > 0 && input == nullptr) {
        bad = {0, "null token array"};
        return toks;
    }
    if (count >= UINT32_MAX) {
        bad = {0, "too many tokens"};
        return toks;
    }
    toks.reserve(count);
    std::vector<size_t> ends{count};  // end index of each open group, outermost first
    for (size_t i = 0; i < count; ++i) {
        while (ends.back() == i) ends.pop_back();
        const SfToken& r = input[i];
        auto fail = [&](const char* what) {
            bad = {i, what};
            return std::vector<Token>{};
        };
        if (r.kind > SF_GROUP) return fail("unknown kind");
        if (r.span > count) return fail("span id out of range");
        if (r.text_len > 0 && r.text == nullptr) return fail("null text");
        if (r.kind != SF_GROUP && r.len != 0) return fail("length on a token that is not a group");
        std::string_view text(r.text_len > 0 ? r.text : "", r.text_len);
        Token t;
        t.kind = static_cast<TokenKind>(r.kind);
        t.span = syntax::Span{r.span};
        switch (r.kind) {
        case SF_IDENT:
        case SF_LITERAL:
            if (r.flag != 0) return fail("flag on an identifier or literal");
            if (text.empty()) return fail("empty text");
            if (!valid_utf8(text)) return fail("text is not UTF-8");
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

// `compile_error! { "internal error in Stepforge: <what>" }` at the call site.
TokenStream internal_error(std::string_view what) {
    std::string message = "internal error in Stepforge: ";
    message += what;
    return syntax::Error(std::move(message), syntax::Span::call_site()).to_compile_error();
}

// Whether `text` lexes as exactly one literal, or `-` and a number, with no
// whitespace around: what rustc's Literal::from_str accepts.
bool one_literal(std::string_view text) {
    auto lexed = syntax::lex(text);
    if (!lexed) return false;
    const auto& toks = lexed->toks;
    if (toks.size() == 2 && toks[0].is_punct('-')) {
        auto kind = syntax::literal_kind(toks[1].text);
        return toks[1].is_literal() && (kind == syntax::LitKind::Int || kind == syntax::LitKind::Float) &&
               text.size() == 1 + toks[1].text.size();
    }
    return toks.size() == 1 && toks[0].is_literal() && toks[0].text == text;
}

// The host rebuilds every token with rustc's constructors, which panic on
// text that is not one valid token (and, for literals, report it first):
// the derive's output is checked here, with the lexer's exact rules.
std::string check_output(const TokenStream& out) {
    for (const Token& t : out.toks) {
        bool ok = t.is_group() || (t.is_punct() && t.text.size() == 1 && is_punct_char(t.text[0])) ||
                  (t.is_ident() && (syntax::is_valid_ident(t.text) || t.text == "$crate")) ||
                  (t.is_literal() && one_literal(t.text));
        if (!ok) {
            std::string what = "the expansion holds an invalid token `";
            what += t.text;
            what += '`';
            return what;
        }
    }
    return {};
}

TokenStream expand(const SfToken* input, size_t count) {
    BadInput bad{0, nullptr};
    TokenStream in;
    in.toks = read_input(input, count, bad);
    if (bad.what) {
        std::string what = "token record ";
        what += std::to_string(bad.index);
        what += ": ";
        what += bad.what;
        return internal_error(what);
    }
    TokenStream out = stepforge::derive_stepforge(std::move(in));
    std::string problem = check_output(out);
    if (!problem.empty()) return internal_error(problem);
    return out;  // not `?:`, which would copy the whole output
}

// Runs of call-site trees shorter than this cross token by token: parsing a
// text costs the host a call of its own.
constexpr size_t kMinTextRun = 8;

SfToken record_of(const Token& t) {
    uint8_t flag = t.is_group() ? static_cast<uint8_t>(t.delim) : t.is_punct() ? static_cast<uint8_t>(t.joint()) : 0;
    return SfToken{static_cast<uint8_t>(t.kind), flag, t.span.id, 0, t.text.data(), t.text.size()};
}

// The output as records: a long enough run of whole trees that all carry the
// call site becomes one SF_TEXT record; everything with a span of the user's
// crosses token by token, so it keeps that span.
SfOutput publish(Owned* owned) {
    const std::vector<Token>& toks = owned->stream.toks;
    std::vector<SfToken>& records = owned->records;
    records.reserve(toks.size());
    // user[i]: how many of the tokens before i carry a user span (or are an
    // invisible group, which text cannot express).
    std::vector<uint32_t> user(toks.size() + 1, 0);
    for (size_t i = 0; i < toks.size(); ++i) {
        bool plain = toks[i].span.is_call_site() && !toks[i].is_group(Delimiter::None);
        user[i + 1] = user[i] + (plain ? 0 : 1);
    }
    struct Frame {
        size_t next, end, header;  // header: the group's record, or npos at the top
    };
    constexpr size_t npos = static_cast<size_t>(-1);
    std::vector<Frame> stack{{0, toks.size(), npos}};
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next >= f.end) {
            if (f.header != npos) records[f.header].len = static_cast<uint32_t>(records.size() - f.header - 1);
            stack.pop_back();
            continue;
        }
        // The run of call-site trees from here; a joint punctuation mark at
        // its end stays out, as its spacing leans on the token after it.
        size_t run_end = f.next, last = f.next;
        for (size_t j = f.next; j < f.end; j = toks[j].tree_end(j)) {
            size_t e = toks[j].tree_end(j);
            if (user[e] != user[j]) break;
            last = j;
            run_end = e;
        }
        if (run_end > f.next && toks[last].is_punct() && toks[last].joint()) run_end = last;
        if (run_end - f.next >= kMinTextRun) {
            owned->texts.push_back(syntax::to_text(&toks[f.next], &toks[run_end]));
            const std::string& text = owned->texts.back();
            records.push_back(SfToken{SF_TEXT, 0, 0, 0, text.data(), text.size()});
            f.next = run_end;
            continue;
        }
        const Token& t = toks[f.next];
        records.push_back(record_of(t));
        if (t.is_group()) {
            size_t inner = f.next + 1, end = t.tree_end(f.next);
            f.next = end;
            stack.push_back({inner, end, records.size() - 1});  // `f` is not used past here
        } else {
            ++f.next;
        }
    }
    return SfOutput{records.data(), records.size(), owned};
}

// The answer when even building an error fails (out of memory): static
// records, no owner.
SfOutput last_resort() noexcept {
    static constexpr char kMessage[] = "\"internal error in Stepforge: out of memory\"";
    static const SfToken kRecords[] = {
        {SF_IDENT, 0, 0, 0, "compile_error", 13},
        {SF_PUNCT, 0, 0, 0, "!", 1},
        {SF_GROUP, 1, 0, 1, nullptr, 0},
        {SF_LITERAL, 0, 0, 0, kMessage, sizeof kMessage - 1},
    };
    return SfOutput{kRecords, 4, nullptr};
}

SfOutput derive(const SfToken* input, size_t count) noexcept {
    Owned* owned = nullptr;
    try {
        owned = new Owned;
        try {
            owned->stream = expand(input, count);
        } catch (const std::exception& e) {
            owned->stream = internal_error(e.what());
        } catch (...) {
            owned->stream = internal_error("unknown exception");
        }
        return publish(owned);
    } catch (...) {
        delete owned;
        return last_resort();
    }
}

}  // namespace

// ffi.h is plain C, so the noexcept guarantee lives in `derive`: anything
// that escaped it would terminate instead of unwinding into Rust.
extern "C" SfOutput stepforge_derive(const SfToken* input, size_t count) { return derive(input, count); }

extern "C" void stepforge_free(SfOutput output) { delete static_cast<Owned*>(output.owner); }

// The C side of the host boundary: token records in, checked and turned into
// a syntax::TokenStream; the derive's stream out, as records whose texts live
// in an owner block until stepforge_free. The entry point itself, which
// turns whatever is thrown into one `compile_error!` at the call site, is
// entry.cpp.
#include "ffi.h"

#include <array>
#include <cstring>
#include <string_view>

#include "syntax/lexer.h"
#include "syntax/unicode.h"
#include "base/order.h"
#include "base/str.h"
#include "base/vec.h"
#include "entry.h"
#include "derive/expand.h"
#include "publish.h"
#include "share_runs.h"
#include "token_words.h"

namespace {

using syntax::Delimiter;
using syntax::Spacing;
using syntax::Token;
using syntax::TokenKind;
using syntax::TokenStream;
using syntax::Vec;
using stepforge::kMinRunList;
using stepforge::kRunLen;
using stepforge::mix;
using stepforge::RunBlock;
using stepforge::same_token;
using stepforge::token_hash_of;

// What the host keeps alive for rustc: the output stream and its records,
// which point into the stream's strings.
struct Owned {
    TokenStream stream;
    Vec<SfToken> records;
    syntax::Str text;  // the SF_TEXT records' texts, one after another
};

// A malformed input record: the host is broken, not the user's code.
struct BadInput {
    size_t index;
    const char* what;
};

// The characters of rustc's punctuation tokens, as a table: every
// punctuation mark in and out is looked up.
constexpr std::array<bool, 256> kPunctChar = [] {
    std::array<bool, 256> table{};
#define SYNTAX_PUNCT(c) table[static_cast<unsigned char>(c)] = true;
#include "syntax/tokens.def"
    return table;
}();

bool is_punct_char(char c) { return kPunctChar[static_cast<unsigned char>(c)]; }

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
        std::string_view text(r.text_len > 0 ? r.text : "", r.text_len);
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

// `compile_error! { "internal error in Stepforge: <what>" }` at the call site.
TokenStream internal_error(std::string_view what) {
    syntax::Str message = "internal error in Stepforge: ";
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

// A decimal integer without suffix, or a string literal of printable ASCII
// and the simple escapes: most literals the derive writes. Saying no only
// costs the full lexer's check (one_literal).
bool plain_literal(std::string_view text) {
    if (text.empty()) return false;
    if (text.front() != '"') {
        for (char c : text)
            if (c < '0' || c > '9') return false;
        return true;
    }
    if (text.size() < 2 || text.back() != '"') return false;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        char c = text[i];
        if (c == '\\') {
            // An escape taking the last quote leaves the literal unclosed.
            if (i + 2 >= text.size()) return false;
            char e = text[++i];
            if (!(e == 'n' || e == 'r' || e == 't' || e == '\\' || e == '0' || e == '\'' || e == '"')) return false;
        } else if (c == '"' || !((c >= ' ' && c <= '~') || c == '\n' || c == '\t')) {
            return false;
        }
    }
    return true;
}

// The host rebuilds every token with rustc's constructors, which panic on
// text that is not one valid token (and, for literals, report it first):
// the derive's output is checked, with the lexer's exact rules, as it is
// published. A group published as a repeat of an earlier one holds the
// tokens already checked there.
class OutputCheck {
public:
    // The first invalid token of [begin, end), or null. (The one loop over
    // tokens keeps `valid` inlined into it.)
    const Token* first_invalid(const Token* begin, const Token* end) {
        for (const Token* t = begin; t < end; ++t)
            if (!valid(*t)) return t;
        return nullptr;
    }
    static syntax::Str problem(const Token& t) {
        syntax::Str what = "the expansion holds an invalid token `";
        what += t.text;
        what += '`';
        return what;
    }

private:
    // Text tokens are valid by construction (TokenStream::text).
    bool valid(const Token& t) {
        return t.is_group() || t.is_text() || (t.is_punct() && t.text.size() == 1 && is_punct_char(t.text[0])) ||
               (t.is_ident() && !t.text.empty() && valid_ident(t.text)) || (t.is_literal() && valid_literal(t.text));
    }
    // Out of the token loop: literals are few.
    [[gnu::noinline]] static bool valid_literal(std::string_view text) { return plain_literal(text) || one_literal(text); }
    bool valid_ident(const syntax::TokenText& token_text) {
        std::string_view text = token_text.view();
        // The top bits: a product's high bits depend on all of its input.
        const size_t k = token_text.hash() >> 54;
        Seen& seen = valid_[k];
        const uint64_t bit = uint64_t{1} << (k & 63);
        if ((set_[k >> 6] & bit) && std::string_view(seen.text, seen.size) == text) return true;
        if (!syntax::is_valid_ident(text) && text != "$crate") return false;
        seen = Seen{text.data(), text.size()};
        set_[k >> 6] |= bit;
        return true;
    }
    // The identifiers already found valid, by a hash of their text: an
    // expansion repeats the same few names thousands of times (a wide
    // struct's type parameters in every impl), and comparing a text with a
    // remembered one costs a fraction of checking it again. The texts point
    // into the output, which does not change while it is published. Only
    // the entries marked in `set_` are read, so the table itself is left
    // unset: zeroing it cost a small expansion as much as its checks.
    struct Seen {
        const char* text;
        size_t size;
    };
    Seen valid_[1024];             // indexed by 10 bits; unset until marked
    uint64_t set_[1024 / 64] = {};  // which entries of valid_ are set
};

TokenStream expand(const SfToken* input, size_t count) {
    BadInput bad{0, nullptr};
    TokenStream in;
    in.toks = read_input(input, count, bad);
    if (bad.what) {
        syntax::Str what = "token record ";
        what += syntax::to_str(bad.index);
        what += ": ";
        what += bad.what;
        return internal_error(what);
    }
    return stepforge::derive_stepforge(std::move(in));
}

// Runs of call-site trees shorter than this cross token by token: parsing a
// text costs the host a call of its own. (Text tokens stand for at least as
// many, so they land in text runs.)
constexpr size_t kMinTextRun = syntax::kMinTextTokens;

// A group with at least this many inner tokens that equals a group sent
// before crosses as one SF_REPEAT record: the host then shares the stream it
// built the first time (rustc's streams are immutable and shared), instead
// of building the same tokens again. Even a one-token group pays: sharing
// clones a handle, while building a stream is a call of its own through
// the bridge. (An empty group costs the host no call.)
constexpr size_t kMinRepeatLen = 1;

// SF_GROUP flag bit: an SF_REPEAT record names this group.
constexpr uint8_t kKeptGroup = 4;

// Out of line for the survey, whose loop it would make dearer.
uint64_t token_hash(const Token& t) { return token_hash_of(t); }

// An array of `n` entries left unset, for a pass that writes each entry it
// reads first: zeroing the survey's arrays cost as much as a third of the
// pass itself.
template <class T>
class Scratch {
public:
    explicit Scratch(size_t n) : p_(new T[n]) {}
    Scratch(Scratch&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() { delete[] p_; }
    T& operator[](size_t i) { return p_[i]; }
    const T& operator[](size_t i) const { return p_[i]; }

private:
    T* p_;
};

// What publishing needs to know of the output, from one backward pass.
struct Survey {
    explicit Survey(size_t n) : hash(n), user(n + 1) {}
    // hash[i] for each group header i: a hash of the whole tree, from its
    // children's (inner groups come later in the stream, so a backward pass
    // has them ready). Other entries are unset. Lengths are clamped to the
    // stream, so a malformed group cannot make this read past it.
    Scratch<uint64_t> hash;
    // user[i]: how many of the tokens from i on carry a user span (or are an
    // invisible group, which text cannot express); user[size] is 0.
    Scratch<uint32_t> user;
    size_t groups = 0;
};

Survey survey(const Vec<Token>& toks) {
    Survey s(toks.size());
    s.user[toks.size()] = 0;
    for (size_t i = toks.size(); i-- > 0;) {
        const Token& t = toks[i];
        bool plain = t.span.is_call_site() && !t.is_group(Delimiter::None);
        s.user[i] = s.user[i + 1] + (plain ? 0 : 1);
        if (!t.is_group()) continue;
        ++s.groups;
        uint64_t h = token_hash(t);
        size_t end = syntax::min_of(t.tree_end(i), toks.size());
        for (size_t j = i + 1; j < end; j = toks[j].tree_end(j)) h = mix(h, toks[j].is_group() ? s.hash[j] : token_hash(toks[j]));
        s.hash[i] = h;
    }
    return s;
}

// Whether tokens [begin, end) stand for at least `n` tokens. Every Text
// token stands for at least kMinTextTokens, at least as many as the
// thresholds asked about: so only a short range need be looked through.
bool weighs_at_least(const Vec<Token>& toks, size_t begin, size_t end, size_t n) {
    static_assert(kMinTextRun <= syntax::kMinTextTokens && kMinRepeatLen <= syntax::kMinTextTokens,
                  "a Text token meets every threshold");
    if (end - begin >= n) return true;
    for (size_t i = begin; i < end; ++i)
        if (toks[i].is_text()) return true;
    return false;
}

// Whether the trees at `a` and `b` (both inside the stream) hold the same tokens.
bool same_tree(const Vec<Token>& toks, size_t a, size_t b) {
    size_t n = toks[a].tree_end(a) - a;
    if (toks[b].tree_end(b) - b != n || a + n > toks.size() || b + n > toks.size()) return false;
    // Equal bytes are equal tokens (see token_hash_of): most repeats are
    // settled in one compare.
    if (std::memcmp(static_cast<const void*>(&toks[a]), static_cast<const void*>(&toks[b]), n * sizeof(Token)) == 0) return true;
    for (size_t k = 0; k < n; ++k)
        if (!same_token(toks[a + k], toks[b + k])) return false;
    return true;
}

// The input the host sent, for telling which output tokens are copies of
// input tokens (the host then reuses its own token without looking at the
// text).
struct InputView {
    const SfToken* records;
    size_t count;
};

bool is_input_copy(const Token& t, InputView in) {
    if (t.span.is_call_site() || t.span.id > in.count || !(t.is_ident() || t.is_literal())) return false;
    const SfToken& r = in.records[t.span.id - 1];
    return r.kind == static_cast<uint8_t>(t.kind) && r.text_len == t.text.size() &&
           (r.text_len == 0 || (r.text != nullptr && std::char_traits<char>::compare(r.text, t.text.data(), r.text_len) == 0));
}

static_assert(static_cast<int>(TokenKind::Text) == SF_TEXT, "a Text token publishes as an SF_TEXT record");
SfToken record_of(const Token& t, InputView in) {
    uint8_t flag = t.is_group()   ? static_cast<uint8_t>(t.delim)
                   : t.is_punct() ? static_cast<uint8_t>(t.joint())
                                  : static_cast<uint8_t>(is_input_copy(t, in));
    return SfToken{static_cast<uint8_t>(t.kind), flag, t.span.id, 0, t.text.data(), t.text.size()};
}

// SF_REPEAT records name their group by its record index while publishing;
// the host counts kept groups instead, in record order.
void number_kept_groups(Vec<SfToken>& records) {
    Scratch<uint32_t> slot(records.size());  // record index -> number among the kept groups (set for those)
    uint32_t kept = 0;
    for (size_t k = 0; k < records.size(); ++k) {
        SfToken& r = records[k];
        if (r.kind == SF_GROUP && (r.flag & kKeptGroup))
            slot[k] = kept++;
        else if (r.kind == SF_REPEAT)
            r.len = slot[r.len];  // the group came before and was marked
    }
}

// The single-token records of one group in a row, cut into the aligned
// blocks that share_runs may share.
class RunBlocks {
public:
    // Called for every record published: `tok` is its token's index when it
    // is a single token, else npos.
    void note(size_t record, size_t tok) {
        if (tok == npos) return end_list();
        if (singles_++ == 0) start_ = RunBlock{record, tok};
    }
    // The list ends: its group ends, or a record that is not a token comes.
    void end_list() {
        if (singles_ >= kMinRunList)
            for (size_t k = 0; k + kRunLen <= singles_; k += kRunLen) blocks_.push_back({start_.record + k, start_.tok + k});
        singles_ = 0;
    }
    const Vec<RunBlock>& blocks() const { return blocks_; }

    static constexpr size_t npos = static_cast<size_t>(-1);

private:
    Vec<RunBlock> blocks_;
    RunBlock start_{};
    size_t singles_ = 0;
};

// The first group sent with each tree hash, in an open-addressing table
// sized for the stream's groups (at most half full).
class SentGroups {
public:
    struct Entry {
        uint64_t hash = 0;
        size_t tok = npos, record = 0;
    };
    explicit SentGroups(size_t groups) {
        size_t size = 16;
        while (size < 2 * groups) size *= 2;
        table_.resize(size);
    }
    // The entry for `hash`: the first group sent with it, or a new entry
    // holding `tok` and `record` (then `inserted` is set).
    const Entry& find_or_add(uint64_t hash, size_t tok, size_t record, bool& inserted) {
        size_t mask = table_.size() - 1;
        // From the hash's high bits, which depend on all of its input.
        for (size_t i = (hash >> 32) & mask;; i = (i + 1) & mask) {
            Entry& e = table_[i];
            if (e.tok == npos) {
                e = Entry{hash, tok, record};
                inserted = true;
                return e;
            }
            if (e.hash == hash) {
                inserted = false;
                return e;
            }
        }
    }

private:
    static constexpr size_t npos = static_cast<size_t>(-1);
    Vec<Entry> table_;
};

// The output as records: a long enough run of whole trees that all carry the
// call site becomes one SF_TEXT record; a group equal to one sent before
// becomes an SF_REPEAT record; everything else with a span of the user's
// crosses token by token, so it keeps that span. Returns the first invalid
// token (see OutputCheck) without finishing, or null once `out` is set.
const Token* publish(Owned* owned, InputView in, SfOutput& out) {
    const Vec<Token>& toks = owned->stream.toks;
    Vec<SfToken>& records = owned->records;
    // Text runs and repeats leave about one record for every two tokens.
    records.reserve(toks.size() / 2);
    // The texts take about 20 bytes per token (a Text token stands for
    // many): room for them up front spares copying the block as it grows.
    owned->text.reserve(24 * toks.size());
    const Survey known = survey(toks);
    const Scratch<uint32_t>& user = known.user;
    SentGroups sent(known.groups);
    OutputCheck check;
    // Each SF_TEXT record's index and the offset of its text in owned->text;
    // its pointer is set once that text stops growing.
    Vec<std::pair<size_t, size_t>> text_records;
    bool repeats = false;
    RunBlocks blocks;  // for share_runs
    constexpr size_t none = RunBlocks::npos;
    struct Frame {
        size_t next, end, header;  // header: the group's record, or npos at the top
    };
    constexpr size_t npos = static_cast<size_t>(-1);
    Vec<Frame> stack{{0, toks.size(), npos}};
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next >= f.end) {
            if (f.header != npos) records[f.header].len = static_cast<uint32_t>(records.size() - f.header - 1);
            stack.pop_back();
            blocks.end_list();
            continue;
        }
        // The run of call-site trees from here; the joint punctuation marks
        // at its end stay out, as their spacing leans on the token after
        // them (text would end them alone: `<&` before a user's `'a`).
        // Tree ends are clamped to the frame's: a group whose length reaches
        // past its enclosing group (or the stream) is cut there, as a view
        // that cuts a group does.
        const size_t frame_end = f.end;
        auto tree_end = [&toks, frame_end](size_t j) { return syntax::min_of(toks[j].tree_end(j), frame_end); };
        size_t run_end = f.next, joint_tail = npos;
        for (size_t j = f.next; j < frame_end;) {
            size_t e = tree_end(j);
            if (user[e] != user[j]) break;
            if (!(toks[j].is_punct() && toks[j].joint()))
                joint_tail = npos;
            else if (joint_tail == npos)
                joint_tail = j;
            run_end = j = e;
        }
        if (joint_tail != npos) run_end = joint_tail;
        if (weighs_at_least(toks, f.next, run_end, kMinTextRun)) {
            // Pointers from data(): the run may end with the stream.
            const Token *run = toks.data() + f.next, *run_stop = toks.data() + run_end;
            if (const Token* invalid = check.first_invalid(run, run_stop)) return invalid;
            size_t offset = owned->text.size();
            syntax::append_text(owned->text, run, run_stop);
            text_records.emplace_back(records.size(), offset);
            blocks.note(records.size(), none);
            records.push_back(SfToken{SF_TEXT, 0, 0, 0, nullptr, owned->text.size() - offset});
            f.next = run_end;
            continue;
        }
        const Token& t = toks[f.next];
        if (t.is_group() && weighs_at_least(toks, f.next + 1, tree_end(f.next), kMinRepeatLen)) {
            bool first = false;
            const SentGroups::Entry& e = sent.find_or_add(known.hash[f.next], f.next, records.size(), first);
            if (!first && same_tree(toks, e.tok, f.next)) {
                records[e.record].flag |= kKeptGroup;
                blocks.note(records.size(), none);
                records.push_back(SfToken{SF_REPEAT, 0, 0, static_cast<uint32_t>(e.record), nullptr, 0});
                repeats = true;
                f.next = tree_end(f.next);
                continue;
            }
        }
        // (A Text token never gets here: it weighs enough to be a text run.
        // Were one to, its record would be an SF_TEXT of its own text.)
        const SfToken r = record_of(t, in);
        // An exact copy of an input token is rustc's own, which the host
        // hands back as it is: valid whatever our Unicode tables say.
        const bool copy = (t.is_ident() || t.is_literal()) && r.flag == 1;
        if (!copy)
            if (const Token* invalid = check.first_invalid(&t, &t + 1)) return invalid;
        blocks.note(records.size(), t.is_group() || t.is_text() ? none : f.next);
        records.push_back(r);
        if (t.is_group()) {
            size_t inner = f.next + 1, end = tree_end(f.next);
            f.next = end;
            stack.push_back({inner, end, records.size() - 1});  // `f` is not used past here
        } else {
            ++f.next;
        }
    }
    for (auto [record, offset] : text_records) records[record].text = owned->text.data() + offset;
    if (repeats) number_kept_groups(records);
    stepforge::share_runs(records, toks, blocks.blocks());
    out = SfOutput{records.data(), records.size(), owned};
    return nullptr;
}

}  // namespace

extern "C" void stepforge_free(SfOutput output) { delete static_cast<Owned*>(output.owner); }

SfOutput stepforge::derive_records(const SfToken* input, size_t count) {
    return publish_output(expand(input, count), input, count);
}

SfOutput stepforge::error_records(const char* what, const SfToken* input, size_t count) {
    return publish_output(internal_error(what), input, count);
}

SfOutput stepforge::last_resort() noexcept {
    static constexpr char kMessage[] = "\"internal error in Stepforge: out of memory\"";
    static constexpr SfToken kRecords[] = {
        {SF_IDENT, 0, 0, 0, "compile_error", 13},
        {SF_PUNCT, 0, 0, 0, "!", 1},
        {SF_GROUP, 1, 0, 1, nullptr, 0},
        {SF_LITERAL, 0, 0, 0, kMessage, sizeof kMessage - 1},
    };
    return SfOutput{kRecords, 4, nullptr};
}

SfOutput stepforge::publish_output(TokenStream stream, const SfToken* input, size_t count) {
    // Deleted here unless handed to the host (stepforge_free deletes it).
    struct Holder {
        Owned* owned = new Owned;
        ~Holder() { delete owned; }
    } holder;
    Owned* owned = holder.owned;
    owned->stream = std::move(stream);
    InputView in{input, input ? count : 0};
    SfOutput out{};
    if (const Token* invalid = publish(owned, in, out)) {
        syntax::Str problem = OutputCheck::problem(*invalid);  // before the stream goes
        owned->stream = internal_error(problem);
        owned->records.clear();
        owned->text.clear();
        if (publish(owned, in, out)) return last_resort();  // our own error holds valid tokens only
    }
    holder.owned = nullptr;
    return out;
}

// Publication of the derive's Output as the C ABI's records (ffi.h). A run
// of plain pieces (call-site code) long enough crosses as one SF_TEXT record
// that the host parses in one call; a shorter one crosses token by token.
// A token with a span of the user's crosses alone, with that span; a group
// holding one crosses as a group record, or, when it equals a group sent
// before, as an SF_REPEAT of it.
#include "base/optional.h"
#include "publish.h"

#include <cstring>

#include "base/order.h"
#include "entry.h"
#include "output_check.h"
#include "repeats.h"
#include "syntax/error.h"
#include "syntax/lexer.h"

namespace {

using syntax::Delimiter;
using syntax::Output;
using syntax::Span;
using syntax::Spacing;
using syntax::Token;
using syntax::TokenKind;
using syntax::TokenStream;
using syntax::Vec;
using Piece = Output::Piece;
using stepforge::OutputCheck;
using stepforge::SentGroups;

// What the host keeps alive for rustc: the output, whose text block the
// records point into, and the records.
struct Owned {
    Output output;
    Vec<SfToken> records;
    // Code handed over without its tokens that crossed token by token,
    // lexed again: the records point into these tokens' texts.
    Vec<TokenStream> relexed;
};

// Runs of plain pieces holding fewer tokens than this cross token by
// token: parsing a text costs the host a call of its own. Code handed
// over without its tokens is at least this long, so it seldom needs lexing.
constexpr uint32_t kMinTextRun = 8;
static_assert(kMinTextRun <= syntax::kMinBareCode, "bare code crosses as text");

// The end of the piece at `i`, clamped to `limit`: a group closed out of
// order (or not at all) cannot make a pass read past its parent.
[[gnu::always_inline]] inline size_t piece_end(const Vec<Piece>& pieces, size_t i, size_t limit) {
    return syntax::min_of(pieces[i].end(i), limit);
}

// The input the host sent, for telling which output tokens are copies of
// input tokens (the host then reuses its own token without looking at the
// text).
struct InputView {
    const SfToken* records;
    size_t count;
};

bool is_input_copy(const Piece& p, syntax::StrView text, InputView in) {
    if (p.span.is_call_site() || p.span.id > in.count || p.token == TokenKind::Punct) return false;
    const SfToken& r = in.records[p.span.id - 1];
    return r.kind == static_cast<uint8_t>(p.token) && r.text_len == text.size() &&
           (r.text_len == 0 || (r.text != nullptr && std::memcmp(r.text, text.data(), r.text_len) == 0));
}

SfToken group_record(Delimiter d, Span span) { return SfToken{SF_GROUP, static_cast<uint8_t>(d), span.id, 0, 0, nullptr, 0}; }

// The pieces as records, in one pass. Returns what is wrong with the
// output (the first invalid token), without finishing, or nothing once
// `out` is set.
class Publisher {
public:
    Publisher(Owned& owned, InputView in) : owned_(owned), out_(owned.output), pieces_(out_.pieces()), in_(in) {}

    syntax::Optional<syntax::Str> run(SfOutput& result) {
        const size_t n = pieces_.size();
        // Text runs leave about one record for every two pieces.
        records().reserve(n / 2 + 64);
        SentGroups sent(out_);
        sent_ = &sent;
        struct Frame {
            size_t next, end, header;  // header: the group's record, or npos at the top
        };
        Vec<Frame> stack{{0, n, npos}};
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.next >= f.end) {
                if (!flush()) return problem_;
                if (f.header != npos) records()[f.header].len = static_cast<uint32_t>(records().size() - f.header - 1);
                stack.pop_back();
                continue;
            }
            const size_t i = f.next;
            const Piece& p = pieces_[i];
            const size_t end = piece_end(pieces_, i, f.end);
            f.next = end;
            if (p.plain) {
                add_to_run(i, end);
                continue;
            }
            if (!flush()) return problem_;
            if (!p.is_group()) {
                if (!token_record(p)) return problem_;
                continue;
            }
            if (repeat_of(sent_->earlier(i, end, records().size()))) continue;
            records().push_back(group_record(p.delim(), p.span));
            stack.push_back({i + 1, end, records().size() - 1});  // `f` is not used past here
        }
        if (repeats_) stepforge::number_kept_groups(records());
        result = SfOutput{records().data(), records().size(), &owned_};
        return syntax::nullopt;
    }

private:
    static constexpr size_t npos = static_cast<size_t>(-1);

    Vec<SfToken>& records() { return owned_.records; }

    // An SF_REPEAT of the group published as record `group`, unless npos.
    bool repeat_of(size_t group) {
        if (group == SentGroups::npos) return false;
        records()[group].flag |= stepforge::kKeptGroup;
        records().push_back(SfToken{SF_REPEAT, 0, 0, 0, static_cast<uint32_t>(group), nullptr, 0});
        repeats_ = true;
        return true;
    }

    const char* text_at(uint32_t at) const { return out_.text().data() + at; }

    // The plain pieces at [i, end) (a piece and those inside it) join the run.
    void add_to_run(size_t i, size_t end) {
        const Piece& p = pieces_[i];
        if (run_begin_ == run_end_) run_begin_ = i;
        run_end_ = end;
        run_tokens_ += p.tokens;
        run_text_end_ = p.at + p.size;
        // The joint punctuation marks that end the run stay out of its
        // text: their spacing leans on the token after them, which text
        // would lose (`<&` before a user's `'a`).
        if (p.joint())
            ++run_joint_tail_;
        else if (p.kind == Output::PieceKind::Code)
            run_joint_tail_ = p.style == p.tokens ? run_joint_tail_ + p.style : p.style;
        else
            run_joint_tail_ = 0;
    }

    // Publishes the run of plain pieces, if any: as text when long enough.
    bool flush() {
        if (run_begin_ == run_end_) return true;
        const size_t begin = run_begin_, end = run_end_;
        const uint32_t tail = run_joint_tail_;
        const bool text = run_tokens_ - tail >= kMinTextRun;
        const uint32_t text_end = run_text_end_ - tail;
        run_begin_ = run_end_ = 0;
        run_tokens_ = run_joint_tail_ = 0;
        if (!text) return spell(begin, end);
        for (size_t k = begin; k < end; ++k)
            if (pieces_[k].is_token() && !check_.valid(pieces_[k].token, out_.text_of(pieces_[k]))) return invalid(pieces_[k]);
        const uint32_t at = pieces_[begin].at;
        records().push_back(SfToken{SF_TEXT, 0, 0, 0, 0, text_at(at), text_end - at});
        for (uint32_t k = 0; k < tail; ++k)
            records().push_back(SfToken{SF_PUNCT, static_cast<uint8_t>(Spacing::Joint), 0, 0, 0, text_at(text_end + k), 1});
        return true;
    }

    // Plain pieces [begin, end) token by token.
    bool spell(size_t begin, size_t end) {
        struct Open {
            size_t end, header;
        };
        Vec<Open> open;
        for (size_t k = begin;; ++k) {
            while (!open.empty() && (k >= open.back().end || k >= end)) {
                records()[open.back().header].len = static_cast<uint32_t>(records().size() - open.back().header - 1);
                open.pop_back();
            }
            if (k >= end) return true;
            const Piece& p = pieces_[k];
            if (p.is_group()) {
                const size_t group_end = piece_end(pieces_, k, end);
                if (repeat_of(sent_->earlier(k, group_end, records().size()))) {
                    k = group_end - 1;
                    continue;
                }
                records().push_back(group_record(p.delim(), p.span));
                open.push_back({group_end, records().size() - 1});
            } else if (p.is_token()) {
                if (!token_record(p)) return false;
            } else if (p.spelled) {
                spelled_records(p.spelled, p.spelled + p.tokens, true);
            } else if (!relexed_records(p)) {
                return false;
            }
        }
    }

    bool token_record(const Piece& p) {
        syntax::StrView text = out_.text_of(p);
        const bool copy = is_input_copy(p, text, in_);
        // An exact copy of an input token is rustc's own, which the host
        // hands back as it is: valid whatever our Unicode tables say.
        if (!copy && !check_.valid(p.token, text)) return invalid(p);
        uint8_t flag = p.token == TokenKind::Punct ? p.style : static_cast<uint8_t>(copy);
        records().push_back(SfToken{static_cast<uint8_t>(p.token), flag, p.span.id, 0, 0, text.data(), text.size()});
        return true;
    }

    // Tokens of the writer's or of the lexer's, valid by construction, at
    // the call site. A template's tokens live as long as the process, so
    // that their groups can be told apart by address and repeated.
    void spelled_records(const Token* begin, const Token* end, bool immortal) {
        struct Open {
            const Token* end;
            size_t header;
        };
        Vec<Open> open;
        for (const Token* t = begin;; ++t) {
            while (!open.empty() && (t >= open.back().end || t >= end)) {
                records()[open.back().header].len = static_cast<uint32_t>(records().size() - open.back().header - 1);
                open.pop_back();
            }
            if (t >= end) return;
            if (!t->is_group()) {
                uint8_t flag = t->is_punct() ? static_cast<uint8_t>(t->spacing) : 0;
                records().push_back(SfToken{static_cast<uint8_t>(t->kind), flag, 0, 0, 0, t->text.data(), t->text.size()});
            } else if (immortal && repeat_of(sent_->earlier(t, records().size()))) {
                t += t->len;
            } else {
                records().push_back(group_record(t->delim, Span::call_site()));
                open.push_back({t + 1 + t->len, records().size() - 1});
            }
        }
    }

    bool relexed_records(const Piece& p) {
        auto lexed = syntax::lex(out_.text_of(p));
        if (!lexed) {
            problem_ = syntax::Str("the expansion holds code that does not lex: `") + out_.text_of(p) + "`";
            return false;
        }
        TokenStream& kept = owned_.relexed.emplace_back(std::move(lexed).value());
        spelled_records(kept.toks.data(), kept.toks.data() + kept.toks.size(), false);
        return true;
    }

    bool invalid(const Piece& p) {
        problem_ = OutputCheck::problem(out_.text_of(p));
        return false;
    }

    Owned& owned_;
    const Output& out_;
    const Vec<Piece>& pieces_;
    InputView in_;
    OutputCheck check_;
    SentGroups* sent_ = nullptr;
    bool repeats_ = false;
    syntax::Optional<syntax::Str> problem_;
    // The run of plain pieces not yet published: pieces [begin, end), the
    // tokens they hold, where their text ends, and how many joint
    // punctuation marks end it.
    size_t run_begin_ = 0, run_end_ = 0;
    uint32_t run_tokens_ = 0, run_text_end_ = 0, run_joint_tail_ = 0;
};

}  // namespace

extern "C" void stepforge_free(SfOutput output) { delete static_cast<Owned*>(output.owner); }

Output stepforge::internal_error(syntax::StrView what) {
    syntax::Str message = "internal error in Stepforge: ";
    message += what;
    Output out;
    out.append(syntax::Error(std::move(message), Span::call_site()).to_compile_error());
    return out;
}

SfOutput stepforge::publish_output(Output output, const SfToken* input, size_t count) {
    // Deleted here unless handed to the host (stepforge_free deletes it).
    struct Holder {
        Owned* owned = new Owned;
        ~Holder() { delete owned; }
    } holder;
    Owned* owned = holder.owned;
    owned->output = std::move(output);
    InputView in{input, input ? count : 0};
    SfOutput out{};
    if (syntax::Optional<syntax::Str> problem = Publisher(*owned, in).run(out)) {
        owned->output = internal_error(*problem);
        owned->records.clear();
        owned->relexed.clear();
        if (Publisher(*owned, in).run(out)) return stepforge::last_resort();  // our own error holds valid tokens only
    }
    holder.owned = nullptr;
    return out;
}

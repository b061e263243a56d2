// Candidate scan over sibling links: for every token the previous token
// tree of the same group and the end of that group, so "what comes before
// this keyword" and "where does its statement end" are index look-ups.
#include "scan.h"

#include <algorithm>
#include "base/optional.h"

namespace corpus {

using syntax::Delimiter;
using syntax::Token;

namespace {

constexpr int32_t kNone = -1;

class Scanner {
public:
    explicit Scanner(const syntax::Vec<Token>& toks) : t_(toks), prev_(toks.size(), kNone), scope_end_(toks.size()) {
        link();
    }

    ScanResult run() {
        ScanResult out;
        auto n = static_cast<uint32_t>(t_.size());
        for (uint32_t i = 0; i < n;) {
            const Token& tok = t_[i];
            if (tok.is_ident("macro_rules")) {
                // `macro_rules! name { ... }`: its body is a template.
                uint32_t e = scope_end_[i];
                uint32_t bang = next(i, e), name = next(bang, e), body = next(name, e);
                if (body < e && is_punct(bang, '!') && t_[name].is_ident() && t_[body].is_group()) {
                    i = end_of(body);
                    continue;
                }
            }
            syntax::Optional<Candidate> c;
            if (tok.is_ident("struct") || tok.is_ident("enum") || tok.is_ident("union")) c = item(i);
            else if (tok.is_ident("const") || tok.is_ident("static")) c = const_static(i);
            else if (tok.is_ident("let")) c = let(i);
            if (c) {
                if (c->end == c->begin || is_template(c->begin, c->end)) out.left_out.push_back(c->keyword);
                else out.candidates.push_back(*c);
            }
            ++i;
        }
        return out;
    }

private:
    // Fills prev_ and scope_end_ with an explicit stack (no recursion on
    // nesting depth).
    void link() {
        struct Frame {
            uint32_t pos, end;
            int32_t last;
        };
        auto n = static_cast<uint32_t>(t_.size());
        std::vector<Frame> stack{{0, n, kNone}};
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.pos >= f.end) {
                stack.pop_back();
                continue;
            }
            uint32_t i = f.pos, end = f.end;
            prev_[i] = f.last;
            scope_end_[i] = end;
            f.last = static_cast<int32_t>(i);
            f.pos = std::min(end, end_of(i));
            if (t_[i].is_group()) stack.push_back({i + 1, f.pos, kNone});  // f is not used after this
        }
    }

    uint32_t end_of(uint32_t i) const {
        return static_cast<uint32_t>(std::min(t_[i].tree_end(i), t_.size()));
    }
    // The sibling after i within a scope ending at `end`; `end` once past it.
    uint32_t next(uint32_t i, uint32_t end) const { return i < end ? std::min(end_of(i), end) : end; }
    bool is_punct(uint32_t i, char c) const { return i < t_.size() && t_[i].is_punct(c); }
    bool is_punct(int32_t i, char c) const { return i != kNone && t_[i].is_punct(c); }

    // Moves `b` back over `pub`, `pub(...)` (when allowed) and then over
    // outer attributes `#[...]`.
    uint32_t extend_back(uint32_t b, bool vis) const {
        if (vis) {
            int32_t p = prev_[b];
            if (p != kNone && t_[p].is_group(Delimiter::Parenthesis) && prev_[p] != kNone && t_[prev_[p]].is_ident("pub"))
                b = static_cast<uint32_t>(prev_[p]);
            else if (p != kNone && t_[p].is_ident("pub"))
                b = static_cast<uint32_t>(p);
        }
        for (;;) {
            int32_t p = prev_[b];
            if (p == kNone || !t_[p].is_group(Delimiter::Bracket) || !is_punct(prev_[p], '#')) break;
            b = static_cast<uint32_t>(prev_[p]);
        }
        return b;
    }

    // True when an item or statement may start at `b`: first in its group,
    // or after `;`, a `{...}` tree or an inner attribute `#![...]`.
    bool at_boundary(uint32_t b) const {
        int32_t p = prev_[b];
        if (p == kNone) return true;
        const Token& t = t_[p];
        if (t.is_punct(';') || t.is_group(Delimiter::Brace)) return true;
        return t.is_group(Delimiter::Bracket) && is_punct(prev_[p], '!') && is_punct(prev_[prev_[p]], '#');
    }

    // `struct`/`enum`/`union` Name ... up to its body `{...}` or `;`.
    syntax::Optional<Candidate> item(uint32_t k) const {
        uint32_t end = scope_end_[k];
        uint32_t name = next(k, end);
        if (name >= end || !t_[name].is_ident()) return syntax::nullopt;
        uint32_t b = extend_back(k, true);
        if (!at_boundary(b)) return syntax::nullopt;
        // `struct Name: Base {...}` is a macro's own language: an empty
        // candidate records it as left out.
        uint32_t after = next(name, end);
        if (after < end && t_[after].is_punct(':') && !t_[after].joint()) return Candidate{CandidateKind::Item, b, b, k};
        int angle = 0;
        for (uint32_t i = next(name, end); i < end; i = next(i, end)) {
            const Token& t = t_[i];
            if (t.is_punct('<')) ++angle;
            else if (t.is_punct('>') && !arrow_head(i) && angle > 0) --angle;
            else if (angle == 0 && t.is_punct(';')) return Candidate{CandidateKind::Item, b, i + 1, k};
            else if (angle == 0 && t.is_group(Delimiter::Brace)) return Candidate{CandidateKind::Item, b, end_of(i), k};
        }
        return syntax::nullopt;
    }

    // The `>` of `->`.
    bool arrow_head(uint32_t i) const {
        int32_t p = prev_[i];
        return p != kNone && t_[p].is_punct('-') && t_[p].joint() && static_cast<uint32_t>(p) + 1 == i;
    }

    // `const NAME: T = expr;` and `static [mut] NAME: T = expr;`.
    syntax::Optional<Candidate> const_static(uint32_t k) const {
        uint32_t end = scope_end_[k];
        uint32_t name = next(k, end);
        if (name < end && t_[k].is_ident("static") && t_[name].is_ident("mut")) name = next(name, end);
        uint32_t colon = next(name, end);
        if (colon >= end || !t_[name].is_ident() || !t_[colon].is_punct(':') || t_[colon].joint()) return syntax::nullopt;
        if (!at_boundary(extend_back(k, true))) return syntax::nullopt;
        return initializer(k, next(colon, end), false);
    }

    // `let pat [: T] = expr [else {...}];` at statement position.
    syntax::Optional<Candidate> let(uint32_t k) const {
        if (!at_boundary(extend_back(k, false))) return syntax::nullopt;
        return initializer(k, next(k, scope_end_[k]), true);
    }

    // From `from` (inside the type or pattern) to the initializer `=`, then
    // the expression up to the statement's top-level `;`.
    syntax::Optional<Candidate> initializer(uint32_t k, uint32_t from, bool let_else) const {
        uint32_t end = scope_end_[k];
        int angle = 0;
        uint32_t eq = end;
        for (uint32_t i = from; i < end; i = next(i, end)) {
            const Token& t = t_[i];
            if (t.is_punct(';')) return syntax::nullopt;  // declared without a value
            if (t.is_punct('<')) {
                ++angle;
            } else if (t.is_punct('>') && !arrow_head(i)) {
                if (angle == 0) return syntax::nullopt;  // a const generic parameter's end
                --angle;
            } else if (t.is_punct('=') && angle == 0 && !is_range_eq(i)) {
                eq = i;
                break;
            }
        }
        if (eq >= end) return syntax::nullopt;
        std::vector<uint32_t> trees;  // the expression's top-level trees
        uint32_t semi = end;
        for (uint32_t i = next(eq, end); i < end; i = next(i, end)) {
            if (t_[i].is_punct(';')) {
                semi = i;
                break;
            }
            trees.push_back(i);
        }
        if (semi >= end || trees.empty()) return syntax::nullopt;
        uint32_t stop = semi;
        // let-else: a top-level `else {...}` right before `;` whose left side
        // does not end in `}` (that `else` would belong to an `if`, and
        // rustc rejects a `}` before a let-else's `else`).
        size_t m = trees.size();
        if (let_else && m >= 3 && t_[trees[m - 2]].is_ident("else") && t_[trees[m - 1]].is_group(Delimiter::Brace) &&
            !t_[trees[m - 3]].is_group(Delimiter::Brace))
            stop = trees[m - 2];
        return Candidate{CandidateKind::Expr, trees.front(), stop, k};
    }

    // The `=` of `..=` in a range pattern.
    bool is_range_eq(uint32_t i) const {
        int32_t p = prev_[i];
        return p != kNone && t_[p].is_punct('.') && t_[p].joint() && static_cast<uint32_t>(p) + 1 == i;
    }

    // `$x` fragments or quote-style `#x` / `#(...)` interpolations.
    bool is_template(uint32_t b, uint32_t e) const {
        for (uint32_t i = b; i < e; ++i) {
            if (t_[i].is_punct('$')) return true;
            if (t_[i].is_punct('#') && i + 1 < e &&
                (t_[i + 1].is_ident() || t_[i + 1].is_group(Delimiter::Parenthesis)))
                return true;
        }
        return false;
    }

    const syntax::Vec<Token>& t_;
    std::vector<int32_t> prev_;
    std::vector<uint32_t> scope_end_;
};

}  // namespace

ScanResult scan(const syntax::Vec<Token>& toks) { return Scanner(toks).run(); }

}  // namespace corpus

#include "format.h"

#include <string_view>
#include <vector>

namespace stepforge::cli {

using syntax::Delimiter;
using syntax::Token;

namespace {

// What was printed last, as far as spacing is concerned.
struct Prev {
    enum Kind { Start, Ident, Literal, Punct, Open, Close } kind = Start;
    Delimiter delim = Delimiter::None;  // Open, Close
    char c = 0;                         // Punct
    bool joint = false;                 // Punct
    bool unary = false;                 // Punct: a prefix `&`, `*`, `-` or `!`
    bool path_sep = false;              // Punct: the second `:` of `::`
    bool arrow = false;                 // Punct: the `>` of `->`
    bool keyword = false;               // Ident: one that an expression follows
    bool digit = false;                 // Literal: a number (a `.` after it would join)
};

// Keywords after which `(`, `[` and prefix operators start an expression
// rather than a call, an index or a binary operation.
bool expr_keyword(std::string_view s) {
    for (std::string_view k : {"if", "in", "match", "while", "return", "let", "mut", "as", "for", "where", "impl",
                               "dyn", "else", "move", "ref", "break", "yield", "const", "static", "type"})
        if (s == k) return true;
    return false;
}

bool space_before_punct(const Prev& p, char c, const Token* after) {
    if (p.kind == Prev::Start || p.kind == Prev::Open) return false;
    if (c == ',' || c == ';') return false;  // no multi-char token holds them
    if (p.kind == Prev::Punct) {
        if (p.joint) return false;
        if (p.path_sep) return c != '<' && c != '*' && c != '{';
        // Two separate puncts stay apart (`- -`, `< -`, `: ::`), except
        // pairs that form no token.
        if (c == '\'' && (p.c == '&' || p.c == '<')) return false;
        if (c == ':' && p.c == '>' && after && after->is_punct(':')) return false;
        return true;
    }
    switch (c) {
    case '.': return p.kind == Prev::Literal && p.digit;
    case '?':
    case ':': return false;
    case '!': return p.kind != Prev::Ident || p.keyword;
    case '<': return p.kind != Prev::Ident;
    case '>': return false;
    default: return true;
    }
}

bool space_before_tree(const Prev& p, const Token& t) {
    if (p.kind == Prev::Start || p.kind == Prev::Open) return false;
    bool call = t.is_group(Delimiter::Parenthesis) || t.is_group(Delimiter::Bracket);
    switch (p.kind) {
    case Prev::Punct:
        if (p.joint || p.path_sep || p.unary) return false;
        if (p.c == '#' && t.is_group(Delimiter::Bracket)) return false;
        if (p.c == '!' && t.is_group()) return false;  // a macro call
        if (p.c == '.' || p.c == '<' || p.c == '\'') return false;
        if (p.c == '>' && !p.arrow && t.is_group(Delimiter::Parenthesis)) return false;  // `::<T>()`
        return true;
    case Prev::Ident: return !call || p.keyword;
    case Prev::Close: return !(call && p.delim != Delimiter::Brace);
    default: return true;
    }
}

class Printer {
public:
    std::string out;

    void run(const std::vector<Token>& t) {
        for (size_t i = 0; i < t.size(); ++i) {
            while (!frames_.empty() && frames_.back().end <= i) close();
            const Token* after = i + 1 < t.size() ? &t[i + 1] : nullptr;
            token(t[i], after, i);
        }
        while (!frames_.empty()) close();
        newline();
    }

private:
    struct Frame {
        size_t end;
        Delimiter delim;
        bool lines;           // items and statements go on their own lines
        bool newline_after;   // an attribute that began its line
        bool empty;
    };
    std::vector<Frame> frames_;
    Prev prev_;
    int indent_ = 0;
    bool line_start_ = true;
    bool after_brace_ = false;  // a `}` ended; the next tree may go on a new line
    bool attr_at_line_start_ = false;  // a `#` began a line: its `[..]` ends it

    bool lines() const { return frames_.empty() || frames_.back().lines; }

    void newline() {
        if (!line_start_) out += '\n';
        line_start_ = true;
    }
    void write(std::string_view text, bool space) {
        if (line_start_) out.append(static_cast<size_t>(indent_) * 4, ' ');
        else if (space) out += ' ';
        line_start_ = false;
        out += text;
    }

    void token(const Token& t, const Token* after, size_t index) {
        if (!frames_.empty()) frames_.back().empty = false;
        if (after_brace_) {
            after_brace_ = false;
            bool stays = t.is_punct(',') || t.is_punct(';') || t.is_punct('.') || t.is_punct('?') ||
                         t.is_ident("else") || t.is_ident("as");
            if (!stays && lines()) newline();
        }
        switch (t.kind) {
        case syntax::TokenKind::Group: return open(t, index);
        case syntax::TokenKind::Ident:
            write(t.text, space_before_tree(prev_, t));
            prev_ = Prev{};
            prev_.kind = Prev::Ident;
            prev_.keyword = expr_keyword(t.text);
            return;
        case syntax::TokenKind::Literal:
            write(t.text, space_before_tree(prev_, t));
            prev_ = Prev{};
            prev_.kind = Prev::Literal;
            prev_.digit = !t.text.empty() && t.text[0] >= '0' && t.text[0] <= '9';
            return;
        case syntax::TokenKind::Punct: return punct(t, after);
        }
    }

    void punct(const Token& t, const Token* after) {
        char c = t.text.empty() ? ' ' : t.text[0];
        bool at_line_start = line_start_;
        write(t.text, space_before_punct(prev_, c, after));
        Prev p;
        p.kind = Prev::Punct;
        p.c = c;
        p.joint = t.joint();
        p.path_sep = c == ':' && !t.joint() && prev_.kind == Prev::Punct && prev_.c == ':' && prev_.joint;
        p.arrow = c == '>' && prev_.kind == Prev::Punct && prev_.c == '-' && prev_.joint;
        bool prefix_position = prev_.kind == Prev::Start || prev_.kind == Prev::Open ||
                               prev_.kind == Prev::Punct || (prev_.kind == Prev::Ident && prev_.keyword);
        p.unary = !t.joint() && prefix_position && (c == '&' || c == '*' || c == '-' || c == '!');
        prev_ = p;
        if (c == '#' && at_line_start && after && (after->is_group(Delimiter::Bracket) || after->is_punct('!')))
            attr_at_line_start_ = true;
        if (lines() && (c == ';' || c == ',')) newline();
    }

    void open(const Token& t, size_t index) {
        static const char* const open_text[] = {"(", "{", "[", ""};
        bool attr = attr_at_line_start_ && t.is_group(Delimiter::Bracket);
        attr_at_line_start_ = false;
        if (t.delim != Delimiter::None) write(open_text[static_cast<int>(t.delim)], space_before_tree(prev_, t));
        bool inherit = t.delim == Delimiter::None ? lines() : t.delim == Delimiter::Brace;
        frames_.push_back({t.tree_end(index), t.delim, inherit, attr, true});
        if (t.delim == Delimiter::None) return;
        prev_ = Prev{};
        prev_.kind = Prev::Open;
        prev_.delim = t.delim;
        if (t.delim == Delimiter::Brace && t.len > 0) {
            ++indent_;
            newline();
        }
    }

    void close() {
        Frame f = frames_.back();
        frames_.pop_back();
        after_brace_ = false;
        if (f.delim == Delimiter::None) return;
        if (f.delim == Delimiter::Brace) {
            if (!f.empty) {
                --indent_;
                newline();
            }
            write("}", false);
            after_brace_ = true;
        } else {
            write(f.delim == Delimiter::Parenthesis ? ")" : "]", false);
        }
        prev_ = Prev{};
        prev_.kind = Prev::Close;
        prev_.delim = f.delim;
        if (f.newline_after) newline();
    }
};

}  // namespace

std::string format_tokens(const syntax::TokenStream& ts) {
    Printer p;
    p.run(ts.toks);
    return p.out;
}

}  // namespace stepforge::cli

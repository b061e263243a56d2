#include "format.h"
#include "base/std_view.h"

#include <string_view>
#include <vector>

#include "syntax/lexer.h"

namespace stepforge::cli {

using syntax::Delimiter;
using syntax::Token;

namespace {

// What was printed last, as far as spacing is concerned.
struct Prev {
    enum Kind { Start, Ident, Literal, Punct, Open, Close } kind = Start;
    Delimiter delim = Delimiter::None;  // Open, Close
    // Punct
    char c = 0;
    bool joint = false;
    std::string op;              // the operator this punct ends so far: `:`, `::`, `->`, ...
    bool glued_next = false;     // the next punct continues the operator
    bool unary = false;          // a prefix `&`, `*`, `-`, `!`
    bool path_sep = false;       // the second `:` of `::`
    bool range = false;          // the end of `..` or `..=`
    bool generic_open = false;   // a `<` opening generic arguments
    bool generic_close = false;  // a `>` closing them
    bool closure_open = false;   // the `|` opening closure parameters
    bool closure_close = false;
    // Ident
    bool keyword = false;     // one an expression follows (`if`, `return`, ...)
    bool generic_ok = false;  // a `<` right after it opens generics
    bool declares = false;    // fn, struct, ...: the name after it takes generics
    bool lifetime = false;    // the name of a lifetime
    // Literal
    bool digit = false;  // a number: a `.` right after it would join it
};

bool one_of(std::string_view s, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
        if (s == w) return true;
    return false;
}

// Whether `op` is a Rust operator of several characters or the start of one.
bool operator_prefix(std::string_view op) {
    for (std::string_view o : {"::", "->", "=>", "==", "!=", "<=", ">=", "&&", "||", "+=", "-=", "*=", "/=", "%=",
                               "^=", "&=", "|=", "<<=", ">>=", "...", "..=", "<-"})
        if (o.substr(0, op.size()) == op) return true;
    return false;
}

bool expr_keyword(std::string_view s) {
    return one_of(s, {"if", "in", "match", "while", "return", "let", "mut", "as", "for", "where", "impl", "dyn",
                      "else", "move", "ref", "break", "yield", "const", "static", "type"});
}

// Where an operator is a prefix one and `|` opens closure parameters.
bool prefix_position(const Prev& p) {
    switch (p.kind) {
    case Prev::Start:
    case Prev::Open: return true;
    case Prev::Punct: return !p.generic_close;
    case Prev::Ident: return p.keyword;
    default: return false;
    }
}

bool space_before_punct(const Prev& p, const Prev& t) {
    if (p.kind == Prev::Start || p.kind == Prev::Open) return false;
    if (t.c == ',' || t.c == ';') return false;  // no operator holds them
    if (p.kind == Prev::Punct && p.joint) return false;
    // `Vec<Vec<T>>` and `<T,>`: rustc splits `>>` where generics close.
    if (t.generic_close) return p.kind == Prev::Punct && !p.generic_close && p.c != ',';
    bool path_start = t.c == ':' && t.glued_next;
    if (p.kind == Prev::Punct) {
        if (p.path_sep) return !t.generic_open && t.c != '*';
        // Two separate puncts stay apart (`- -`, `< -`, `: ::`) except
        // pairs that form no operator.
        if (t.c == '\'' && (p.c == '&' || p.generic_open)) return false;
        if (path_start && p.generic_close) return false;
        if (t.c == '!' && p.c == '#') return false;
        return true;
    }
    if (t.glued_next && !path_start) return t.c != '.';  // `<=`, `&&`, `->`; but `a..b`
    switch (t.c) {
    case '.': return p.kind == Prev::Literal && p.digit && !t.glued_next;
    case '?':
    case ':': return false;
    case '!': return p.kind != Prev::Ident || p.keyword;
    case '<': return !t.generic_open;
    case '|': return !t.closure_close;
    default: return true;
    }
}

bool space_before_tree(const Prev& p, const Token& t) {
    bool call = t.is_group(Delimiter::Parenthesis) || t.is_group(Delimiter::Bracket);
    switch (p.kind) {
    case Prev::Start:
    case Prev::Open: return false;
    case Prev::Punct:
        if (p.joint || p.path_sep || p.unary || p.range || p.generic_open || p.closure_open) return false;
        if (p.c == '$') return false;
        if (p.c == '#') return !t.is_group(Delimiter::Bracket);
        if (p.c == '!' && t.is_group()) return false;  // a macro call
        if (p.c == '.') return false;
        if (p.generic_close && t.is_group(Delimiter::Parenthesis)) return false;  // `::<T>()`
        return true;
    case Prev::Ident: return !call || p.keyword || p.lifetime;
    case Prev::Close: return !(call && p.delim != Delimiter::Brace);
    default: return true;
    }
}

class Printer {
public:
    std::string out;

    void run(const syntax::Vec<Token>& t) {
        frames_.push_back({t.size(), Delimiter::Brace, true, false, false, 0, false, false});
        for (size_t i = 0; i < t.size(); ++i) {
            while (frames_.size() > 1 && frames_.back().end <= i) close();
            token(t[i], i + 1 < t.size() ? &t[i + 1] : nullptr, i);
        }
        while (frames_.size() > 1) close();
        newline();
    }

private:
    struct Frame {
        size_t end;
        Delimiter delim;
        bool lines;          // items, statements, fields each on their own line
        bool newline_after;  // an attribute that began its line
        bool indented;       // a non-empty brace group on its own lines
        int angle;           // generic argument lists open
        bool closure;        // between closure parameter pipes
        bool where;          // in a where clause: its commas do not end lines
    };
    std::vector<Frame> frames_;
    Prev prev_;
    int indent_ = 0;
    bool line_start_ = true;
    bool after_brace_ = false;       // a block ended: the next tree may go on a new line
    bool attr_at_line_start_ = false;  // a `#` began a line: its `[..]` ends it

    Frame& frame() { return frames_.back(); }
    bool lines() { return frame().lines && frame().angle == 0 && !frame().closure && !frame().where; }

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
        if (after_brace_) {
            after_brace_ = false;
            bool stays = t.is_punct(',') || t.is_punct(';') || t.is_punct('.') || t.is_punct('?') ||
                         t.is_ident("else") || t.is_ident("as");
            if (!stays && lines()) newline();
        }
        switch (t.kind) {
        case syntax::TokenKind::Group: return open(t, index);
        case syntax::TokenKind::Ident: {
            write(syntax::std_view(t.text), space_before_tree(prev_, t));
            Prev p;
            p.kind = Prev::Ident;
            p.keyword = expr_keyword(syntax::std_view(t.text));
            p.declares = one_of(syntax::std_view(t.text), {"fn", "struct", "enum", "union", "trait", "type"});
            bool upper = !t.text.empty() && t.text[0] >= 'A' && t.text[0] <= 'Z';
            p.generic_ok = upper || one_of(syntax::std_view(t.text), {"impl", "for"}) || (prev_.kind == Prev::Ident && prev_.declares);
            p.lifetime = prev_.kind == Prev::Punct && prev_.c == '\'' && prev_.joint;
            if (t.text == "where") frame().where = true;
            prev_ = p;
            return;
        }
        case syntax::TokenKind::Literal:
            write(syntax::std_view(t.text), space_before_tree(prev_, t));
            prev_ = Prev{};
            prev_.kind = Prev::Literal;
            prev_.digit = !t.text.empty() && t.text[0] >= '0' && t.text[0] <= '9';
            return;
        case syntax::TokenKind::Punct: return punct(t, after);
        }
    }

    void punct(const Token& t, const Token* after) {
        Prev p;
        p.kind = Prev::Punct;
        p.c = t.text.empty() ? ' ' : t.text[0];
        // Jointness only binds a punct to a following punct (or a quote to
        // its lifetime name); before anything else it is ignored.
        p.joint = t.joint() && after && (after->is_punct() || p.c == '\'');
        bool chain = prev_.kind == Prev::Punct && prev_.glued_next;
        p.op = chain ? prev_.op + p.c : std::string(1, p.c);
        p.glued_next = p.joint && after && after->is_punct() && operator_prefix(p.op + std::string(syntax::std_view(after->text)));
        p.path_sep = p.op == "::";
        p.range = !p.glued_next && (p.op == ".." || p.op == "..." || p.op == "..=");
        bool prefix = prefix_position(prev_);
        p.unary = (p.c == '&' || p.c == '*' || p.c == '-' || p.c == '!') && (chain ? prev_.unary : prefix);
        bool single = !chain && !p.glued_next;
        if (p.c == '<' && single)
            p.generic_open = prev_.path_sep || (prev_.kind == Prev::Ident && prev_.generic_ok) ||
                             (prefix && prev_.kind != Prev::Ident);
        p.generic_close = p.c == '>' && frame().angle > 0 && p.op != "->" && p.op != "=>";
        if (p.c == '|' && single) {
            p.closure_close = frame().closure;
            p.closure_open = !p.closure_close && prefix;
        }

        bool at_line_start = line_start_;
        write(syntax::std_view(t.text), space_before_punct(prev_, p));
        prev_ = p;
        if (p.generic_open) ++frame().angle;
        if (p.generic_close) --frame().angle;
        if (p.closure_open) frame().closure = true;
        if (p.closure_close) frame().closure = false;
        if (p.c == '#' && at_line_start && after && (after->is_group(Delimiter::Bracket) || after->is_punct('!')))
            attr_at_line_start_ = true;
        if (p.c == ';') {
            frame().angle = 0;  // a `<` taken for generics was a comparison
            frame().where = false;
        }
        // A joint `,` or `;` (`$(..),*` in macro rules) stays with what follows.
        if (lines() && !p.joint && (p.c == ';' || p.c == ',')) newline();
    }

    void open(const Token& t, size_t index) {
        static const char* const open_text[] = {"(", "{", "[", ""};
        bool attr = attr_at_line_start_ && t.is_group(Delimiter::Bracket);
        attr_at_line_start_ = false;
        bool brace = t.is_group(Delimiter::Brace);
        if (brace && frame().angle == 0) frame().where = false;  // the body after the clause
        // `use a::{b, c}` and `{ N }` among generic arguments stay on the line.
        bool inline_braces = brace && (prev_.path_sep || frame().angle > 0);
        if (t.delim != Delimiter::None) write(open_text[static_cast<int>(t.delim)], space_before_tree(prev_, t));
        bool lines_inside = t.delim == Delimiter::None ? lines() : brace && !inline_braces;
        bool indented = brace && lines_inside && t.len > 0;
        frames_.push_back({t.tree_end(index), t.delim, lines_inside, attr, indented, 0, false, false});
        if (t.delim == Delimiter::None) return;
        prev_ = Prev{};
        prev_.kind = Prev::Open;
        prev_.delim = t.delim;
        if (indented) {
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
            if (f.indented) {
                --indent_;
                newline();
            }
            write("}", false);
            after_brace_ = f.lines;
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

/*
 * Turns a parsed corpus struct into Rust source that can be compiled on its own. The struct is
 * first written back as text with its doc comments as the only attributes; that text is then lexed
 * and parsed afresh, so the derive, the printed struct and the harness all work from the same
 * cleaned tokens. A module is complete only when its error is empty: a failed lex or parse, or a
 * compile error from the derive, returns early with no text.
 */
#include "sample.h"

#include "cli/diagnostic.h"
#include "cli/format.h"
#include "abi/records.h"
#include "derive/expand.h"
#include "syntax/grammar.h"
#include "syntax/lexer.h"

namespace corpus_expand {

using syntax::Token;

namespace {

// `#[doc = "..."]`, the form a doc comment takes; `#[doc = include_str!(..)]`
// and `#[doc(hidden)]` are not comments.
bool is_doc_comment(const syntax::Attribute& a) {
    if (a.bang || a.path.segments.size() != 1 || a.path.segments[0].ident.text != "doc") return false;
    syntax::TokenStream args = a.args.stream();
    return args.size() == 2 && args.toks[0].is_punct('=') && args.toks[1].is_literal();
}

std::string docs(const syntax::Vec<syntax::Attribute>& attrs) {
    std::string s;
    for (auto& a : attrs)
        if (is_doc_comment(a)) s += syntax::to_text(a.tokens.stream()) + "\n";
    return s;
}

std::string text(const syntax::Tokens& t) { return syntax::to_text(t.stream()); }

// The tokens between the struct's name and its body: generics and where
// clause as written.
std::string header(const syntax::DeriveInput& item) {
    // Both offsets index the item's shared token buffer. A visibility follows the attributes, so
    // its end wins when there is one. For `pub struct S<T> {`, p is 1 and the text starts at token
    // 3, the `<`.
    const syntax::Vec<Token>& t = *item.tokens.buf;
    uint32_t p = item.tokens.begin;
    if (!item.vis.tokens.empty()) p = item.vis.tokens.end;
    else if (!item.attrs.empty()) p = item.attrs.back().tokens.end;
    // p: the `struct` keyword, p + 1 the name.
    return syntax::to_text(t.data() + p + 2, t.data() + item.fields.tokens.begin);
}

// Without `args` this writes the declaring form, with it the using form: `<'a, T: Clone, const N:
// usize>` against `<'a, T, N>`. Only names and bounds are written, since Rust accepts no parameter
// defaults in an impl header.
std::string params_text(const syntax::Generics& g, bool args) {
    std::string s;
    for (auto& item : g.params.items) {
        const syntax::GenericParam& p = item.value;
        if (!s.empty()) s += ", ";
        switch (p.kind) {
        case syntax::GenericParamKind::Lifetime:
            s += "'" + p.ident.text;
            if (!args && p.colon) s += ": " + syntax::to_text(p.bounds);
            break;
        case syntax::GenericParamKind::Type:
            s += p.ident.text;
            if (!args && p.colon) s += ": " + syntax::to_text(p.bounds);
            break;
        case syntax::GenericParamKind::Const:
            s += args ? p.ident.text : "const " + p.ident.text + ": " + syntax::to_text(p.bounds);
            break;
        }
    }
    return s.empty() ? "" : "<" + s + ">";
}

std::string where_text(const syntax::Generics& g) {
    // A clause without predicates counts as none, so the harness gets no bare `where`.
    if (!g.where_clause || g.where_clause->predicates.empty()) return "";
    std::string s = " where ";
    bool first = true;
    for (auto& item : g.where_clause->predicates.items) {
        s += (first ? "" : ", ") + syntax::to_text(item.value.tokens);
        first = false;
    }
    return s;
}

// Every setter once, then build(): the whole type-state chain must check.
std::string harness(const syntax::DeriveInput& item) {
    std::string chain = "Self::builder()";
    for (auto& f : item.fields.fields) chain += "." + f.ident->text + "(todo!())";
    return "impl" + params_text(item.generics, false) + " " + item.ident.text + params_text(item.generics, true) +
           where_text(item.generics) +
           " {\n    #[allow(dead_code, unreachable_code)]\n    fn __stepforge_use() -> Self {\n        " + chain +
           ".build()\n    }\n}\n";
}

}  // namespace

std::string clean_struct(const syntax::DeriveInput& item) {
    std::string s = docs(item.attrs) + text(item.vis.tokens) + (item.vis.tokens.empty() ? "" : " ") + "struct " +
                    item.ident.text + " " + header(item) + " {\n";
    for (auto& f : item.fields.fields) {
        s += docs(f.attrs) + "    " + text(f.vis.tokens) + (f.vis.tokens.empty() ? "" : " ");
        s += (f.ident ? f.ident->text : "_") + ": " + text(f.ty.tokens) + ",\n";
    }
    return s + "}\n";
}

Module make_module(const std::string& cleaned, const std::vector<std::string>& uses, const std::string& name,
                   const std::string& origin) {
    Module m;
    auto lexed = syntax::lex(cleaned);
    if (!lexed) {
        m.error = "the cleaned struct does not lex: " + lexed.error().message();
        return m;
    }
    auto item = syntax::parse_derive_input(*lexed);
    if (!item) {
        m.error = "the cleaned struct does not parse: " + item.error().message();
        return m;
    }
    syntax::TokenStream out = stepforge::published_tokens(stepforge::derive_stepforge(*lexed)).value_or(syntax::TokenStream{});
    // All messages are joined with `; `, and a single one is enough to give up the module.
    for (auto& e : stepforge::cli::take_compile_errors(out)) m.error += (m.error.empty() ? "" : "; ") + e.message;
    if (!m.error.empty()) return m;
    // The origin stands in a line comment, so it must not contain a newline. The imports go inside
    // the braces because a Rust module does not see those of its parent.
    m.text = "// " + origin + "\nmod " + name + " {\n";
    for (auto& u : uses) m.text += "use " + u + ";\n";
    m.text += stepforge::cli::format_tokens(*lexed) + "\n" + stepforge::cli::format_tokens(out) + "\n" + harness(*item) +
              "}\n";
    return m;
}

}  // namespace corpus_expand

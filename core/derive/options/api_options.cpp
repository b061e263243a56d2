// `builder_method(...)`, `builder_type(...)` and `build_method(...)`.
#include "derive/options/api_options.h"

#include "derive/options/option_item.h"
#include "derive/util.h"
#include "syntax/grammar.h"
#include "syntax/lexer.h"
#include "syntax/parser.h"

namespace stepforge {

using namespace syntax;

namespace {

const char* const kVisibilityExpected = "expected a visibility in a string, such as \"pub(crate)\"";

// The token tree at `i` of `buf`, with the invisible groups around it
// taken off (what a macro's fragment wraps a value in).
uint32_t without_invisible(const Vec<Token>& buf, uint32_t i, uint32_t end) {
    while (i < end && buf[i].is_group(Delimiter::None) && buf[i].len > 0 &&
           buf[i + 1].tree_end(i + 1) == buf[i].tree_end(i))
        ++i;
    return i;
}

// One identifier token that a name may be.
syntax::Optional<Ident> name_token(const Token& t) {
    if (!t.is_ident()) return syntax::nullopt;
    syntax::StrView text = t.text;
    bool raw = text.rfind("r#", 0) == 0;
    if (!raw && is_keyword(text)) return syntax::nullopt;
    return Ident{t.text.str(), t.span};
}

// Where a list item that starts at `i` ends: at the next top-level comma;
// `eq` is set to the index of the `=` of an assignment (never 0: a word
// comes before it), and stays 0 for any other item. The type of
// `into = T` is parsed, so that the commas inside its `<...>` are its own.
Result<uint32_t> item_end(const Tokens& list, uint32_t i, uint32_t& eq) {
    const Vec<Token>& buf = *list.buf;
    Parser p(list.buf, i, list.end, list.last_span());
    if (p.is_any_ident() && p.is_punct("=", 1) && !p.is_punct("==", 1) && !p.is_punct("=>", 1)) {
        bool into = p.is_ident("into");
        p.bump();
        eq = p.pos();
        p.bump_punct("=");
        if (into) {
            TRY(parse_type_at(p));
            return p.pos();
        }
    }
    uint32_t j = p.pos();
    while (j < list.end && !buf[j].is_punct(',')) j = static_cast<uint32_t>(buf[j].tree_end(j));
    return j;
}

Tokens view(const Tokens& of, uint32_t begin, uint32_t end) {
    Tokens t = of;
    t.begin = begin;
    t.end = end;
    return t;
}

Result<Visibility> visibility_value(const Tokens& value) {
    const Vec<Token>& buf = *value.buf;
    uint32_t i = without_invisible(buf, value.begin, value.end);
    syntax::Optional<Str> text;
    if (i < value.end && buf[i].is_literal() && buf[i].tree_end(i) == value.end)
        text = string_literal_value(buf[i].text);
    if (!text) return spanned_error(value, kVisibilityExpected);
    auto lexed = lex(*text);
    if (!lexed) return spanned_error(value, kVisibilityExpected);
    // The visibility is the string's, in messages too.
    for (Token& t : lexed->toks) t.span = buf[i].span;
    Tokens owned = Tokens::own(std::move(lexed).value());
    auto vis = parse_all(Parser::over(owned, buf[i].span), parse_visibility);
    if (!vis) return spanned_error(value, kVisibilityExpected);
    return std::move(vis).value();
}

Result<Ident> ident_value(const Tokens& value) {
    const Vec<Token>& buf = *value.buf;
    uint32_t i = without_invisible(buf, value.begin, value.end);
    if (i < value.end && buf[i].tree_end(i) == value.end)
        if (auto name = name_token(buf[i])) return std::move(*name);
    return spanned_error(value, "expected an identifier");
}

// One item of a list; `eq` is the index of the `=` of an assignment, or
// 0. `seen` holds where the words of the items before it are.
Status apply_api_item(const Tokens& item, uint32_t eq, ApiOptions& record, bool conversions, Vec<size_t>& seen) {
    const Vec<Token>& buf = *item.buf;
    uint32_t w = without_invisible(buf, item.begin, item.end);
    bool word_alone = w < item.end && buf[w].is_ident() && buf[w].tree_end(w) == item.end;
    if (!eq && !word_alone) return spanned_error(item, "Expected (<...>=<...>)");
    const size_t at = eq ? item.begin : w;
    syntax::StrView word = buf[at].text;
    for (size_t s : seen)
        if (buf[s].text == word) return spanned_error(item, "duplicate `" + Str(word) + "`");
    seen.push_back(at);
    Tokens value = eq ? view(item, eq + 1, item.end) : Tokens{};
    if (eq && word == "name") {
        TRY_ASSIGN(record.name, ident_value(value));
    } else if (eq && word == "vis") {
        TRY_ASSIGN(record.vis, visibility_value(value));
    } else if (conversions && word == "into") {
        record.into.reset();
        record.into_type.reset();
        if (eq) {
            TRY_ASSIGN(record.into_type, parse_all(Parser::over(value, value.last_span()), parse_type_at));
        } else {
            record.into = buf[w].span;
        }
    } else {
        return unknown_parameter(eq ? item : view(item, w, item.end), Str(word));
    }
    return ok();
}

}  // namespace

bool is_api_list(syntax::StrView word) {
    return word == "builder_method" || word == "builder_type" || word == "build_method";
}

Result<Ident> name_value(const Expr& written) {
    const Expr& value = without_invisible_groups(written);
    if (expr_to_single_string(value) && !value.tokens.empty())
        if (auto name = name_token(*value.tokens.data_begin())) return std::move(*name);
    return spanned_error(written.tokens, "expected an identifier");
}

Tokens api_list_items(const Expr& call) {
    const Tokens& t = call.tokens;
    if (t.empty()) return {};
    const Vec<Token>& buf = *t.buf;
    uint32_t last = t.begin;
    for (uint32_t i = t.begin; i < t.end; i = static_cast<uint32_t>(buf[i].tree_end(i))) last = i;
    if (!buf[last].is_group(Delimiter::Parenthesis)) return {};
    uint32_t begin = last + 1, end = static_cast<uint32_t>(buf[last].tree_end(last));
    if (begin < end && buf[begin].is_group(Delimiter::Brace) && buf[begin].tree_end(begin) == end) ++begin;
    return view(t, begin, end);
}

Status apply_api_list(const Tokens& list, ApiOptions& record, bool conversions) {
    if (list.empty()) return ok();
    const Vec<Token>& buf = *list.buf;
    Vec<size_t> seen;
    for (uint32_t i = list.begin; i < list.end;) {
        // An item that a macro's fragment wraps whole is read inside it.
        Tokens within = list;
        within.begin = i;
        while (buf[within.begin].is_group(Delimiter::None)) {
            uint32_t group_end = static_cast<uint32_t>(buf[within.begin].tree_end(within.begin));
            if (group_end != within.end && !buf[group_end].is_punct(',')) break;
            within.end = group_end;
            ++within.begin;
        }
        uint32_t eq = 0;
        TRY_ASSIGN(uint32_t end, item_end(within, within.begin, eq));
        if (end < within.end && within.end != list.end)
            return Parser(list.buf, end, within.end, within.last_span()).expected("`,`");
        TRY(apply_api_item(view(list, within.begin, end), eq, record, conversions, seen));
        i = within.end == list.end ? end : within.end;
        if (i < list.end && !buf[i].is_punct(',')) return Parser(list.buf, i, list.end, list.last_span()).expected("`,`");
        if (i < list.end) ++i;
    }
    return ok();
}

bool with_api_lists_braced(const Attribute& attr, Attribute& braced_attr) {
    if (attr.args.empty()) return false;
    const Vec<Token>& buf = *attr.args.buf;
    // The arguments are one parenthesised group when they are options.
    uint32_t g = without_invisible(buf, attr.args.begin, attr.args.end);
    if (g >= attr.args.end || !buf[g].is_group(Delimiter::Parenthesis)) return false;
    uint32_t end = static_cast<uint32_t>(buf[g].tree_end(g));
    Vec<size_t> lists;  // the list groups' indices
    bool item_start = true;
    for (uint32_t i = g + 1; i < end; i = static_cast<uint32_t>(buf[i].tree_end(i))) {
        if (buf[i].is_punct(',')) {
            item_start = true;
            continue;
        }
        uint32_t w = without_invisible(buf, i, end);
        uint32_t group = w + 1;
        bool list = item_start && w < end && buf[w].is_ident() && is_api_list(buf[w].text) && group < end &&
                    buf[group].is_group(Delimiter::Parenthesis);
        if (list) {
            uint32_t after = static_cast<uint32_t>(buf[group].tree_end(group));
            list = after == end || buf[after].is_punct(',') || after == buf[i].tree_end(i);
        }
        if (list) lists.push_back(group);
        item_start = false;
    }
    if (lists.empty()) return false;
    // Copied with braces inside each list group; the groups around one grow.
    TokenStream braced;
    Vec<std::pair<size_t, size_t>> open;  // (input end, output handle)
    size_t next = 0;
    for (uint32_t i = attr.args.begin; i < attr.args.end;) {
        while (!open.empty() && open.back().first <= i) {
            braced.close_group(open.back().second);
            open.pop_back();
        }
        const Token& t = buf[i];
        if (!t.is_group()) {
            braced.toks.push_back(t);
            ++i;
            continue;
        }
        uint32_t tree_end = static_cast<uint32_t>(t.tree_end(i));
        open.push_back({tree_end, braced.open_group(t.delim, t.span)});
        ++i;
        if (next < lists.size() && lists[next] == i - 1) {
            ++next;
            size_t brace = braced.open_group(Delimiter::Brace, t.span);
            braced.append(buf.data() + i, buf.data() + tree_end);
            braced.close_group(brace);
            i = tree_end;
        }
    }
    while (!open.empty()) {
        braced.close_group(open.back().second);
        open.pop_back();
    }
    braced_attr = Attribute(attr);  // nodes copy by construction only
    braced_attr.args = Tokens::own(std::move(braced));
    return true;
}

}  // namespace stepforge

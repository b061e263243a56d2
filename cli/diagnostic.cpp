#include "diagnostic.h"

#include <algorithm>

#include "syntax/unicode.h"

namespace stepforge::cli {

namespace {

// Length of the well-formed UTF-8 sequence at `i`, or 0 when the bytes
// there are not one (each such byte then counts as one character).
size_t utf8_len(std::string_view s, size_t i) {
    size_t next = i;
    return syntax::unicode::decode(s, next) == syntax::unicode::kInvalid ? 0 : next - i;
}

// Calls f(begin, len) for each character of s[begin, end), len 0 marking
// a byte that is not valid UTF-8.
template <class F>
void each_char(std::string_view s, size_t begin, size_t end, F&& f) {
    for (size_t i = begin; i < end;) {
        size_t n = utf8_len(s, i);
        f(i, n);
        i += n ? n : 1;
    }
}

size_t char_count(std::string_view s, size_t begin, size_t end) {
    size_t count = 0;
    each_char(s, begin, end, [&](size_t, size_t) { ++count; });
    return count;
}

}  // namespace

std::string render(const SourceFile& src, const syntax::ErrorMessage& m) {
    std::string out = "error: " + m.message + "\n";
    const auto* first = src.spans.find(m.start);
    const auto* last = src.spans.find(m.end);
    std::string_view text = src.text;
    if (!first || first->lo > text.size()) return out + "\n";
    size_t lo = first->lo;
    size_t hi = std::min<size_t>(last ? std::max(last->hi, first->hi) : first->hi, text.size());

    size_t newline = lo == 0 ? std::string_view::npos : text.rfind('\n', lo - 1);
    size_t line_begin = newline == std::string_view::npos ? 0 : newline + 1;
    size_t line_end = text.find('\n', lo);
    if (line_end == std::string_view::npos) line_end = text.size();
    if (line_end > lo && text[line_end - 1] == '\r') --line_end;
    size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(lo), '\n'));
    size_t col = 1 + char_count(text, line_begin, lo);

    std::string number = std::to_string(line);
    std::string gutter(number.size(), ' ');
    out += gutter + "--> " + src.name + ":" + number + ":" + std::to_string(col) + "\n";
    out += gutter + " |\n";
    out += number + " | ";
    // The line as valid UTF-8, whatever the file held.
    each_char(text, line_begin, line_end, [&](size_t i, size_t n) {
        if (n) out.append(text.substr(i, n));
        else out += "\xEF\xBF\xBD";
    });
    out += "\n" + gutter + " | ";
    // Tabs are kept under tabs so the carets line up in any tab width.
    each_char(text, line_begin, std::min(lo, line_end), [&](size_t i, size_t) { out += text[i] == '\t' ? '\t' : ' '; });
    size_t carets = hi > lo ? char_count(text, lo, std::min(hi, line_end)) : 0;
    out += std::string(std::max<size_t>(carets, 1), '^') + "\n\n";
    return out;
}

syntax::Vec<syntax::ErrorMessage> take_compile_errors(syntax::TokenStream& ts) {
    syntax::Vec<syntax::ErrorMessage> errors;
    syntax::TokenStream rest;
    const auto& t = ts.toks;
    for (size_t i = 0; i < t.size();) {
        // compile_error ! { "message" }  (or with parentheses)
        bool call = i + 3 < t.size() && t[i].is_ident("compile_error") && t[i + 1].is_punct('!') &&
                    (t[i + 2].is_group(syntax::Delimiter::Brace) || t[i + 2].is_group(syntax::Delimiter::Parenthesis)) &&
                    t[i + 2].len == 1 && t[i + 3].is_literal();
        auto message = call ? syntax::string_literal_value(t[i + 3].text) : syntax::nullopt;
        if (message) {
            errors.push_back({std::move(*message), t[i].span, t[i + 3].span});
            i += 4;
            // A `;` ending the call in statement form goes with it.
            if (i < t.size() && t[i].is_punct(';')) ++i;
            continue;
        }
        size_t next = t[i].tree_end(i);
        rest.append(t.data() + i, t.data() + next);
        i = next;
    }
    ts = std::move(rest);
    return errors;
}

}  // namespace stepforge::cli

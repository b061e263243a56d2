// Test helpers: expand Rust source through the derive, and compare token
// streams by their tokens alone (spacing ignored).
#pragma once

#include <cctype>
#include <memory>
#include <string>

#include "abi/records.h"
#include "base/std_view.h"
#include "derive/expand.h"
#include "derive/model/struct_info.h"
#include "syntax/grammar.h"
#include "syntax/lexer.h"

namespace stepforge::testing {

// Tokens as text with one space between all tokens, so that spacing and
// jointness never matter in comparisons.
inline std::string flat(const syntax::TokenStream& ts) {
    static const char* const open[] = {"(", "{", "[", "«"};
    static const char* const close[] = {")", "}", "]", "»"};
    std::string out;
    std::vector<std::pair<size_t, int>> ends;
    for (size_t i = 0; i < ts.toks.size(); ++i) {
        const auto& t = ts.toks[i];
        if (!out.empty()) out += ' ';
        if (t.is_group()) {
            out += open[static_cast<int>(t.delim)];
            ends.push_back({i + 1 + t.len, static_cast<int>(t.delim)});
        } else {
            out += syntax::std_view(t.text);
        }
        while (!ends.empty() && ends.back().first == i + 1) {
            out += ' ';
            out += close[ends.back().second];
            ends.pop_back();
        }
    }
    return out;
}

// An output as rustc receives it: published, then rebuilt from the records.
inline syntax::TokenStream published(const syntax::Output& out) {
    syntax::Optional<syntax::TokenStream> ts = published_tokens(out);
    return ts ? *ts : syntax::TokenStream{};
}
inline std::string flat(const syntax::Output& out) { return flat(published(out)); }

inline std::string flat_source(const std::string& rust) {
    auto ts = syntax::lex(rust);
    return ts ? flat(*ts) : "<lex error: " + ts.error().message() + ">";
}

// A piece of Rust text (possibly with unbalanced delimiters) in the form
// `flat` prints: identifiers, numbers and strings whole, every punctuation
// character on its own.
inline std::string flat_fragment(const std::string& rust) {
    std::string out;
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '#' || (c & 0x80); };
    for (size_t i = 0; i < rust.size();) {
        char c = rust[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        size_t start = i;
        if (c == '"') {
            for (++i; i < rust.size() && rust[i] != '"'; ++i)
                if (rust[i] == '\\') ++i;
            ++i;
        } else if (word(c) && c != '#') {
            while (i < rust.size() && word(rust[i]) && !(rust[i] == '#' && rust.compare(start, 2, "r#") != 0)) ++i;
        } else {
            ++i;
        }
        if (!out.empty()) out += ' ';
        out.append(rust, start, i - start);
    }
    return out;
}

// The parsed item and its model, kept together since the model borrows.
struct Model {
    syntax::SpanTable spans;  // user tokens get real spans, template tokens the call site
    syntax::DeriveInput item;
    std::unique_ptr<StructInfo> info;
    std::string error;

    explicit Model(const std::string& rust) {
        auto ts = syntax::lex(rust, &spans);
        if (!ts) {
            error = ts.error().message();
            return;
        }
        auto parsed = syntax::parse_derive_input(*ts);
        if (!parsed) {
            error = parsed.error().message();
            return;
        }
        item = std::move(parsed).value();
        auto built = StructInfo::new_(item, item.fields.fields);
        if (!built) {
            error = built.error().message();
            return;
        }
        info = std::make_unique<StructInfo>(std::move(built).value());
    }
    const FieldInfo& field(const std::string& name) const {
        for (const auto& f : info->field_infos)
            if (f.name->text == name) return f;
        throw std::runtime_error("no field " + name);
    }
    // What a generator writes (flat), or its error.
    std::string written(syntax::Status (StructInfo::*gen)(syntax::Output&) const) const {
        syntax::Output out;
        auto status = (info.get()->*gen)(out);
        return status ? flat(out) : "<error: " + status.error().message() + ">";
    }
    std::string written(syntax::Status (StructInfo::*gen)(const FieldInfo&, syntax::Output&) const,
                        const std::string& name) const {
        syntax::Output out;
        auto status = (info.get()->*gen)(field(name), out);
        return status ? flat(out) : "<error: " + status.error().message() + ">";
    }
    std::string written(void (StructInfo::*gen)(syntax::Output&) const) const {
        syntax::Output out;
        (info.get()->*gen)(out);
        return flat(out);
    }
};

inline std::string expand(const std::string& rust) {
    auto ts = syntax::lex(rust);
    if (!ts) return "<lex error: " + ts.error().message() + ">";
    return flat(derive_stepforge(std::move(ts).value()));
}

}  // namespace stepforge::testing

namespace stepforge::testing {

// One message of an expansion's compile errors, with the source text from
// its start span to its end span.
struct Diagnostic {
    std::string message;
    std::string at;
};

inline std::vector<Diagnostic> diagnostics(const std::string& rust) {
    syntax::SpanTable table;
    auto ts = syntax::lex(rust, &table);
    if (!ts) return {{"<lex error: " + ts.error().message() + ">", ""}};
    syntax::TokenStream out = published(derive_stepforge(std::move(ts).value()));
    std::vector<Diagnostic> diags;
    const auto& t = out.toks;
    for (size_t i = 0; i + 3 < t.size(); ++i) {
        if (!t[i].is_ident("compile_error")) continue;
        auto msg = syntax::string_literal_value(t[i + 3].text);
        const auto* lo = table.find(t[i].span);
        const auto* hi = table.find(t[i + 3].span);
        std::string at = lo && hi && hi->hi >= lo->lo ? rust.substr(lo->lo, hi->hi - lo->lo) : "<call site>";
        diags.push_back({msg.value_or("?"), at});
    }
    return diags;
}

// An option error a case expects: the first message and the source text it
// points at.
struct ErrorCase {
    const char* source;
    const char* message;
    const char* at;  // source text from the error's start to its end
};

inline void check(const ErrorCase& c) {
    auto d = diagnostics(c.source);
    ASSERT_FALSE(d.empty()) << c.source;
    EXPECT_EQ(d[0].message, c.message) << c.source;
    EXPECT_EQ(d[0].at, c.at) << c.source;
}

}  // namespace stepforge::testing

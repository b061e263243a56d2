// The rules between a field's options, and between its options and its
// name (check.h says when each runs).
#include "derive/check.h"

#include "derive/model/field_info.h"
#include "derive/options/records.h"
#include "derive/util.h"
#include "syntax/grammar.h"
#include "syntax/literal.h"
#include "syntax/parser.h"

namespace stepforge {

using namespace syntax;

Status FieldBuilderAttr::inter_fields_conflicts() const {
    if (setter.skip && !default_)
        return Error("#[builder(skip)] must be accompanied by default or default_code", *setter.skip);
    struct Shape {
        const char* name;
        Span span;
    };
    Vec<Shape> on;
    if (setter.transform) on.push_back({"transform", setter.transform->span});
    if (setter.strip_option) on.push_back({"strip_option", *setter.strip_option});
    if (setter.strip_bool) on.push_back({"strip_bool", *setter.strip_bool});
    if (on.size() <= 1) return ok();
    syntax::Str earlier;
    for (size_t i = 0; i + 1 < on.size(); ++i) earlier += (i ? ", " : "") + syntax::Str(on[i].name);
    Error e(syntax::Str(on.back().name) + " conflicts with " + earlier, on.back().span);
    for (size_t i = 0; i + 1 < on.size(); ++i) e.combine(Error(syntax::Str(on[i].name) + " set here", on[i].span));
    return e;
}

Result<FieldInfo> FieldInfo::post_process(FieldInfo info) {
    const auto& strip_bool = info.options.setter.strip_bool;
    if (!strip_bool) return info;
    if (info.options.default_) {
        Error e("cannot set both strip_bool and default - default is assumed to be false", *strip_bool);
        e.combine(spanned_error(info.options.default_->tokens, "default set here"));
        return e;
    }
    TokenStream f;
    f.ident("false", *strip_bool);
    TRY_ASSIGN(info.options.default_, parse_expr(f));
    return info;
}

Status FieldInfo::compose_setter_name() {
    const std::optional<Affix>& prefix = options.setter.prefix;
    const std::optional<Affix>& suffix = options.setter.suffix;
    setter_renamed = (prefix && !prefix->text.empty()) || (suffix && !suffix->text.empty());
    if (!setter_renamed) {
        setter_name = *name;
        return ok();
    }
    syntax::Str head = (prefix ? prefix->text : syntax::Str()) + name->unraw();
    syntax::Str text = head + (suffix ? suffix->text : syntax::Str());
    // A bad name is the prefix's fault unless the prefix and the field's
    // name make a good start.
    auto plain = [](const syntax::Str& t) { return t.find('#') == syntax::Str::npos && is_valid_ident(t); };
    const Tokens& at = (!suffix || !plain(head)) && prefix ? prefix->literal : suffix->literal;
    if (!plain(text) || !lit::can_be_raw(text))
        return spanned_error(at, "setter name `" + text + "` is not an identifier");
    // `gen` is reserved from the 2024 edition on.
    if (is_keyword(text) || text == "gen") text = "r#" + text;
    setter_name = Ident{std::move(text), name->span};
    return ok();
}

Status check_setter_names(const FieldInfo& f, const Vec<FieldInfo>& before, const Ident& build_method,
                          bool& composed) {
    if (!f.is_included()) return ok();
    const syntax::Str build = build_method.unraw();
    // Its guard would clash with the builder's own build methods.
    auto conflicts = [&](const Ident& setter) {
        return Error("setter `" + setter.text + "` conflicts with the builder's `" + build_method.text + "` method",
                     setter.span);
    };
    auto twice = [](const Ident& setter, Span at) { return Error("setter `" + setter.text + "` is defined twice", at); };
    const syntax::Str setter = f.setter_name.unraw();
    if (setter == build) {
        if (f.setter_renamed) return conflicts(f.setter_name);
        return Error("field name `" + build_method.text + "` conflicts with the builder's `" + build_method.text +
                         "` method; rename the field",
                     f.name->span);
    }
    const std::optional<Ident>& fallback = f.options.setter.fallback;
    const syntax::Str fallback_name = fallback ? fallback->unraw() : syntax::Str();
    if (fallback && fallback_name == build) return conflicts(*fallback);
    if (fallback && fallback_name == setter) return twice(*fallback, fallback->span);
    if (!f.setter_renamed && !fallback && !composed) return ok();
    composed = true;
    for (const FieldInfo& g : before) {
        if (!g.is_included()) continue;
        const std::optional<Ident>& other = g.options.setter.fallback;
        const syntax::Str g_setter = g.setter_name.unraw(), g_fallback = other ? other->unraw() : syntax::Str();
        if ((f.setter_renamed || g.setter_renamed) && g_setter == setter) return twice(f.setter_name, f.name->span);
        if (other && g_fallback == setter) return twice(f.setter_name, f.name->span);
        if (fallback && (g_setter == fallback_name || (other && g_fallback == fallback_name)))
            return twice(*fallback, fallback->span);
    }
    return ok();
}

}  // namespace stepforge

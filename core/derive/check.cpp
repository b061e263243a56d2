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

// Checks only options that were set and builds one error for all clashes among the setter's
// shaping options. It needs every attribute of the field merged first: a default given in a later
// attribute would otherwise be missed and the skip refused.
Status FieldBuilderAttr::inter_fields_conflicts() const {
    if (setter.skip && !default_)
        return Error("#[builder(skip)] must be accompanied by default or default_code", *setter.skip);
    // The options that shape the setter's argument, of which one at most.
    const char* names[3];
    Span spans[3];
    // Counts the filled slots of both arrays, which have room for the three `shape` calls below; a
    // fourth exclusive option needs larger arrays.
    size_t on = 0;
    const auto shape = [&](const char* name, Span span) {
        names[on] = name;
        spans[on++] = span;
    };
    if (setter.transform) shape("transform", setter.transform->span);
    if (setter.strip_option) shape("strip_option", *setter.strip_option);
    if (setter.strip_bool) shape("strip_bool", *setter.strip_bool);
    if (on <= 1) return ok();
    // The last option in checking order, not source order, carries the main error. With all three
    // set it reads "strip_bool conflicts with transform, strip_option", and the other two each get
    // a "set here" note.
    const size_t last = on - 1;
    syntax::Str earlier;
    for (size_t i = 0; i < last; ++i) earlier += (i ? ", " : "") + syntax::Str(names[i]);
    Error e(syntax::Str(names[last]) + " conflicts with " + earlier, spans[last]);
    for (size_t i = 0; i < last; ++i) e.combine(Error(syntax::Str(names[i]) + " set here", spans[i]));
    return e;
}

Result<FieldInfo> FieldInfo::post_process(FieldInfo info) {
    // A reference into `info`, so it stays valid while `default_` is assigned below.
    const auto& strip_bool = info.options.setter.strip_bool;
    if (!strip_bool) return info;
    if (info.options.default_) {
        Error e("cannot set both strip_bool and default - default is assumed to be false", *strip_bool);
        e.combine(spanned_error(info.options.default_->tokens, "default set here"));
        return e;
    }
    TokenStream f;
    // The made-up `false` takes the option's span, so a diagnostic about it points at `strip_bool`
    // in the user's source.
    f.ident("false", *strip_bool);
    TRY_ASSIGN(info.options.default_, parse_expr(f));
    return info;
}

namespace {

// `[T]`, `str` or `dyn Trait`, in parentheses or not: a type whose size is
// unknown whatever the generic arguments are; null for any other. A
// macro's `$t:ty` gives the type it holds, where the user wrote it.
const Type* plainly_unsized(const Type& t) {
    switch (t.kind) {
        case TypeKind::Slice:
        case TypeKind::TraitObject:
            return &t;
        case TypeKind::Paren:
            // The outer type is returned, so the error for `([u8])` covers the parentheses too.
            return !t.elems.empty() && plainly_unsized(t.elems[0]) ? &t : nullptr;
        case TypeKind::Group:
            return t.elems.empty() ? nullptr : plainly_unsized(t.elems[0]);
        case TypeKind::Path:
            // With a qualified self the path names an associated type, which may well be sized.
            return !t.qself && path_to_single_string(t.path) == "str" ? &t : nullptr;
        default:
            return nullptr;
    }
}

}  // namespace

Status FieldInfo::check_sized_type() const {
    const Type* unsized = plainly_unsized(*field_type);
    if (!unsized) return ok();
    return spanned_error(unsized->tokens, "field `" + name->text +
                                              "` has a type whose size is not known at compile time; a builder "
                                              "cannot hold it");
}

namespace {

// The result is a view into `id.text`, so `id` must outlive it.
syntax::StrView unraw(const Ident& id) {
    syntax::StrView t = id.text;
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test.
    return t.rfind("r#", 0) == 0 ? t.substr(2) : t;
}

}  // namespace

Status FieldInfo::compose_setter_name() {
    const syntax::Box<Affix>& prefix = options.setter.prefix;
    const syntax::Box<Affix>& suffix = options.setter.suffix;
    // Empty affixes count as absent: `composed_setter` stays unset, and check_setter_names then
    // treats the name as a plain one.
    if ((!prefix || prefix->text.empty()) && (!suffix || suffix->text.empty())) return ok();
    // The field's raw marker is dropped before joining: `r#type` with prefix `with_` gives
    // `with_type`.
    syntax::Str head = (prefix ? prefix->text : syntax::Str()) + name->unraw();
    syntax::Str text = head + (suffix ? suffix->text : syntax::Str());
    // A bad name is the prefix's fault unless the prefix and the field's
    // name make a good start.
    auto plain = [](const syntax::Str& t) { return t.find('#') == syntax::Str::npos && is_valid_ident(t); };
    // For field `a`, prefix `1` and suffix `_x` blame the prefix, since `1a` is already bad;
    // `with_` and `-x` blame the suffix. The test above ensures that at least one affix exists, so
    // the chosen pointer is never null.
    const Tokens& at = (!suffix || !plain(head)) && prefix ? prefix->literal : suffix->literal;
    if (!plain(text) || !lit::can_be_raw(text))
        return spanned_error(at, "setter name `" + text + "` is not an identifier");
    // `gen` is reserved from the 2024 edition on.
    if (is_keyword(text) || text == "gen") text = "r#" + text;
    // The name's span makes later errors about the composed setter point at the field.
    composed_setter = Ident{std::move(text), name->span};
    return ok();
}

// Names are compared without `r#`, since `r#build` and `build` are the same identifier to Rust.
// `before` must hold the fields already accepted, and the caller must pass the same `composed` for
// each field of a struct.
Status check_setter_names(const FieldInfo& f, const Vec<FieldInfo>& before, const Ident& build_method,
                          bool& composed) {
    if (!f.is_included()) return ok();
    const syntax::StrView build = unraw(build_method);
    // Its guard would clash with the builder's own build methods.
    auto conflicts = [&](const Ident& setter) {
        return Error("setter `" + setter.text + "` conflicts with the builder's `" + build_method.text + "` method",
                     setter.span);
    };
    auto twice = [](const Ident& setter, Span at) { return Error("setter `" + setter.text + "` is defined twice", at); };
    const Ident& setter = f.setter_name();
    if (unraw(setter) == build) {
        // A composed name differs from what the user wrote for the field, so advice to rename the
        // field is kept for plain names.
        if (f.composed_setter) return conflicts(setter);
        return Error("field name `" + build_method.text + "` conflicts with the builder's `" + build_method.text +
                         "` method; rename the field",
                     f.name->span);
    }
    const syntax::Optional<Ident>& fallback = f.options.setter.fallback;
    if (fallback && unraw(*fallback) == build) return conflicts(*fallback);
    if (fallback && unraw(*fallback) == unraw(setter)) return twice(*fallback, fallback->span);
    // While no field has a composed name or fallback, the scan is skipped, sparing plain structs a
    // quadratic pass.
    if (!f.composed_setter && !fallback && !composed) return ok();
    composed = true;
    for (const FieldInfo& g : before) {
        if (!g.is_included()) continue;
        const syntax::Optional<Ident>& other = g.options.setter.fallback;
        // Fallbacks are compared regardless of this flag, as they are never field names that rustc
        // would compare.
        const bool compared = f.composed_setter || g.composed_setter;
        if ((compared && unraw(g.setter_name()) == unraw(setter)) || (other && unraw(*other) == unraw(setter)))
            return twice(setter, f.name->span);
        if (fallback && (unraw(g.setter_name()) == unraw(*fallback) || (other && unraw(*other) == unraw(*fallback))))
            return twice(*fallback, fallback->span);
    }
    return ok();
}

}  // namespace stepforge

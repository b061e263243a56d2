// The struct model, and the type-state lists the generators repeat.
#include "derive/model/struct_info.h"

#include "derive/check.h"
#include "derive/model/sized_params.h"
#include "derive/util.h"
#include "syntax/print.h"
#include "syntax/quote.h"

namespace stepforge {

using namespace syntax;

// Turns a parsed struct into the model the generators read, and writes the parameter and name
// lists they repeat. Construction is ordered: the type's options supply the field defaults, the
// fields decide which generics the builder uses, and the included fields become slots whose types
// are printed once `self_type` is complete. The write methods then cut ranges out of the lists by
// recorded offsets, some putting a caller's tokens in place of one slot's.
Result<StructInfo> StructInfo::new_(const DeriveInput& item, const Vec<Field>& fields) {
    StructInfo info;
    TRY_ASSIGN(info.type_options, TypeBuilderAttr::new_(item.attrs));
    const TypeBuilderAttr& options = info.type_options;
    info.build_method_name = options.build_method.name.value_or(Ident{"build", Span::call_site()});
    info.field_infos.reserve(fields.size());
    bool composed = false;
    for (size_t i = 0; i < fields.size(); ++i) {
        TRY_ASSIGN(FieldInfo f, FieldInfo::new_(i, fields[i], options.field_defaults));
        // The check gets the fields before this one, as `f` is added only afterwards, and the
        // build method's name, which is therefore settled before the loop.
        TRY(check_setter_names(f, info.field_infos, info.build_method_name, composed));
        info.field_infos.push_back(std::move(f));
    }
    info.visibility = &item.vis;
    info.name = &item.ident;
    info.struct_generics = info.generics = &item.generics;
    SizedBuilderGenerics sized = sized_builder_generics(item.generics, info.field_infos);
    if (sized.generics) {
        info.sized_generics = std::move(sized.generics);
        // Taken from the box after the move into `info`, so the pointer leads to generics the
        // model owns rather than to the local `sized`.
        info.generics = info.sized_generics.get();
        info.sized_where = std::move(sized.where_sized);
    }
    info.builder_name =
        options.builder_type.name.value_or(Ident{strip_raw_ident_prefix(item.ident.text + "Builder"), Span::call_site()});
    info.builder_stem = info.builder_name.unraw();
    info.helper_trait_name = Ident{info.builder_stem + "_Optional", Span::call_site()};
    info.builder_method_name = options.builder_method.name.value_or(Ident{"builder", Span::call_site()});
    auto vis_or = [](const syntax::Box<Visibility>& given, TokenStream otherwise) {
        return given ? to_tokens(*given) : otherwise;
    };
    info.builder_method_vis = vis_or(options.builder_method.vis, to_tokens(*info.visibility));
    info.builder_type_vis = vis_or(options.builder_type.vis, to_tokens(*info.visibility));
    for (const FieldInfo& f : info.included_fields()) {
        // `set` stays empty for now: the field's type may mention `Self`, whose replacement is
        // still to be built.
        Slot slot{f.ordinal, to_tokens(*f.name), to_tokens(f.slot_param), {}};
        info.slots.push_back(std::move(slot));
    }
    print(item.ident, info.self_type);
    info.self_expr = info.self_type;
    auto is_deprecated = [](const Vec<Attribute>& attrs) {
        for (const Attribute& a : attrs)
            if (path_to_single_string(a.path) == "deprecated") return true;
        return false;
    };
    bool deprecated = is_deprecated(item.attrs);
    for (const Field& f : fields) deprecated = deprecated || is_deprecated(f.attrs);
    if (deprecated) {
        static const Template allow("#[allow(deprecated)]");
        allow.render(info.deprecated_allow, {});
    }
    if (item.generics.lifetime_count()) {
        static const Template allow("#[allow(single_use_lifetimes)]");
        allow.render(info.single_use_allow, {});
    }
    if (!item.generics.params.empty()) {
        TokenStream args;
        print_generics_type_args(item.generics, args);
        info.self_type.append(args);
        // For `Foo<T>` the type form is `Foo<T>` and the expression form `Foo::<T>`, as a bare `<`
        // after a path in an expression would read as less-than.
        info.self_expr.puncts("::");
        info.self_expr.append(args);
    }
    for (Slot& slot : info.slots) {
        size_t g = slot.set.open_group(Delimiter::Parenthesis);
        slot.set.append(info.type_tokens(*info.field_infos[slot.ordinal].field_type));
        slot.set.punct(',');
        slot.set.close_group(g);
        info.name_at.push_back(info.slot_names.pieces().size());
        info.slot_names.append(slot.name);
        info.slot_names.punct(',');
    }
    // The closing entry: with three slots `name_at` has four, so the last slot's pieces also end
    // at `name_at[k + 1]`.
    info.name_at.push_back(info.slot_names.pieces().size());
    TRY(info.print_slot_params());
    info.build_signature = info.make_build_signature();
    return info;
}

// A skipped field has no slot, and the count returned for it makes the replacing writers below
// write their lists unchanged.
size_t StructInfo::slot_of(const FieldInfo& field) const {
    size_t k = 0;
    while (k < slots.size() && slots[k].ordinal != field.ordinal) ++k;
    return k;
}

Status StructInfo::print_slot_params() {
    // Printed code is not checked again as it is published.
    for (const Slot& slot : slots)
        if (!syntax::is_valid_ident(slot.param.toks[0].text))
            return Error("internal error: the type-state parameter `" + slot.param.toks[0].text + "` is not an identifier",
                         field_infos[slot.ordinal].name->span);
    const size_t n = slots.size();
    // Spaced as Output spaces code: `A,B,` and `B,A`.
    for (size_t s = 0; s < n; ++s) {
        forward_at.push_back(params_forward.size());
        params_forward += slots[s].param.toks[0].text.view();
        params_forward += ',';
    }
    backward_at.resize(n);
    // For slots `__a` and `__bc` the text is `__bc,__a`, so `backward_at` is 5 for the first and 0
    // for the second.
    for (size_t s = n; s-- > 0;) {
        if (s + 1 < n) params_backward += ',';
        backward_at[s] = params_backward.size();
        params_backward += slots[s].param.toks[0].text.view();
    }
    return ok();
}

// A list shorter than printed code handed over without its tokens should
// be is written token by token.
void StructInfo::write_params(size_t i, size_t j, Output& out) const {
    // An empty range must stop here: `write_params_replacing` on the last slot asks for [n, n),
    // and `forward_at` has no entry n.
    if (i >= j) return;
    const auto count = static_cast<uint32_t>(2 * (j - i));
    if (count < kMinBareCode) {
        for (size_t s = i; s < j; ++s) {
            out.append(slots[s].param);
            out.punct(',');
        }
        return;
    }
    // With `__a,__b,__c,` the starts are 0, 4 and 8, so slots [0, 2) are the first 8 characters,
    // `__a,__b,`, counted as 4 tokens.
    size_t end = j < slots.size() ? forward_at[j] : params_forward.size();
    out.code(Code{syntax::StrView(params_forward).substr(forward_at[i], end - forward_at[i]), count, 0, Edge::Mark, nullptr});
}

void StructInfo::write_params_backwards(size_t i, size_t j, Output& out) const {
    if (i >= j) return;
    const auto count = static_cast<uint32_t>(2 * (j - i) - 1);
    if (count < kMinBareCode) {
        for (size_t s = j; s-- > i;) {
            out.append(slots[s].param);
            if (s > i) out.punct(',');
        }
        return;
    }
    // In `__c,__b,__a` slots [0, 2) run from 4, where `__b` starts, to 8 + 3, where `__a` ends:
    // `__b,__a`, 3 tokens with no trailing comma.
    size_t begin = backward_at[j - 1], end = backward_at[i] + slots[i].param.toks[0].text.size();
    out.code(Code{syntax::StrView(params_backward).substr(begin, end - begin), count, 0, Edge::Word, nullptr});
}

void StructInfo::write_params_replacing(size_t k, const TokenStream& with, Output& out) const {
    const size_t n = slots.size();
    if (k >= n) return write_params(0, n, out);
    write_params(0, k, out);
    out.append(with);
    out.punct(',');
    write_params(k + 1, n, out);
}

void StructInfo::write_names_replacing(size_t k, const TokenStream& with, Output& out) const {
    if (k + 1 >= name_at.size()) return out.append(slot_names);
    out.append(slot_names, 0, name_at[k]);
    out.append(with);
    out.punct(',');
    out.append(slot_names, name_at[k + 1], name_at.back());
}

// Relies on the lifetimes leading the parameter list, since the tuple goes in when the index
// reaches their count. The test after the loop covers a list that ends there: `<'a>` gives `'a`
// and the tuple, and no parameters at all give the tuple alone.
void StructInfo::write_args_with(const Writer& tuple, Output& out) const {
    // Written in place: the tuple of a wide struct is most of this output,
    // and a list of argument streams would copy it twice.
    size_t before = lifetime_count(), i = 0;
    for (const auto& item : generics->params.items) {
        if (i == before) {
            if (i) out.punct(',');
            out.append(tuple);
        }
        const GenericParam& p = item.value;
        // Without lifetimes the tuple has just been written ahead of parameter 0, so that one
        // needs a comma too.
        if (i || before == 0) out.punct(',');
        if (p.kind == GenericParamKind::Lifetime) out.punct('\'', Spacing::Joint, p.apostrophe);
        out.ident(p.ident.text, p.ident.span);
        ++i;
    }
    if (i == before) {
        if (i) out.punct(',');
        out.append(tuple);
    }
}

}  // namespace stepforge

// Per included field: the setter, and the guard that makes a second call
// fail to compile.
#include "base/order.h"
#include "derive/model/struct_info.h"
#include "derive/util.h"
#include "syntax/grammar.h"
#include "syntax/print.h"
#include "syntax/quote.h"

namespace stepforge {

using namespace syntax;

Status StructInfo::field_impl(const FieldInfo& field, Output& out) const {
    // The setter, then (for the field's own setter only) the marker enum,
    // then the guard that turns a second call into a type error. A
    // `strip_option(fallback = name)` setter takes the field's `Option` as
    // it is and fills the same slot, with a guard of its own.
    static const Template setter_tpl(R"(
        #[allow(dead_code, non_camel_case_types, missing_docs)]
        impl #impl_generics #builder_name < #self_args > #where_clause {
            #setter_doc_attr
            pub fn #setter_name (self, #params) -> #builder_name < #result_args > {
                #value_attr
                let #field_name = (#value,);
                let (#destructuring) = self.fields;
                #builder_name {
                    fields: (#reconstructing),
                    phantom: self.phantom,
                }
            }
        }
    )");
    static const Template repeated_enum_tpl(R"(
        #[doc(hidden)]
        #[allow(dead_code, non_camel_case_types, non_snake_case)]
        pub enum #repeated_error_name {}
    )");
    static const Template guard_tpl(R"(
        #[doc(hidden)]
        #[allow(dead_code, non_camel_case_types, missing_docs)]
        impl #impl_generics #builder_name < #result_args > #where_clause {
            #[deprecated(note = #repeated_note)]
            pub fn #setter_name (self, _: #repeated_error_name) -> #builder_name < #result_args > {
                self
            }
        }
    )");
    static const Template doc_attr("#[doc = #doc]");
    static const Template into_type("impl ::core::convert::Into<#ty>");
    static const Template into_expr("#name.into()");
    static const Template some_expr("Some(#arg)");
    static const Template typed_param("#pat: #ty");
    static const Template transform_param("#attrs #pat: #ty");
    // A transform's body runs as the closure it was written as, so that a
    // `return` in it leaves the closure, not the setter, and its type is
    // checked against the field's; a block body is kept as the closure's.
    static const Template closure_call("(|| -> #ty #body)()");
    static const Template closure_call_block("(|| -> #ty { #body })()");
    // `unsafe { x } * 2` in braces would be the statement `unsafe { x }`
    // followed by `*2`.
    static const Template closure_call_parens("(|| -> #ty { (#body) })()");
    static const Template closure_allow("#[allow(clippy::redundant_closure_call)]");

    const SetterSettings& setter = field.options.setter;
    // The type-state tuples before and after the call: this field's slot
    // goes from `()` to `(T,)`, every other slot stays a parameter. The
    // fields move out by name, this one's dropped as `_`.
    const size_t k = slot_of(field), n = slots.size();
    TokenStream unset, ignored;
    unset.group(Delimiter::Parenthesis, {});
    ignored.ident("_");
    // (No slot: the lists are written whole, as `write_params_replacing` does.)
    const TokenStream& set = k < n ? slots[k].set : unset;
    // Each written in place, once per use.
    const auto source = [&](Output& o) {
        size_t g = o.open_group(Delimiter::Parenthesis);
        write_params_replacing(k, unset, o);
        o.close_group(g);
    };
    const auto target = [&](Output& o) {
        size_t g = o.open_group(Delimiter::Parenthesis);
        write_params_replacing(k, set, o);
        o.close_group(g);
    };
    const auto destructuring = [&](Output& o) { write_names_replacing(k, ignored, o); };
    const Output& reconstructing = slot_names;
    // Every other slot is a parameter of the impl (as insert_each into a
    // copy of the generics would give, printed without the copy): those
    // after this one, then those before it, each last first.
    const auto others = [&](Output& o) {
        write_params_backwards(k + 1, n, o);
        if (k + 1 < n && k > 0) o.punct(',');
        write_params_backwards(0, syntax::min_of(k, n), o);
    };
    const bool has_others = k + 1 < n || syntax::min_of(k, n) > 0;
    const Writer source_writer(source), target_writer(target), others_writer(others);
    const auto self_args = [&](Output& o) { write_args_with(source_writer, o); };
    const auto result_args = [&](Output& o) { write_args_with(target_writer, o); };
    const auto impl_generics = [&](Output& o) {
        print_generics_inserting(*generics, GenericsForm::Impl, lifetime_count(), has_others ? &others_writer : nullptr,
                                 o);
    };
    TokenStream where_clause;
    print_where_clause(*generics, where_clause);

    TokenStream setter_doc_attr;
    if (setter.doc) doc_attr.render(setter_doc_attr, {{"doc", to_tokens(*setter.doc)}});

    const Type* arg_type = field.field_type;
    if (setter.strip_option && !setter.transform) {
        arg_type = field.type_from_inside_option();
        if (!arg_type) return spanned_error(field.field_type->tokens, "can't `strip_option` - field is not `Option<...>`");
    }
    TokenStream arg_name = to_tokens(*field.name);
    TokenStream param_type, arg_expr;
    if (setter.auto_into) {
        into_type.render(param_type, {{"ty", type_tokens(*arg_type)}});
        into_expr.render(arg_expr, {{"name", arg_name}});
    } else {
        param_type = type_tokens(*arg_type);
        arg_expr = arg_name;
    }

    TokenStream params, value, value_attr;
    if (setter.strip_bool) {
        value.ident("true");
    } else if (setter.transform) {
        const Expr& closure = setter.transform->closure;
        for (size_t i = 0; i < closure.params.size(); ++i) {
            if (i) params.punct(',');
            // The attributes before the pattern (`#[cfg(...)]`, lint levels:
            // what a function parameter takes too) go on the setter's
            // parameter, so that a parameter configured away is not there
            // either.
            const Pat& param = closure.params[i];
            const Pat& pat = param.sub.front();
            TokenStream attrs;
            if (param.tokens.buf && pat.tokens.buf == param.tokens.buf && pat.tokens.begin > param.tokens.begin) {
                Tokens before = param.tokens;
                before.end = pat.tokens.begin;
                before.append_to(attrs);
            }
            transform_param.render(params,
                                   {{"attrs", attrs}, {"pat", pat_tokens(pat)}, {"ty", type_tokens(*param.ty)}});
        }
        const Expr& body = closure.sub.front();
        bool is_block = !body.tokens.empty() && body.tokens.data_begin()->is_group(Delimiter::Brace) &&
                        body.tokens.data_begin()->tree_end(body.tokens.begin) == body.tokens.end;
        const Template& call = is_block                          ? closure_call
                               : syntax::ends_early_as_statement(body) ? closure_call_parens
                                                                       : closure_call_block;
        call.render(value, {{"ty", type_tokens(*field.field_type)}, {"body", expr_tokens(body)}});
        closure_allow.render(value_attr, {});
    } else {
        typed_param.render(params, {{"pat", arg_name}, {"ty", param_type}});
        if (setter.strip_option)
            some_expr.render(value, {{"arg", arg_expr}});
        else
            value = arg_expr;
    }

    TokenStream repeated_error_name, repeated_note;
    repeated_error_name.ident(builder_stem + "_Error_Repeated_field_" + strip_raw_ident_prefix(field.name->text));
    repeated_note.string_literal("Repeated field " + field.name->text);

    const TokenStream builder = to_tokens(builder_name);
    const TokenStream composed = field.composed_setter ? to_tokens(*field.composed_setter) : TokenStream();
    auto setter_and_guard = [&](const TokenStream& method, const TokenStream& params_of, const TokenStream& value_of,
                                const TokenStream& value_attr_of, bool with_enum) {
        setter_tpl.render(out, {
            {"impl_generics", Writer(impl_generics)},
            {"builder_name", builder},
            {"self_args", Writer(self_args)},
            {"where_clause", where_clause},
            {"setter_doc_attr", setter_doc_attr},
            {"setter_name", method},
            {"field_name", arg_name},
            {"params", params_of},
            {"result_args", Writer(result_args)},
            {"value", value_of},
            {"value_attr", value_attr_of},
            {"destructuring", Writer(destructuring)},
            {"reconstructing", reconstructing},
        });
        if (with_enum) repeated_enum_tpl.render(out, {{"repeated_error_name", repeated_error_name}});
        guard_tpl.render(out, {
            {"impl_generics", Writer(impl_generics)},
            {"builder_name", builder},
            {"result_args", Writer(result_args)},
            {"where_clause", where_clause},
            {"setter_name", method},
            {"repeated_error_name", repeated_error_name},
            {"repeated_note", repeated_note},
        });
    };
    setter_and_guard(field.composed_setter ? composed : arg_name, params, value, value_attr, true);
    if (setter.fallback) {
        TokenStream option_param;
        typed_param.render(option_param, {{"pat", arg_name}, {"ty", type_tokens(*field.field_type)}});
        setter_and_guard(to_tokens(*setter.fallback), option_param, arg_name, TokenStream(), false);
    }
    return ok();
}

}  // namespace stepforge

// The struct model: what the generators read, borrowed from the parsed
// item (which must outlive it), with every option read. The generators
// are its operations, one file each in gen/.
#pragma once

#include "base/box.h"
#include "base/vec.h"
#include "derive/model/field_info.h"
#include "derive/options/records.h"
#include "syntax/ast.h"
#include "syntax/error.h"
#include "syntax/output.h"

namespace stepforge {

// The included fields (setter not skipped), in declaration order; each
// iteration is a fresh pass over the field list.
class IncludedFields {
public:
    explicit IncludedFields(const syntax::Vec<FieldInfo>& fields) : fields_(fields) {}
    class iterator {
    public:
        iterator(const FieldInfo* p, const FieldInfo* end) : p_(p), end_(end) { skip(); }
        const FieldInfo& operator*() const { return *p_; }
        const FieldInfo* operator->() const { return p_; }
        iterator& operator++() {
            ++p_;
            skip();
            return *this;
        }
        bool operator!=(const iterator& o) const { return p_ != o.p_; }

    private:
        void skip() {
            while (p_ != end_ && !p_->is_included()) ++p_;
        }
        const FieldInfo* p_;
        const FieldInfo* end_;
    };
    iterator begin() const { return {fields_.data(), fields_.data() + fields_.size()}; }
    iterator end() const { return {fields_.data() + fields_.size(), fields_.data() + fields_.size()}; }

private:
    const syntax::Vec<FieldInfo>& fields_;
};

struct StructInfo {
    const syntax::Visibility* visibility = nullptr;
    const syntax::Ident* name = nullptr;
    // The builder's generics: the struct's (`struct_generics`), but for
    // the `?Sized` of a parameter the builder must hold by value
    // (sized_params.h), which `builder()` then bounds with `sized_where`.
    const syntax::Generics* generics = nullptr;
    const syntax::Generics* struct_generics = nullptr;
    syntax::Box<syntax::Generics> sized_generics;  // moves keep its address
    syntax::TokenStream sized_where;
    syntax::Vec<FieldInfo> field_infos;
    TypeBuilderAttr type_options;
    syntax::Ident builder_name;
    syntax::Ident helper_trait_name;
    // `builder_name` without `r#`, which the names derived from it start with.
    syntax::Str builder_stem;
    syntax::Ident builder_method_name;
    syntax::Ident build_method_name;
    // The visibilities of `builder()` and the builder type.
    syntax::TokenStream builder_method_vis, builder_type_vis;

    // Moved, never copied: `generics` may point into `sized_generics`.
    StructInfo() = default;
    StructInfo(StructInfo&&) = default;
    StructInfo(const StructInfo&) = delete;
    StructInfo& operator=(const StructInfo&) = delete;

    static syntax::Result<StructInfo> new_(const syntax::DeriveInput& item, const syntax::Vec<syntax::Field>& fields);

    IncludedFields included_fields() const { return IncludedFields(field_infos); }

    template <class F>
    syntax::Generics modify_generics(F&& mutation) const {
        syntax::Generics copy = *generics;
        mutation(copy);
        return copy;
    }

    // The generators, in the order the driver runs them. Each writes its
    // items at the end of `out`; the driver stops at the first error.
    // `builder()`, the builder type and its `Clone` impl.
    syntax::Status builder_creation_impl(syntax::Output& out) const;
    // The helper trait that lets `build()` take a set value or a default.
    syntax::Status conversion_helper_impl(syntax::Output& out) const;
    // An included field's setter, and the guard against a second call.
    syntax::Status field_impl(const FieldInfo& field, syntax::Output& out) const;
    // For a required field, the `build` that names it while it is unset.
    syntax::Status required_field_impl(const FieldInfo& field, syntax::Output& out) const;
    // `build()`, for every state with all required fields set.
    void build_method_impl(syntax::Output& out) const;

    // The build method's signature around its parameters: `pub fn build`
    // and the struct's type; with a bare `into`, `pub fn build<__R>`, `__R`
    // and `where Foo<T>: Into<__R>`; with `into = T`, that type. The
    // missing-field variants take the head and the result: they never
    // return, and the struct's type in a where clause would need the bounds
    // its fields imply, which their impls have not.
    struct BuildSignature {
        syntax::TokenStream head, output, where_clause;
    };
    BuildSignature make_build_signature() const;
    BuildSignature build_signature;  // computed once, after the slots

    // Per included field, in declaration order, the tokens that the
    // generators repeat once for every other field: computed once here, as
    // the output holds each of them about n times.
    struct Slot {
        size_t ordinal;             // index into field_infos
        syntax::TokenStream name;   // the field identifier
        syntax::TokenStream param;  // `__x`
        syntax::TokenStream set;    // `(T,)`, `Self` resolved
    };
    syntax::Vec<Slot> slots;
    // The index of `field`'s slot, or slots.size() when it has none.
    size_t slot_of(const FieldInfo& field) const;
    // Every slot's name, each followed by a comma, written once, with the
    // index where each slot's pieces start (one more entry for the end): a
    // setter moves the fields out and back in by these names.
    syntax::Output slot_names;
    syntax::Vec<size_t> name_at;
    // slot_names with the name of slot `k` replaced by `with`.
    void write_names_replacing(size_t k, const syntax::TokenStream& with, syntax::Output& out) const;
    // The slots' type-state parameters, which every setter and
    // missing-field impl lists around the one slot it changes, printed once:
    // `__a , __b , __c ,` in slot order, and the names alone backwards,
    // `__c , __b , __a`, as the impls' generics list them; with where each
    // slot's parameter starts in each.
    syntax::Str params_forward, params_backward;
    syntax::Vec<size_t> forward_at, backward_at;  // by slot
    syntax::Status print_slot_params();
    // Slots [i, j)'s parameters, each with its comma (nothing when i >= j).
    void write_params(size_t i, size_t j, syntax::Output& out) const;
    // Slots [i, j)'s parameters, last first, separated by commas.
    void write_params_backwards(size_t i, size_t j, syntax::Output& out) const;
    // Every slot's parameter with its comma, but `with` for slot `k`'s.
    void write_params_replacing(size_t k, const syntax::TokenStream& with, syntax::Output& out) const;

    // The struct's arguments with a type-state tuple at the position that
    // follows the lifetimes: `'a, «tuple», T`.
    void write_args_with(const syntax::Writer& tuple, syntax::Output& out) const;

    // What `Self` in the user's field types, defaults and transforms is
    // emitted as: the struct's type, with a turbofish in expressions.
    syntax::TokenStream self_type;
    syntax::TokenStream self_expr;
    syntax::TokenStream type_tokens(const syntax::Type& t) const;
    syntax::TokenStream expr_tokens(const syntax::Expr& e) const;
    syntax::TokenStream pat_tokens(const syntax::Pat& p) const;

    size_t lifetime_count() const { return generics->lifetime_count(); }

    // `#[allow(deprecated)]` when the struct or one of its fields is
    // `#[deprecated]`, else nothing: on the impls that name the struct and
    // its fields, which the user cannot mark themselves. Their own uses are
    // theirs to be warned about.
    syntax::TokenStream deprecated_allow;
    // `#[allow(single_use_lifetimes)]` when the struct has lifetimes, else
    // nothing: on the impls that may name one of them only once (the
    // builder's `Clone`, a missing-field `build` that converts), where the
    // lint would point at the user's lifetime.
    syntax::TokenStream single_use_allow;
};

}  // namespace stepforge

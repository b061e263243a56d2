// Golden expansions of each generator, compared token by token.
#include <gtest/gtest.h>

#include "derive_fixture.h"
#include "syntax/print.h"

namespace stepforge::testing {
namespace {

// Has one field of each kind the builder treats differently: `a` and `d` are required, `b` is
// optional, and `k` is skipped, so the builder's tuple has three slots for four fields. The
// default of `k` reads `a`, and `d` uses both generic parameters.
const char* const kWorked = R"(
    struct Foo<'x, T> {
        a: i32,
        #[builder(default)] b: String,
        #[builder(default = a + 1, setter(skip))] k: i32,
        d: &'x T,
    }
)";

// The impl for a missing field must match exactly one state of the builder, the one where that
// field is the first required one not set. The field's own slot is `()`, required fields before it
// are filled, and optional ones and those after it stay generic. With both `a` and `d` unset only
// the impl for `a` applies, so a call to `build()` meets one deprecated method, whose extra
// argument is of an enum without values.
TEST(MissingField, WorkedExampleWithLifetimeAndTypeParameter) {
    Model m(kWorked);
    ASSERT_TRUE(m.info) << m.error;
    // Both sides are compared as flat token text, so the layout of the raw string is free, but
    // trailing commas and the order of the generic parameters count.
    EXPECT_EQ(m.written(&StructInfo::required_field_impl, "a"), flat_source(R"(
        #[doc(hidden)]
        #[allow(dead_code, non_camel_case_types, non_snake_case)]
        pub enum FooBuilder_Error_Missing_required_field_a {}
        #[doc(hidden)]
        #[allow(dead_code, non_camel_case_types, missing_docs, clippy::panic)]
        impl<'x, __d, __b, T> FooBuilder<'x, ((), __b, __d,), T> {
            #[deprecated(note = "Missing required field a")]
            pub fn build(self, _: FooBuilder_Error_Missing_required_field_a) -> Foo<'x, T> {
                panic!();
            }
        })"));
    // Now `a` comes earlier and is required, so its slot is `(i32,)`. The optional `b` may or may
    // not be set and keeps its parameter `__b`.
    EXPECT_EQ(m.written(&StructInfo::required_field_impl, "d"), flat_source(R"(
        #[doc(hidden)]
        #[allow(dead_code, non_camel_case_types, non_snake_case)]
        pub enum FooBuilder_Error_Missing_required_field_d {}
        #[doc(hidden)]
        #[allow(dead_code, non_camel_case_types, missing_docs, clippy::panic)]
        impl<'x, __b, T> FooBuilder<'x, ((i32,), __b, (),), T> {
            #[deprecated(note = "Missing required field d")]
            pub fn build(self, _: FooBuilder_Error_Missing_required_field_d) -> Foo<'x, T> {
                panic!();
            }
        })"));
}

// Without generics of its own the struct adds nothing around the slots, and the impl header lists
// only the slots that are still open. The expected pieces end in mid-item, with braces left open,
// which is why they go through `flat_fragment` and not through the lexer.
TEST(MissingField, HeadersWithoutGenerics) {
    Model m(R"(struct Foo { a: i32, #[builder(default)] b: String, d: bool })");
    ASSERT_TRUE(m.info) << m.error;
    EXPECT_NE(m.written(&StructInfo::required_field_impl, "a").find(flat_fragment("impl<__d, __b> FooBuilder<((), __b, __d,)>")),
              std::string::npos);
    EXPECT_NE(m.written(&StructInfo::required_field_impl, "d").find(flat_fragment("impl<__b> FooBuilder<((i32,), __b, (),)>")),
              std::string::npos);
    // With a single field no slot stays open, so `impl` must come without an empty `<>`. The comma
    // in `((),)` is what makes it a tuple of one slot and not just `()`.
    Model one(R"(struct Foo { a: i32 })");
    EXPECT_NE(one.written(&StructInfo::required_field_impl, "a").find(flat_fragment("impl FooBuilder<((),)> {")),
              std::string::npos);
    Model raw(R"(struct Foo { r#type: i32 })");
    // A raw name loses its `r#` where it becomes part of a longer identifier, since `r#` may only
    // stand at the start of one. The note shown to the user keeps the field as written.
    std::string out = raw.written(&StructInfo::required_field_impl, "r#type");
    EXPECT_NE(out.find("FooBuilder_Error_Missing_required_field_type"), std::string::npos);
    EXPECT_NE(out.find("\"Missing required field r#type\""), std::string::npos);
    // An optional field breaks the caller's contract: an error, not a crash.
    syntax::Output unused;
    EXPECT_FALSE(m.info->required_field_impl(m.field("b"), unused).ok());
}

// Here every required slot is filled, while the optional slot is bound by the helper trait, so
// `build` exists whether or not `b` was set. The fields are bound in the struct's order because a
// default may read an earlier field: `k` is `a + 1`, so `a` must already be unwrapped from its
// slot, and `a` = 4 gives `k` = 5. `k` has no slot to take its type from, hence the written `i32`.
TEST(BuildMethod, WorkedExample) {
    Model m(kWorked);
    ASSERT_TRUE(m.info) << m.error;
    EXPECT_EQ(m.written(&StructInfo::build_method_impl), flat_source(R"(
        #[allow(dead_code, non_camel_case_types, missing_docs)]
        impl<'x, __b: FooBuilder_Optional<String>, T> FooBuilder<'x, ((i32,), __b, (&'x T,),), T> {
            #[allow(clippy::default_trait_access)]
            pub fn build(self) -> Foo<'x, T> {
                let (a, b, d,) = self.fields;
                let a = a.0;
                let b = FooBuilder_Optional::into_value(b, || ::core::default::Default::default());
                let k: i32 = a + 1;
                let d = d.0;
                Foo { a, b, k, d }
            }
        })"));
}

TEST(BuildMethod, EmptyAndAllSkippedAndDocs) {
    // No fields means no slots: the state is `()`, and `build` still unpacks it with a `()`
    // pattern.
    Model empty("struct Foo {}");
    EXPECT_EQ(empty.written(&StructInfo::build_method_impl), flat_source(R"(
        #[allow(dead_code, non_camel_case_types, missing_docs)]
        impl FooBuilder<()> {
            #[allow(clippy::default_trait_access)]
            pub fn build(self) -> Foo { let () = self.fields; Foo {} }
        })"));
    // The defaults for all fields skip both of them, so the state is `()` again, but each field
    // still gets its `let` with a type and appears in the struct literal.
    Model skipped(R"(#[builder(field_defaults(setter(skip), default))] struct Foo { a: u8, b: u8 })");
    ASSERT_TRUE(skipped.info) << skipped.error;
    std::string out = skipped.written(&StructInfo::build_method_impl);
    EXPECT_NE(out.find(flat_fragment("let () = self.fields;")), std::string::npos);
    EXPECT_NE(out.find(flat_fragment("let a: u8 = ::core::default::Default::default(); let b: u8 =")), std::string::npos);
    EXPECT_NE(out.find(flat_fragment("Foo { a, b }")), std::string::npos);

    // The next three cases separate the sources of the method's doc: `doc` turns on the stock
    // sentence, `build_method_doc` gives its own text without needing `doc`, and a text for
    // `builder_method_doc` must not put any doc on `build`.
    Model doc(R"(#[builder(doc)] struct Foo { a: u8 })");
    EXPECT_NE(doc.written(&StructInfo::build_method_impl)
                  .find(flat_fragment("#[doc = \"Finalise the builder and create its [`Foo`] instance\"]")),
              std::string::npos);
    Model custom(R"(#[builder(build_method_doc = "Makes it")] struct Foo { a: u8 })");
    EXPECT_NE(custom.written(&StructInfo::build_method_impl).find(flat_fragment("#[doc = \"Makes it\"]")), std::string::npos);
    Model none(R"(#[builder(builder_method_doc = "x")] struct Foo { a: u8 })");
    // `flat` puts a space between all tokens, so the search has to be spelled `# [ doc`; `#[doc`
    // could not be found even if the attribute were there.
    EXPECT_EQ(none.written(&StructInfo::build_method_impl).find("# [ doc"), std::string::npos);
}

// Setting `b` changes only its own slot, from `()` to `(u8,)`; the slots `__a` and `__c` pass
// through whatever they hold. The new value takes the name `b` before the old tuple is unpacked,
// so the old slot must be matched by `_` or it would shadow the new one. A second impl covers the
// state where `b` is already filled and offers a deprecated setter that takes a valueless enum, so
// that a repeated call gets a note that names the field.
TEST(Setter, MiddleOfThreeFields) {
    Model m(R"(struct Foo { a: i32, b: u8, c: String })");
    ASSERT_TRUE(m.info) << m.error;
    EXPECT_EQ(m.written(&StructInfo::field_impl, "b"), flat_source(R"(
        #[allow(dead_code, non_camel_case_types, missing_docs)]
        impl<__c, __a> FooBuilder<(__a, (), __c,)> {
            pub fn b(self, b: u8) -> FooBuilder<(__a, (u8,), __c,)> {
                let b = (b,);
                let (a, _, c,) = self.fields;
                FooBuilder { fields: (a, b, c,), phantom: self.phantom, }
            }
        }
        #[doc(hidden)]
        #[allow(dead_code, non_camel_case_types, non_snake_case)]
        pub enum FooBuilder_Error_Repeated_field_b {}
        #[doc(hidden)]
        #[allow(dead_code, non_camel_case_types, missing_docs)]
        impl<__c, __a> FooBuilder<(__a, (u8,), __c,)> {
            #[deprecated(note = "Repeated field b")]
            pub fn b(self, _: FooBuilder_Error_Repeated_field_b) -> FooBuilder<(__a, (u8,), __c,)> {
                self
            }
        })"));
}

// Each row: struct source, field, a fragment the setter output must contain.
struct SetterCase {
    const char* source;
    // Left empty by the cases for the builder's creation, whose generator takes no field.
    const char* field;
    // Passed through `flat_fragment`, so it may stop in the middle of an item.
    const char* fragment;
};

// The slots' tuple stands after the lifetimes and before the type and const parameters, as Rust
// wants lifetimes first. The impl header drops the default in `T: Clone = u8`, which is not
// allowed there. A skipped field has no slot at all: with `s` skipped between `a` and `b`, the
// tuple is `(__a, (),)`.
TEST(Setter, ShapesAndGenerics) {
    // The options change the argument and the stored value, never the slot's type. `strip_bool`
    // takes no argument and stores `true`; `strip_option` with `into` converts first and wraps in
    // `Some` afterwards. A transform replaces the argument list with the closure's own parameters,
    // even when `into` is given, so `|| 5` leaves no argument. Its body runs in a closure called
    // on the spot with a declared return type, and a `return` in it would leave that closure, not
    // the setter.
    const SetterCase cases[] = {
        {"struct Foo<'x, T: Clone = u8> { a: &'x T, b: u8 }", "a",
         "impl<'x, __b, T: Clone> FooBuilder<'x, ((), __b,), T> { pub fn a(self, a: &'x T) -> FooBuilder<'x, ((&'x T,), __b,), T>"},
        {"struct Foo<const N: usize> { a: [u8; N] }", "a", "impl<const N: usize> FooBuilder<((),), N>"},
        {"struct Foo { x: u8 }", "x", "impl FooBuilder<((),)> { pub fn x(self, x: u8) -> FooBuilder<((u8,),)> { let x = (x,); let (_,) = self.fields; FooBuilder { fields: (x,),"},
        {"struct Foo { #[builder(setter(strip_bool))] flag: bool }", "flag", "pub fn flag(self,) -> FooBuilder<((bool,),)> { let flag = (true,);"},
        {"struct Foo { #[builder(setter(strip_option))] x: Option<u8> }", "x", "pub fn x(self, x: u8) -> FooBuilder<((Option<u8>,),)> { let x = (Some(x),);"},
        {"struct Foo { #[builder(setter(strip_option, into))] x: std::option::Option<u8> }", "x", "pub fn x(self, x: impl ::core::convert::Into<u8>) -> FooBuilder<((std::option::Option<u8>,),)> { let x = (Some(x.into()),);"},
        {"struct Foo { #[builder(setter(into))] x: String }", "x", "pub fn x(self, x: impl ::core::convert::Into<String>) -> FooBuilder<((String,),)> { let x = (x.into(),);"},
        {"struct Foo { #[builder(setter(transform = |a: u8, b: u8| a + b))] sum: u8 }", "sum", "pub fn sum(self, a: u8, b: u8) -> FooBuilder<((u8,),)> { #[allow(clippy::redundant_closure_call)] let sum = ((|| -> u8 { a + b })(),);"},
        {"struct Foo { #[builder(setter(into, transform = || 5))] n: u8 }", "n", "pub fn n(self,) -> FooBuilder<((u8,),)> { #[allow(clippy::redundant_closure_call)] let n = ((|| -> u8 { 5 })(),);"},
        {"struct Foo { #[builder(setter(transform = |x: u8| -> u8 { x }))] n: u8 }", "n", "let n = ((|| -> u8 { x })(),);"},
        {"struct Foo { #[builder(setter(doc = \"Sets x\"))] x: u8 }", "x", "{ #[doc = \"Sets x\"] pub fn x(self, x: u8)"},
        {"struct Foo { r#type: u8 }", "r#type", "pub fn r#type(self, r#type: u8)"},
        {"struct Foo { r#type: u8 }", "r#type", "pub enum FooBuilder_Error_Repeated_field_type {}"},
        {"struct Foo { r#type: u8 }", "r#type", "#[deprecated(note = \"Repeated field r#type\")]"},
        {"struct Foo { a: u8, #[builder(default, setter(skip))] s: u8, b: u8 }", "b", "impl<__a> FooBuilder<(__a, (),)>"},
    };
    for (const auto& c : cases) {
        Model m(c.source);
        // A struct without a model ends the whole test, since the generator would be called
        // through a null pointer. A fragment that is not found only fails its row, and the later
        // rows still run.
        ASSERT_TRUE(m.info) << c.source << ": " << m.error;
        std::string out = m.written(&StructInfo::field_impl, c.field);
        EXPECT_NE(out.find(flat_fragment(c.fragment)), std::string::npos) << c.source << "\n got: " << out;
    }
}

// The derive sees tokens, not resolved types, so an alias such as `MaybeU8` is refused like `u8`,
// whatever it stands for. A path that ends in `Option<u8>` is accepted, as a row of the setter
// cases shows.
TEST(Setter, StripOptionNeedsOptionType) {
    for (const char* src : {"struct Foo { #[builder(setter(strip_option))] x: u8 }",
                            "struct Foo { #[builder(setter(strip_option))] x: MaybeU8 }"}) {
        Model m(src);
        // The model itself must build: the wrong type is only noticed when the setter is written.
        ASSERT_TRUE(m.info) << m.error;
        syntax::Output out;
        auto r = m.info->field_impl(m.field("x"), out);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message(), "can't `strip_option` - field is not `Option<...>`");
    }
}

TEST(BuilderCreation, PlainStructAndDocText) {
    Model m(R"(pub struct Foo { x: u8, #[builder(default)] y: String })");
    ASSERT_TRUE(m.info) << m.error;
    // Whitespace inside a string literal is part of its token and is compared exactly, unlike that
    // between tokens. The line breaks and the twenty spaces of indent, also after the last line,
    // are therefore spelled out.
    std::string doc = "\n" + std::string(20, ' ') + "Create a builder for building `Foo`.\n" + std::string(20, ' ') +
                      "On the builder, call `.x(...)`, `.y(...)`(optional) to set the values of the fields.\n" +
                      std::string(20, ' ') + "Finally, call `.build()` to create the instance of `Foo`.\n" +
                      std::string(20, ' ');
    // A new builder starts with `()` in each slot, the optional `y` included. Cloning needs only
    // the state to be `Clone`; the phantom part is made anew, which asks nothing of the struct's
    // parameters.
    EXPECT_EQ(m.written(&StructInfo::builder_creation_impl),
              flat_source(R"(
        impl Foo {
            #[doc = )" + syntax::quote_string(doc) + R"(]
            #[allow(dead_code, clippy::default_trait_access)]
            pub fn builder() -> FooBuilder<((), (),)> {
                FooBuilder { fields: ((), (),), phantom: ::core::default::Default::default(), }
            }
        }
        #[must_use]
        #[doc(hidden)]
        #[allow(dead_code, non_camel_case_types, non_snake_case)]
        pub struct FooBuilder<StepforgeFields> { fields: StepforgeFields, phantom: (), }
        impl<StepforgeFields> Clone for FooBuilder<StepforgeFields> where StepforgeFields: Clone {
            #[allow(clippy::default_trait_access)]
            fn clone(&self) -> Self {
                Self { fields: self.fields.clone(), phantom: ::core::default::Default::default(), }
            }
        })"));
    // `strip_bool` alone, without `default`, makes the field optional in the listing.
    Model flag("struct Foo { #[builder(setter(strip_bool))] f: bool }");
    EXPECT_NE(flag.written(&StructInfo::builder_creation_impl).find("call `.f(...)`(optional) to set"), std::string::npos);
    Model none("struct Foo {}");
    std::string empty_doc = none.written(&StructInfo::builder_creation_impl);
    // With no setters to list, the sentence keeps both spaces around the gap. The text is searched
    // as it is, because `flat_fragment` would reduce them to one.
    EXPECT_NE(empty_doc.find("call  to set"), std::string::npos);
    EXPECT_NE(empty_doc.find(flat_fragment("fn builder() -> FooBuilder<()> { FooBuilder { fields: (),")), std::string::npos);
}

// The builder mirrors the struct's parameters with the slots' parameter put after the lifetimes.
// The phantom tuple names each lifetime as `&'a ()` and each type, but no const parameter. The
// declaration keeps defaults and inline bounds and has no where clause, so a `?Sized` from the
// struct's where clause moves into the parameter list, while the `Send` beside it does not: `U:
// Copy` becomes `U: Copy + ?Sized`.
TEST(BuilderCreation, GenericsPhantomAndWhere) {
    // The `?Sized` rows turn on whether a field may hold the parameter by value, as the slots are
    // tuples and need sized contents. `V` inside `(u8, [V; 1])` counts as held, and so does an
    // argument of `Cell`, `RefCell` or the unknown `Wrapper`; `Box<P>` and raw pointers do not
    // count. For a held parameter the builder drops `?Sized` but keeps the other bounds, and
    // `builder()` adds `where V: Sized`, so the struct's own impl can keep the relaxed header.
    const SetterCase cases[] = {
        {"struct Foo<'a, T: Clone> where T: Send { x: &'a T }", "",
         "impl<'a, T: Clone> Foo<'a, T> where T: Send { #[doc"},
        {"struct Foo<'a, T: Clone> where T: Send { x: &'a T }", "", "fn builder() -> FooBuilder<'a, ((),), T>"},
        {"struct Foo<'a, T: Clone> where T: Send { x: &'a T }", "",
         "struct FooBuilder<'a, StepforgeFields, T: Clone> { fields: StepforgeFields, phantom: (::core::marker::PhantomData<&'a ()>, ::core::marker::PhantomData<T>), }"},
        {"struct Foo<'a, T: Clone> where T: Send { x: &'a T }", "",
         "impl<'a, StepforgeFields, T: Clone> Clone for FooBuilder<'a, StepforgeFields, T> where StepforgeFields: Clone, T: Send {"},
        {"struct Foo<T, const N: usize> { x: [T; N] }", "", "phantom: (::core::marker::PhantomData<T>), }"},
        {"struct Foo<const N: usize = 3> { x: [u8; N] }", "", "struct FooBuilder<StepforgeFields, const N: usize = 3> { fields: StepforgeFields, phantom: (), }"},
        {"struct Foo<const K: bool = true, const L: bool = false> { x: u8 }", "",
         "struct FooBuilder<StepforgeFields, const K: bool = true, const L: bool = false> {"},
        {"struct Foo<'a> { x: &'a u8 }", "", "fn builder() -> FooBuilder<'a, ((),),>"},
        {"struct Foo<'a, T,> { x: &'a T }", "", "fn builder() -> FooBuilder<'a, ((),), T,>"},
        {"struct Foo<'a, T, const N: usize> { x: &'a [T; N] }", "", "fn builder() -> FooBuilder<'a, ((),), T, N>"},
        {"#[builder(doc)] struct Foo { x: u8 }", "",
         "#[must_use] #[doc = \"Builder for [`Foo`] instances.\\n\\nSee [`Foo::builder()`] for more info.\"]"},
        {"#[builder(builder_type_doc = \"B\", builder_method_doc = \"M\")] struct Foo { x: u8 }", "",
         "#[doc = \"M\"] #[allow(dead_code, clippy::default_trait_access)]"},
        {"#[builder(builder_type_doc = \"B\", builder_method_doc = \"M\")] struct Foo { x: u8 }", "", "#[must_use] #[doc = \"B\"]"},
        {"struct r#Foo { x: u8 }", "", "impl r#Foo { #[doc"},
        {"struct r#Foo { x: u8 }", "", "fn builder() -> FooBuilder<((),)>"},
        {"pub(crate) struct Foo { x: u8 }", "", "pub(crate) fn builder()"},
        // A `?Sized` of the where clause reaches the builder's declaration.
        {"struct Own<T, U: Copy> where T: ?Sized, U: ?Sized + Send { p: *const T, q: *const U }", "",
         "struct OwnBuilder<StepforgeFields, T: ?Sized, U: Copy + ?Sized> {"},
        {"struct Own<T> where T: ?Sized { p: *const T }", "",
         "impl<StepforgeFields, T> Clone for OwnBuilder<StepforgeFields, T> where StepforgeFields: Clone, T: ?Sized {"},
        // Held by value: the builder drops the relaxation, `builder()` asks
        // for `Sized`; one behind a pointer keeps it.
        {"struct Aligned<B: ?Sized> { a: [u8; 0], b: B }", "", "impl<B: ?Sized> Aligned<B> {"},
        {"struct Aligned<B: ?Sized> { a: [u8; 0], b: B }", "",
         "fn builder() -> AlignedBuilder<((), (),), B> where B: Sized {"},
        {"struct Aligned<B: ?Sized> { a: [u8; 0], b: B }", "", "struct AlignedBuilder<StepforgeFields, B> {"},
        {"struct Two<P: ?Sized, V: ?Sized + Send> { p: Box<P>, v: (u8, [V; 1]) }", "",
         "struct TwoBuilder<StepforgeFields, P: ?Sized, V: Send> {"},
        {"struct Two<P: ?Sized, V: Send + ?Sized, W: ?Sized> { p: Box<P>, v: V, w: Cell<W> }", "",
         "-> TwoBuilder<((), (), (),), P, V, W> where V: Sized, W: Sized {"},
        {"struct W<T, R> where T: ?Sized, R: Read + ?Sized, R: Debug { t: T, r: RefCell<R> }", "",
         "impl<T, R> W<T, R> where T: ?Sized, R: Read + ?Sized, R: Debug {"},
        {"struct W<T, R> where T: ?Sized, R: Read + ?Sized, R: Debug { t: T, r: RefCell<R> }", "",
         "Clone for WBuilder<StepforgeFields, T, R> where StepforgeFields: Clone, R: Read, R: Debug {"},
        {"struct W<T> where T: ?Sized { t: Wrapper<'static, T> }", "", "struct WBuilder<StepforgeFields, T> {"},
        // Its default may be unsized, and defaults must trail: none is kept.
        {"struct P<H = u8, B: ?Sized = [u8], const N: usize = 2> { h: H, b: B }", "",
         "struct PBuilder<StepforgeFields, H, B, const N: usize> {"},
        {"struct P<H = u8, B: ?Sized = [u8]> { h: H, b: Box<B> }", "",
         "struct PBuilder<StepforgeFields, H = u8, B: ?Sized = [u8]> {"},
        // Projections and function pointers hold no value of the parameter.
        {"struct P<T: ?Sized + Tr> { a: <T as Tr>::X, b: T::Y, c: fn(T) -> T }", "",
         "struct PBuilder<StepforgeFields, T: ?Sized + Tr> {"},
        // A lifetime is named once in `Clone`'s impl.
        {"struct L<'a> { x: &'a u8 }", "",
         "#[allow(single_use_lifetimes)] impl<'a, StepforgeFields,> Clone for LBuilder<'a, StepforgeFields,>"},
    };
    for (const auto& c : cases) {
        Model m(c.source);
        ASSERT_TRUE(m.info) << c.source << ": " << m.error;
        std::string out = m.written(&StructInfo::builder_creation_impl);
        // Several rows share one source and look at different parts of the same output, so a
        // failure prints the source and all that was written.
        EXPECT_NE(out.find(flat_fragment(c.fragment)), std::string::npos) << c.source << "\n got: " << out;
    }
}

// The trait lets `build` treat a set and an unset slot alike. On `()` the default closure runs, on
// `(T,)` it is dropped without being called: with `|| 7`, an empty slot gives 7 and `(3,)` gives
// 3. It is written even for a struct without fields, and only the name's prefix comes from the
// struct.
TEST(HelperTrait, SameForEveryStruct) {
    Model m("struct Foo {}");
    EXPECT_EQ(m.written(&StructInfo::conversion_helper_impl), flat_source(R"(
        #[doc(hidden)]
        #[allow(dead_code, non_camel_case_types, non_snake_case)]
        pub trait FooBuilder_Optional<T> {
            fn into_value<F: FnOnce() -> T>(self, default: F) -> T;
        }
        impl<T> FooBuilder_Optional<T> for () {
            fn into_value<F: FnOnce() -> T>(self, default: F) -> T { default() }
        }
        impl<T> FooBuilder_Optional<T> for (T,) {
            fn into_value<F: FnOnce() -> T>(self, _: F) -> T { self.0 }
        })"));
}

// Follows the whole expansion from `builder()` through the helper trait, the setters in field
// order and the missing-field impls to the real `build`.
TEST(Driver, OrderOfItemsAndNames) {
    std::string out = expand("pub struct Foo { x: u8, #[builder(default)] y: String }");
    size_t builder = out.find("fn builder");
    size_t trait = out.find("pub trait FooBuilder_Optional");
    size_t setter_x = out.find("pub fn x");
    size_t setter_y = out.find("pub fn y");
    size_t missing = out.find("FooBuilder_Error_Missing_required_field_x");
    size_t build = out.find(flat_fragment("pub fn build(self) -> Foo"));
    // A piece that is not found has the position `npos`, the largest value, and so fails the
    // comparison in which it stands on the left. Only `build` never stands there and needs its own
    // check below.
    EXPECT_LT(builder, trait);
    EXPECT_LT(trait, setter_x);
    EXPECT_LT(setter_x, setter_y);
    EXPECT_LT(setter_y, missing);
    EXPECT_LT(missing, build);
    EXPECT_NE(build, std::string::npos);
    // `y` has a default, so no missing-field impl may exist for it.
    EXPECT_EQ(out.find("Missing_required_field_y"), std::string::npos);
    // `match` is a keyword and needs `r#`, but the names composed from it are plain identifiers.
    Model raw("struct r#match { x: u8 }");
    EXPECT_EQ(raw.info->builder_name.text, "matchBuilder");
    EXPECT_EQ(raw.info->helper_trait_name.text, "matchBuilder_Optional");
}

}  // namespace
}  // namespace stepforge::testing

namespace stepforge::testing {
namespace {

// The generated methods stand in impls of the builder, where `Self` would mean the builder and not
// the struct. Each generator therefore has to write the struct's type instead, in field types,
// defaults, and a transform's parameters and body. In a type this is `Port<T>`; in an expression
// it must be `Port::<T>`, because a bare `<` after a name there reads as a comparison.
TEST(SelfType, ReplacedInEveryGenerator) {
    Model m(R"(struct Port<T> {
        next: Option<Box<Self>>,
        #[builder(default = Self::DEFAULT)] p: u16,
        #[builder(default)] list: Vec<Self>,
        #[builder(setter(transform = |other: Option<&Self>| other.map(|o| Self::copy(o))))] t: Option<Box<Self>>,
        last: u8,
    })");
    ASSERT_TRUE(m.info) << m.error;
    // The type shows up twice in a setter, as the argument and inside the filled slot, and both
    // must be replaced.
    std::string setter = m.written(&StructInfo::field_impl, "next");
    EXPECT_NE(setter.find(flat_fragment("pub fn next(self, next: Option<Box<Port<T>>>)")), std::string::npos) << setter;
    EXPECT_NE(setter.find(flat_fragment("(Option<Box<Port<T>>>,)")), std::string::npos) << setter;
    std::string transform = m.written(&StructInfo::field_impl, "t");
    EXPECT_NE(transform.find(flat_fragment("pub fn t(self, other: Option<&Port<T>>)")), std::string::npos) << transform;
    EXPECT_NE(transform.find(flat_fragment("(|| -> Option<Box<Port<T>>> { other.map(|o| Port::<T>::copy(o)) })()")),
              std::string::npos)
        << transform;
    // `last` is the final required field, so the slots of `next` and `t` before it are written out
    // with their replaced types, while the optional `p` and `list` stay generic.
    std::string missing = m.written(&StructInfo::required_field_impl, "last");
    EXPECT_NE(missing.find(flat_fragment("PortBuilder<((Option<Box<Port<T>>>,), __p, __list, (Option<Box<Port<T>>>,), (),), T>")),
              std::string::npos)
        << missing;
    std::string build = m.written(&StructInfo::build_method_impl);
    EXPECT_NE(build.find(flat_fragment("__list: PortBuilder_Optional<Vec<Port<T>>>")), std::string::npos) << build;
    EXPECT_NE(build.find(flat_fragment("into_value(p, || Port::<T>::DEFAULT)")), std::string::npos) << build;
    // The spans of the replacement are those of the `Self` it replaces.
    syntax::Output written;
    m.info->build_method_impl(written);
    const syntax::TokenStream out = published(written);
    size_t replaced = 0;
    for (size_t i = 0; i + 2 < out.size(); ++i) {
        // Only the expression form has a `:` right after the name; in types `<` follows. In
        // `build` that leaves one place, the default of `p`.
        if (out.toks[i].is_ident("Port") && out.toks[i + 1].is_punct(':')) {
            // The model was lexed with a span table, so the user's tokens have real spans and the
            // template's have the call site. A call-site span here would make rustc report errors
            // in the default away from the user's code.
            EXPECT_FALSE(out.toks[i].span.is_call_site());
            ++replaced;
        }
    }
    // Also makes sure that the loop found its token and did not pass by matching nothing.
    EXPECT_EQ(replaced, 1u);
}

// Without parameters the replacement is the bare name, with no empty `<>` after it.
TEST(SelfType, NonGenericStructAndNoSelf) {
    Model m(R"(struct Node { #[builder(default)] next: Option<Box<Self>>, v: u8 })");
    ASSERT_TRUE(m.info) << m.error;
    EXPECT_NE(m.written(&StructInfo::build_method_impl).find(flat_fragment("__next: NodeBuilder_Optional<Option<Box<Node>>>")),
              std::string::npos);
}

}  // namespace
}  // namespace stepforge::testing

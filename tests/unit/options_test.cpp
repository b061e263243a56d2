// Every option error: its message and the source text it points at.
#include <gtest/gtest.h>

#include "derive_fixture.h"

namespace stepforge::testing {
namespace {

// An unsupported shape is reported at the whole item, with its attributes and visibility, as the
// enum and union rows show. Input left over after a complete struct is reported at one token
// instead.
TEST(Shapes, RejectedAtTheWholeItem) {
    const ErrorCase cases[] = {
        {"struct Foo;", "Stepforge is not supported for unit structs", "struct Foo;"},
        {"struct Foo(i32);", "Stepforge is not supported for tuple structs", "struct Foo(i32);"},
        {"#[builder(doc)] enum E { A }", "Stepforge is not supported for enums", "#[builder(doc)] enum E { A }"},
        {"pub union U { a: u8 }", "Stepforge is not supported for unions", "pub union U { a: u8 }"},
        {"struct Foo {} struct Bar {}", "unexpected token", "struct"},
    };
    for (const auto& c : cases) check(c);
    // Braces with no fields are a supported shape, unlike `struct Foo;`. No diagnostics means the
    // derive accepted the item.
    EXPECT_TRUE(diagnostics("struct Foo {}").empty());
}

TEST(FieldOptions, Errors) {
    // Each row holds the source, the message and the source text the error points at. That text
    // depends on the form of the option: an unknown flag is marked at its word, an unknown `foo =
    // 1` as a whole, and an unknown group `other(x)` only at its name. A skipped field needs an
    // explicit default, and strip_bool does not stand in for one. `field_defaults` is a group for
    // the struct attribute and is unknown on a field.
    const ErrorCase cases[] = {
        {"struct F { #[builder = 1] a: u8 }", "expected expression, found `=`", "="},
        {"struct F { #[builder[default]] a: u8 }", "Expected (<...>)", "[default]"},
        {"struct F { #[builder(a::default)] a: u8 }", "Expected identifier", "a::default"},
        {"struct F { #[builder(<u8>::default)] a: u8 }", "Expected identifier", "<u8>::default"},
        {"struct F { #[builder(<u8>::default = 3)] a: u8 }", "Expected identifier", "<u8>::default"},
        {"struct F { #[builder(<u8>::setter(into))] a: u8 }", "Illegal builder setting group < u8 >::setter", "<u8>::setter"},
        {"struct F { #[builder(default_code = 5)] a: u8 }", "Expected string", "5"},
        {"struct F { #[builder(skip)] a: u8 }", "Unknown parameter \"skip\"", "skip"},
        {"struct F { #[builder(setter(into), foo)] a: u8 }", "Unknown parameter \"foo\"", "foo"},
        {"struct F { #[builder(foo = 1)] a: u8 }", "Unknown parameter \"foo\"", "foo = 1"},
        {"struct F { #[builder(other(x))] a: u8 }", "Illegal builder setting group name other", "other"},
        {"struct F { #[builder(a::b(x))] a: u8 }", "Illegal builder setting group a::b", "a::b"},
        {"struct F { #[builder(!(x))] a: u8 }", "Expected simple identifier", "(x)"},
        {"struct F { #[builder(!a::b)] a: u8 }", "Expected identifier", "a::b"},
        {"struct F { #[builder(!skip)] a: u8 }", "Unknown setting", "skip"},
        {"struct F { #[builder(-default)] a: u8 }", "Expected (<...>=<...>)", "-default"},
        {"struct F { #[builder(setter(skip))] a: u8 }",
         "#[builder(skip)] must be accompanied by default or default_code", "skip"},
        {"struct F { #[builder(setter(skip, strip_bool))] a: bool }",
         "#[builder(skip)] must be accompanied by default or default_code", "skip"},
        {"struct F { #[builder(field_defaults(default))] x: u8 }", "Illegal builder setting group name field_defaults",
         "field_defaults"},
    };
    for (const auto& c : cases) check(c);
}

TEST(FieldOptions, DefaultCodeErrorsPointAtTheString) {
    // `1 +` lexes but is no complete expression, so the error is placed on the whole string
    // literal, quotes included.
    auto d = diagnostics(R"(struct F { #[builder(default_code = "1 +")] a: u8 })");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].at, "\"1 +\"");
    // Here the decoded code is `"open`, an unterminated string that already fails in the lexer.
    // That error carries the call site and not the literal's position.
    auto lexing = diagnostics(R"(struct F { #[builder(default_code = "\"open")] a: u8 })");
    ASSERT_EQ(lexing.size(), 1u);
    EXPECT_EQ(lexing[0].at, "<call site>");
}

TEST(FieldOptions, ConflictsCarryEveryMessage) {
    // A conflict gives one leading message that names every option involved, then one note for
    // each of the others. Which option leads does not follow the source order: strip_bool leads
    // here although strip_option is written before it, and the list puts transform before
    // strip_option.
    auto d = diagnostics("struct F { #[builder(setter(strip_option, strip_bool, transform = |x: i32| x != 0))] a: bool }");
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].message, "strip_bool conflicts with transform, strip_option");
    EXPECT_EQ(d[0].at, "strip_bool");
    EXPECT_EQ(d[1].message, "transform set here");
    EXPECT_EQ(d[1].at, "transform");
    EXPECT_EQ(d[2].message, "strip_option set here");
    EXPECT_EQ(d[2].at, "strip_option");

    // These rows state only the leading message. In the first one strip_option leads although
    // transform is written before it.
    const ErrorCase pairs[] = {
        {"struct F { #[builder(setter(transform = |x: u8| Some(x), strip_option))] a: Option<u8> }",
         "strip_option conflicts with transform", "strip_option"},
        {"struct F { #[builder(setter(strip_bool, transform = || true))] a: bool }",
         "strip_bool conflicts with transform", "strip_bool"},
        {"struct F { #[builder(setter(strip_bool, strip_option))] a: bool }",
         "strip_bool conflicts with strip_option", "strip_bool"},
    };
    for (const auto& c : pairs) check(c);

    // A conflict with an option from field_defaults points into the struct attribute.
    auto from_defaults = diagnostics(
        "#[builder(field_defaults(setter(strip_option)))] struct F { #[builder(setter(transform = |x: u8| Some(x)))] a: Option<u8> }");
    // strip_option is inherited and transform is the field's own, yet strip_option still leads.
    // The word occurs only in the struct attribute, so the position must lie there.
    ASSERT_EQ(from_defaults.size(), 2u);
    EXPECT_EQ(from_defaults[0].message, "strip_option conflicts with transform");
    EXPECT_EQ(from_defaults[0].at, "strip_option");
    // Inherited options are applied before the field's own, so `!strip_option` clears the
    // inherited flag and transform is left without a conflict.
    EXPECT_TRUE(diagnostics("#[builder(field_defaults(setter(strip_option)))] struct F { "
                            "#[builder(setter(!strip_option, transform = |x: u8| Some(x)))] a: Option<u8> }")
                    .empty());
    // The same holds between two attributes on one field: they add up in order, and conflicts are
    // judged on the final state. Checking after each single option would depend on the order
    // inside the second attribute.
    EXPECT_TRUE(diagnostics("struct F { #[builder(setter(strip_option))] #[builder(setter(!strip_option, "
                            "transform = |x: i32| Some(x)))] a: Option<i32> }")
                    .empty());
}

// A strip_bool setter takes no argument and sets true, so leaving it out has to mean false. An
// explicit default would compete with that, even when it comes from field_defaults.
TEST(FieldOptions, StripBoolWithDefault) {
    auto d = diagnostics("#[builder(field_defaults(default))] struct F { #[builder(setter(strip_bool))] a: bool }");
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].message, "cannot set both strip_bool and default - default is assumed to be false");
    EXPECT_EQ(d[0].at, "strip_bool");
    EXPECT_EQ(d[1].message, "default set here");
    EXPECT_EQ(d[1].at, "default");  // the word in the struct's field_defaults
    // A default with a value is marked at the value, here `true`. The bare `default` above has
    // none, so the word itself is marked.
    auto own = diagnostics("struct F { #[builder(default = true, setter(strip_bool))] a: bool }");
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[1].at, "true");
}

TEST(SetterOptions, Errors) {
    // A flag given while it is already on is an error, also when it was switched on by
    // field_defaults. The row that repeats skip adds a default so that the missing-default error
    // cannot arise instead. Not every name can be negated: `!into` and `!transform` are unknown,
    // while `auto_into` and `doc` are refused as plain flags although their negations pass below.
    // strip_option on a field that is no Option is marked at the field's type and not at the
    // option.
    const ErrorCase cases[] = {
        {"struct F { #[builder(setter(into, into))] a: u8 }",
         "Illegal setting - field is already calling into() on the argument", "into"},
        {"#[builder(field_defaults(setter(into)))] struct F { #[builder(setter(into))] a: u8 }",
         "Illegal setting - field is already calling into() on the argument", "into"},
        {"struct F { #[builder(setter(skip, skip), default)] a: u8 }", "Illegal setting - field is already skipped", "skip"},
        {"struct F { #[builder(setter(strip_option, strip_option))] a: Option<u8> }",
         "Illegal setting - field is already putting the argument in Some(...)", "strip_option"},
        {"struct F { #[builder(setter(strip_bool, strip_bool))] a: bool }",
         "Illegal setting - field is already zero arguments setter, sets the field to true", "strip_bool"},
        {"struct F { #[builder(setter(!into))] a: u8 }", "Unknown setting", "into"},
        {"struct F { #[builder(setter(!transform))] a: u8 }", "Unknown setting", "transform"},
        {"struct F { #[builder(setter(auto_into))] a: u8 }", "Unknown setter parameter \"auto_into\"", "auto_into"},
        {"struct F { #[builder(setter(doc))] a: u8 }", "Unknown setter parameter \"doc\"", "doc"},
        {"struct F { #[builder(setter(skip = true))] a: u8 }", "Unknown parameter \"skip\"", "skip = true"},
        {"struct F { #[builder(setter(skip()))] a: u8 }", "Expected (<...>=<...>)", "skip()"},
        {"struct F { #[builder(setter(-skip))] a: u8 }", "Expected (<...>=<...>)", "-skip"},
        {"struct F { #[builder(setter(!a::skip))] a: u8 }", "Expected identifier", "a::skip"},
        {"struct F { #[builder(setter(<u8>::into))] a: u8 }", "Expected identifier", "<u8>::into"},
        {"struct F { #[builder(setter(a::b = 1))] a: u8 }", "Expected identifier", "a::b"},
        {"struct F { #[builder(setter(!(x)))] a: u8 }", "Expected simple identifier", "(x)"},
        {"struct F { #[builder(setter(strip_option))] a: u8 }", "can't `strip_option` - field is not `Option<...>`", "u8"},
    };
    for (const auto& c : cases) check(c);
    // Negating something that was never on is accepted, and so is `!auto_into` after an inherited
    // into.
    for (const char* ok : {"struct F { #[builder(setter(!doc, !skip, !auto_into, !strip_option, !strip_bool))] a: u8 }",
                           "#[builder(field_defaults(setter(into)))] struct F { #[builder(setter(!auto_into))] a: u8 }"})
        EXPECT_TRUE(diagnostics(ok).empty()) << ok;
}

TEST(TransformOptions, Errors) {
    // Only the parameter without a type is marked: in `|x: i32, y|` that is `y`. With `async move`
    // the async error is the one reported.
    const ErrorCase cases[] = {
        {"struct F { #[builder(setter(transform = some_function))] a: u8 }", "Expected closure", "some_function"},
        {"struct F { #[builder(setter(transform = |x: i32, y| x + y))] a: i32 }",
         "Transform closure must explicitly declare types", "y"},
        {"struct F { #[builder(setter(transform = async |x: i32| x))] a: i32 }", "Transform closure cannot be async",
         "async"},
        {"struct F { #[builder(setter(transform = async move |x: i32| x))] a: i32 }",
         "Transform closure cannot be async", "async"},
        {"struct F { #[builder(setter(transform = move |x: i32| x))] a: i32 }", "Transform closure cannot be move",
         "move"},
    };
    for (const auto& c : cases) check(c);
    // What counts is the type annotation, not the shape of the parameter: a tuple pattern with a
    // type passes, and so do a closure with no parameters and one with a declared return type.
    for (const char* ok : {"struct F { #[builder(setter(transform = |(a, b): (i32, i32)| a + b))] a: i32 }",
                           "struct F { #[builder(setter(transform = || 5))] a: i32 }",
                           "struct F { #[builder(setter(transform = |x: i32| -> i64 { x as i64 }))] a: i64 }"})
        EXPECT_TRUE(diagnostics(ok).empty()) << ok;
}

TEST(StructOptions, Errors) {
    // The struct attribute has its own set of names: setter is known only inside field_defaults,
    // whose content is checked like field options, so `foo` there is an unknown parameter.
    // Negation does not exist at this level, so `!doc` is refused for its form and not for its
    // name. A valid first attribute does not stop the second from being checked.
    const ErrorCase cases[] = {
        {"#[builder(doc = true)] struct F { a: u8 }", "Unknown parameter \"doc\"", "doc = true"},
        {"#[builder(!doc)] struct F { a: u8 }", "Expected (<...>=<...>)", "!doc"},
        {"#[builder(setter(into))] struct F { a: u8 }", "Illegal builder setting group name setter", "setter"},
        {"#[builder(field_defaults(foo))] struct F { a: u8 }", "Unknown parameter \"foo\"", "foo"},
        {"#[builder[doc]] struct F { a: u8 }", "Expected (<...>)", "[doc]"},
        {"#[builder(a::doc)] struct F { a: u8 }", "Expected identifier", "a::doc"},
        {"#[builder(<u8>::doc)] struct F { a: u8 }", "Expected identifier", "<u8>::doc"},
        {"#[builder(x::y = 1)] struct F { a: u8 }", "Expected identifier", "x::y"},
        {"#[builder(a::b(c))] struct F { a: u8 }", "Illegal builder setting group a::b", "a::b"},
        {"#[builder(other)] struct F { a: u8 }", "Unknown parameter \"other\"", "other"},
        {"#[builder(doc, builder_type_doc = \"T\")] #[builder(bad)] struct F { a: u8 }", "Unknown parameter \"bad\"",
         "bad"},
        // Struct-level errors come before field errors.
        {"#[builder(bad)] struct F { #[builder(worse)] a: u8 }", "Unknown parameter \"bad\"", "bad"},
        // Only the first field's error is reported.
        {"struct F { #[builder(one)] a: u8, b: u8, #[builder(three)] c: u8 }", "Unknown parameter \"one\"", "one"},
        {"struct F { a: u8, #[builder(setter(strip_option))] b: u8, c: u8, #[builder(setter(strip_option))] d: u8 }",
         "can't `strip_option` - field is not `Option<...>`", "u8"},
    };
    for (const auto& c : cases) check(c);
    // An attribute without a list and one with an empty list both mean no options, and they may be
    // repeated on the same field.
    for (const char* ok : {"#[builder] struct F { a: u8 }", "#[builder()] struct F { #[builder] #[builder()] a: u8 }",
                           "#[builder(field_defaults(setter(into)))] struct F { a: u8 }"})
        EXPECT_TRUE(diagnostics(ok).empty()) << ok;
}

// Given again, a value replaces the earlier one (across attributes and the
// struct's field_defaults too), a negation never fails, and a flag may come
// back after it was switched off. (A flag given while on fails: above.)
TEST(RepeatedOptions, ValuesReplaceAndNegationsNeverFail) {
    // Each row pairs a source with a fragment its expansion must contain. `default` and
    // `default_code` fill the same slot: the inherited 1 gives way to the string "3", whose text
    // becomes the code `|| 3`. A later bare `default` likewise drops the value 1 and goes back to
    // Default::default(). In the last row `!auto_into` switches into off, which is why the second
    // into is not refused as a repeat and the setter still takes `impl Into<u8>`.
    const std::pair<const char*, const char*> cases[] = {
        {"struct F { #[builder(default = 1, default = 2)] a: u8 }", "into_value(a, || 2)"},
        {"#[builder(field_defaults(default = 1))] struct F { #[builder(default_code = \"3\")] a: u8 }",
         "into_value(a, || 3)"},
        {"struct F { #[builder(default = 1)] #[builder(default)] a: u8 }",
         "into_value(a, || ::core::default::Default::default())"},
        {"struct F { #[builder(setter(doc = \"x\", doc = \"y\"))] a: u8 }", "#[doc = \"y\"] pub fn a"},
        {"#[builder(builder_method_doc = \"a\", builder_method_doc = \"b\")] struct F {}", "#[doc = \"b\"]"},
        {"#[builder(doc, doc)] struct F {}", "#[doc = \"Builder for"},
        {"struct F { #[builder(setter(!skip, !skip, !doc))] a: u8 }", "pub fn a(self, a: u8)"},
        {"struct F { #[builder(setter(into, !auto_into, into))] a: u8 }", "pub fn a(self, a: impl ::core::convert::Into<u8>)"},
    };
    for (auto [src, fragment] : cases) {
        std::string out = expand(src);
        // A substring is enough, so the rest of the expansion may change without breaking a row.
        // The whole output is printed on failure.
        EXPECT_NE(out.find(flat_fragment(fragment)), std::string::npos) << src << "\n got: " << out;
    }
}

TEST(FieldNamedBuild, IsReportedAtItsName) {
    // The raw spelling `r#build` names the same method as `build`, so it conflicts too, and the
    // marked text keeps the `r#` as written.
    const ErrorCase cases[] = {
        {"struct F { build: u8 }", "field name `build` conflicts with the builder's `build` method; rename the field",
         "build"},
        {"struct F { a: u8, r#build: u8 }",
         "field name `build` conflicts with the builder's `build` method; rename the field", "r#build"},
    };
    for (const auto& c : cases) check(c);
    // A skipped field gets no setter, so nothing clashes with the `build` method. The default is
    // there because skip is refused without one.
    EXPECT_TRUE(diagnostics("struct F { #[builder(default, setter(skip))] build: u8 }").empty());
}

}  // namespace
}  // namespace stepforge::testing

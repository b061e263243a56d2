// The options that name the generated API, setter affixes and fallbacks:
// what each error covers, how the lists sit among other options, and the
// names the expansion then uses.
#include <gtest/gtest.h>

#include "derive_fixture.h"
#include "syntax/print.h"

namespace stepforge::testing {
namespace {

TEST(ApiOptions, ErrorsCoverTheirPlace) {
    const ErrorCase cases[] = {
        // Values: the whole value, whatever it is.
        {"#[builder(builder_method(name = a::b))] struct F { a: u8 }", "expected an identifier", "a::b"},
        {"#[builder(builder_method(name = x y))] struct F { a: u8 }", "expected an identifier", "x y"},
        {"#[builder(builder_type(name = crate))] struct F { a: u8 }", "expected an identifier", "crate"},
        {"#[builder(builder_type(name = fn))] struct F { a: u8 }", "expected an identifier", "fn"},
        {"#[builder(build_method(name = ))] struct F { a: u8 }", "expected an identifier", "<call site>"},
        {"#[builder(build_method(vis = \"pub(in)\"))] struct F { a: u8 }",
         "expected a visibility in a string, such as \"pub(crate)\"", "\"pub(in)\""},
        {"#[builder(build_method(vis = \"\\\"\"))] struct F { a: u8 }",
         "expected a visibility in a string, such as \"pub(crate)\"", "\"\\\"\""},
        // Words: an assignment whole, a bare word alone.
        {"#[builder(build_method(nam = x, into))] struct F { a: u8 }", "Unknown parameter \"nam\"", "nam = x"},
        {"#[builder(builder_type(into = Box<u8>))] struct F { a: u8 }", "Unknown parameter \"into\"",
         "into = Box<u8>"},
        {"#[builder(build_method(vis))] struct F { a: u8 }", "Unknown parameter \"vis\"", "vis"},
        {"#[builder(build_method(name(x)))] struct F { a: u8 }", "Expected (<...>=<...>)", "name(x)"},
        {"#[builder(build_method(name == x))] struct F { a: u8 }", "Expected (<...>=<...>)", "name == x"},
        // Repeated within one list, never across lists.
        {"#[builder(build_method(into = HashMap<K, V>, into))] struct F { a: u8 }", "duplicate `into`", "into"},
        {"#[builder(build_method(name = a, vis = \"\", name = b))] struct F { a: u8 }", "duplicate `name`",
         "name = b"},
        {"#[builder(build_method(into = Vec<>>))] struct F { a: u8 }", "expected `,`, found `>`", ">"},
        // Setter affixes and fallbacks.
        {"struct F { #[builder(setter(prefix = b\"x\"))] a: u8 }", "expected a string", "b\"x\""},
        {"struct F { #[builder(setter(suffix = concat!(\"x\")))] a: u8 }", "expected a string", "concat!(\"x\")"},
        {"struct F { #[builder(setter(strip_option(fallback = a::b)))] a: Option<u8> }", "expected an identifier",
         "a::b"},
        {"struct F { #[builder(setter(strip_option(fallback)))] a: Option<u8> }", "Unknown parameter \"fallback\"",
         "fallback"},
        {"struct F { #[builder(setter(strip_option(!fallback)))] a: Option<u8> }", "Expected (<...>=<...>)",
         "!fallback"},
        {"struct F { #[builder(setter(strip_option(fallback = x, fallback = y)))] a: Option<u8> }",
         "duplicate `fallback`", "fallback = y"},
        {"struct F { #[builder(setter(!fallback))] a: Option<u8> }", "Unknown setting", "fallback"},
        {"struct F { #[builder(setter(prefix = \"x\", suffix = \"-\"))] a: u8 }",
         "setter name `xa-` is not an identifier", "\"-\""},
        {"struct F { #[builder(setter(prefix = \"-\", suffix = \"x\"))] a: u8 }",
         "setter name `-ax` is not an identifier", "\"-\""},
    };
    for (const auto& c : cases) check(c);
}

// The lists' contents are read apart from the rest of the attribute, which
// is read as before around them.
TEST(ApiOptions, ListsAmongOtherOptions) {
    Model m(R"rust(
        #[builder(doc, build_method(into = HashMap<u8, Self>, name = r#final), field_defaults(default))]
        #[builder(builder_type(vis = r"pub(crate)"), builder_method(name = start))]
        struct F { a: u8 }
    )rust");
    ASSERT_TRUE(m.info) << m.error;
    const TypeBuilderAttr& o = m.info->type_options;
    EXPECT_TRUE(o.doc);
    EXPECT_TRUE(o.field_defaults.default_);
    ASSERT_TRUE(o.build_method.into_type);
    EXPECT_EQ(flat(syntax::to_tokens(*o.build_method.into_type)), flat_source("HashMap<u8, Self>"));
    EXPECT_EQ(m.info->build_method_name.text, "r#final");
    EXPECT_EQ(m.info->builder_method_name.text, "start");
    EXPECT_EQ(flat(m.info->builder_type_vis), flat_source("pub(crate)"));

    // An error outside the lists is the parser's, where it was.
    auto d = diagnostics("#[builder(build_method(into = Box<Self>), doc +)] struct F { a: u8 }");
    auto without = diagnostics("#[builder(doc +)] struct F { a: u8 }");
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(without.size(), 1u);
    EXPECT_EQ(d[0].message, without[0].message);
    // A list that is no item of its own is parsed as an expression.
    auto inner = diagnostics("#[builder(field_defaults(build_method(name = x)))] struct F { a: u8 }");
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0].message, "Illegal builder setting group name build_method");
}

// A later attribute replaces the sub-options it gives: `into` and
// `into = T` are one sub-option.
TEST(ApiOptions, LaterListsReplaceSubOptions) {
    Model m(R"(
        #[builder(build_method(into = Box<Self>, name = finish))]
        #[builder(build_method(into))]
        struct F { a: u8 }
    )");
    ASSERT_TRUE(m.info) << m.error;
    const ApiOptions& b = m.info->type_options.build_method;
    EXPECT_TRUE(b.into.has_value());
    EXPECT_FALSE(b.into_type);
    EXPECT_EQ(m.info->build_method_name.text, "finish");
}

TEST(ApiOptions, GeneratedDocsNameTheApiAsCalled) {
    Model m(R"(
        #[builder(doc, builder_method(name = start), build_method(name = finish))]
        #[builder(field_defaults(setter(prefix = "with_")))]
        struct F { r#type: u8, #[builder(setter(prefix = "", suffix = "ve"))] mo: u8, #[builder(default)] c: u8 }
    )");
    ASSERT_TRUE(m.info) << m.error;
    syntax::Output out;
    ASSERT_TRUE(m.info->builder_creation_impl(out).ok());
    std::string creation = flat(out);
    EXPECT_NE(creation.find("call `.with_type(...)`, `.r#move(...)`, `.with_c(...)`(optional) to set"),
              std::string::npos)
        << creation;
    EXPECT_NE(creation.find("Finally, call `.finish()` to create"), std::string::npos) << creation;
    EXPECT_NE(creation.find("See [`F::start()`] for more info."), std::string::npos) << creation;
    EXPECT_NE(creation.find(flat_source("fn start() -> FBuilder")), std::string::npos) << creation;
}

// The generic result of a bare `into` takes a name no parameter of the
// impls has: not a field's slot, not the struct's own.
TEST(ApiOptions, ConversionParameterAvoidsTakenNames) {
    std::string out = expand(R"(
        #[builder(build_method(into))]
        struct F<__R_> { R: u8, x: __R_ }
    )");
    EXPECT_NE(out.find(flat_source("fn build<__R__>(self) -> __R__ where F<__R_>: ::core::convert::Into<__R__>")),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(flat_fragment("fn build<__R__>(self, _: FBuilder_Error_Missing_required_field_R) -> __R__ {")),
              std::string::npos)
        << out;
}

// A struct's fields may share a plain name only in rustc's eyes: the
// derive leaves that to rustc and compares composed names and fallbacks.
TEST(ApiOptions, PlainNamesAreNotCompared) {
    EXPECT_TRUE(diagnostics("struct F { a: u8, a: u8 }").empty());
    auto d = diagnostics("struct F { a: u8, #[builder(setter(prefix = \"\"))] a: u8, #[builder(setter(suffix = \"\"))] a: u8 }");
    EXPECT_TRUE(d.empty());
}

}  // namespace
}  // namespace stepforge::testing

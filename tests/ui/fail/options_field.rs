// Errors in a field's `#[builder(...)]` options, each at the token that
// is wrong. Every struct has one error: only the first one is reported.
use stepforge::Stepforge;

#[derive(Stepforge)]
struct NotAList {
    #[builder = 1] //~ ERROR @15 expected expression, found `=`
    a: u8,
}

#[derive(Stepforge)]
struct Brackets {
    #[builder[default]] //~ ERROR @14 Expected (<...>)
    a: u8,
}

#[derive(Stepforge)]
struct PathName {
    #[builder(a::default)] //~ ERROR @15 Expected identifier
    a: u8,
}

#[derive(Stepforge)]
struct CodeNotString {
    #[builder(default_code = 5)] //~ ERROR @30 Expected string
    a: u8,
}

#[derive(Stepforge)]
struct CodeDoesNotParse {
    #[builder(default_code = "1 +")] //~ ERROR @30 expected expression, found end of input
    a: u8,
}

#[derive(Stepforge)]
struct SkipOutsideSetter {
    #[builder(skip)] //~ ERROR @15 Unknown parameter "skip"
    a: u8,
}

#[derive(Stepforge)]
struct UnknownAfterKnown {
    #[builder(setter(into), foo)] //~ ERROR @29 Unknown parameter "foo"
    a: u8,
}

#[derive(Stepforge)]
struct UnknownAssignment {
    #[builder(foo = 1)] //~ ERROR @15 Unknown parameter "foo"
    a: u8,
}

#[derive(Stepforge)]
struct OtherGroup {
    #[builder(other(x))] //~ ERROR @15 Illegal builder setting group name other
    a: u8,
}

#[derive(Stepforge)]
struct PathGroup {
    #[builder(a::b(x))] //~ ERROR @15 Illegal builder setting group a::b
    a: u8,
}

#[derive(Stepforge)]
struct NegatedGroup {
    #[builder(!(x))] //~ ERROR @16 Expected simple identifier
    a: u8,
}

#[derive(Stepforge)]
struct NegatedUnknown {
    #[builder(!skip)] //~ ERROR @16 Unknown setting
    a: u8,
}

#[derive(Stepforge)]
struct OtherOperator {
    #[builder(-default)] //~ ERROR @15 Expected (<...>=<...>)
    a: u8,
}

#[derive(Stepforge)]
struct SkipWithoutDefault {
    #[builder(setter(skip))] //~ ERROR @22 #[builder(skip)] must be accompanied by default or default_code
    a: u8,
}

// A `default` earlier in the list counts, and so does one in a later
// attribute of the same field; `!default` takes it back.
#[derive(Stepforge)]
struct SkipDefaultTakenBack {
    #[builder(default, setter(skip))] //~ ERROR @31 #[builder(skip)] must be accompanied by default or default_code
    #[builder(!default)]
    a: u8,
}

// The builder's own `build` methods leave no room for a setter named so.
#[derive(Stepforge)]
struct FieldNamedBuild {
    a: u8,
    build: u8, //~ ERROR @5 field name `build` conflicts with the builder's `build` method; rename the field
}

#[derive(Stepforge)]
struct RawFieldNamedBuild {
    r#build: u8, //~ ERROR @5 field name `build` conflicts with the builder's `build` method; rename the field
}

// A skipped field has no setter, so it may be called `build`.
#[derive(Stepforge)]
struct SkippedFieldNamedBuild {
    a: u8,
    #[builder(default, setter(skip))]
    build: u8,
}

fn main() {
    let v = SkippedFieldNamedBuild::builder().a(1).build();
    let SkippedFieldNamedBuild { a: _, build: _ } = v;
}

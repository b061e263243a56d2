// Setter names composed from a prefix, the field's name and a suffix, and
// fallback names: each must be an identifier, unique among the setters and
// other than the build method's name.
use stepforge::Stepforge;

#[derive(Stepforge)]
struct DigitFirst {
    #[builder(setter(prefix = "1"))] //~ ERROR @31 setter name `1a` is not an identifier
    a: u8,
}

#[derive(Stepforge)]
struct DashInSuffix {
    #[builder(setter(prefix = "with_", suffix = "-x"))] //~ ERROR @49 setter name `with_a-x` is not an identifier
    a: u8,
}

// Inherited: at the string in the struct's attribute.
#[derive(Stepforge)]
#[builder(field_defaults(setter(suffix = " ")))] //~ ERROR @42 setter name `a ` is not an identifier
struct SpaceInherited {
    a: u8,
}

// A keyword becomes a raw identifier, except those that cannot be one.
#[derive(Stepforge)]
struct ComposesSelf {
    #[builder(setter(suffix = "f"))] //~ ERROR @31 setter name `self` is not an identifier
    sel: u8,
}

#[derive(Stepforge)]
struct ComposesRaw {
    #[builder(setter(prefix = "r#"))] //~ ERROR @31 setter name `r#a` is not an identifier
    a: u8,
}

// Two setters with one name: at the later one.
#[derive(Stepforge)]
struct SuffixMeetsField {
    #[builder(setter(suffix = "_x"))]
    a: u8,
    a_x: u8, //~ ERROR @5 setter `a_x` is defined twice
}

#[derive(Stepforge)]
struct FieldMeetsSuffix {
    a_x: u8,
    #[builder(setter(suffix = "_x"))]
    a: u8, //~ ERROR @5 setter `a_x` is defined twice
}

#[derive(Stepforge)]
#[builder(field_defaults(setter(prefix = "set_")))]
struct PrefixedTwice {
    a: u8,
    #[builder(setter(!prefix))]
    set_a: u8, //~ ERROR @5 setter `set_a` is defined twice
}

#[derive(Stepforge)]
struct FallbackMeetsField {
    #[builder(setter(strip_option(fallback = b)))]
    a: Option<u8>,
    b: u8, //~ ERROR @5 setter `b` is defined twice
}

#[derive(Stepforge)]
struct FieldMeetsFallback {
    b: u8,
    #[builder(setter(strip_option(fallback = b)))] //~ ERROR @46 setter `b` is defined twice
    a: Option<u8>,
}

#[derive(Stepforge)]
struct FallbackMeetsOwnSetter {
    #[builder(setter(strip_option(fallback = a)))] //~ ERROR @46 setter `a` is defined twice
    a: Option<u8>,
}

// Inherited by a second field: at the fallback in the struct's attribute.
#[derive(Stepforge)]
#[builder(field_defaults(default, setter(strip_option(fallback = opt))))]
//~^ ERROR @66 setter `opt` is defined twice
struct FallbackInheritedTwice {
    a: Option<u8>,
    b: Option<u8>,
}

// The build method's name is taken.
#[derive(Stepforge)]
#[builder(build_method(name = finish))]
struct FieldNamedFinish {
    build: u8,
    finish: u8, //~ ERROR @5 field name `finish` conflicts with the builder's `finish` method; rename the field
}

#[derive(Stepforge)]
#[builder(build_method(name = finish))]
struct SuffixMakesFinish {
    #[builder(setter(suffix = "ish"))]
    fin: u8, //~ ERROR @5 setter `finish` conflicts with the builder's `finish` method
}

#[derive(Stepforge)]
struct PrefixMakesBuild {
    #[builder(setter(prefix = "b"))]
    uild: u8, //~ ERROR @5 setter `build` conflicts with the builder's `build` method
}

#[derive(Stepforge)]
#[builder(build_method(name = r#final))]
struct FallbackNamedFinal {
    #[builder(setter(strip_option(fallback = r#final)))] //~ ERROR @46 setter `r#final` conflicts with the builder's `r#final` method
    a: Option<u8>,
}

fn main() {}

// Errors in the options that name the generated API, and in the setter's
// prefix, suffix and fallback: each at the value or the word at fault.
use stepforge::Stepforge;

// `name` takes one plain or raw identifier.
#[derive(Stepforge)]
#[builder(builder_method(name = "make"))] //~ ERROR @33 expected an identifier
struct NameString {
    a: u8,
}

#[derive(Stepforge)]
#[builder(builder_type(name = a::Builder))] //~ ERROR @31 expected an identifier
struct NamePath {
    a: u8,
}

#[derive(Stepforge)]
#[builder(build_method(name = self))] //~ ERROR @31 expected an identifier
struct NameSelf {
    a: u8,
}

#[derive(Stepforge)]
#[builder(builder_type(name = Self))] //~ ERROR @31 expected an identifier
struct NameSelfType {
    a: u8,
}

#[derive(Stepforge)]
#[builder(builder_method(name = Vec<u8>))] //~ ERROR @33 expected an identifier
struct NameGeneric {
    a: u8,
}

// `vis` takes a string holding a visibility.
#[derive(Stepforge)]
#[builder(builder_method(vis = pub_crate))] //~ ERROR @32 expected a visibility in a string, such as "pub(crate)"
struct VisWord {
    a: u8,
}

#[derive(Stepforge)]
#[builder(builder_type(vis = "pub(nowhere)"))] //~ ERROR @30 expected a visibility in a string, such as "pub(crate)"
struct VisRestrictionUnknown {
    a: u8,
}

#[derive(Stepforge)]
#[builder(build_method(vis = "pub fn"))] //~ ERROR @30 expected a visibility in a string, such as "pub(crate)"
struct VisTrailing {
    a: u8,
}

#[derive(Stepforge)]
#[builder(build_method(vis = b"pub"))] //~ ERROR @30 expected a visibility in a string, such as "pub(crate)"
struct VisByteString {
    a: u8,
}

// Unknown words: an assignment at the assignment, a bare word at the word.
#[derive(Stepforge)]
#[builder(builder_method(nme = make))] //~ ERROR @26 Unknown parameter "nme"
struct UnknownAssigned {
    a: u8,
}

#[derive(Stepforge)]
#[builder(build_method(into, intoo))] //~ ERROR @30 Unknown parameter "intoo"
struct UnknownWord {
    a: u8,
}

#[derive(Stepforge)]
#[builder(builder_type(name))] //~ ERROR @24 Unknown parameter "name"
struct NameWithoutValue {
    a: u8,
}

#[derive(Stepforge)]
#[builder(builder_method(into))] //~ ERROR @26 Unknown parameter "into"
struct IntoOnBuilderMethod {
    a: u8,
}

#[derive(Stepforge)]
#[builder(builder_method(!name))] //~ ERROR @26 Expected (<...>=<...>)
struct NegatedSubOption {
    a: u8,
}

// The lists are groups: the words alone are unknown.
#[derive(Stepforge)]
#[builder(build_method = finish)] //~ ERROR @11 Unknown parameter "build_method"
struct ListAssigned {
    a: u8,
}

#[derive(Stepforge)]
#[builder(field_defaults(builder_type(name = B)))] //~ ERROR @26 Illegal builder setting group name builder_type
struct ListInFieldDefaults {
    a: u8,
}

// A sub-option twice in one list: at the second.
#[derive(Stepforge)]
#[builder(builder_type(name = A, vis = "pub", name = B))] //~ ERROR @47 duplicate `name`
struct DuplicateName {
    a: u8,
}

#[derive(Stepforge)]
#[builder(build_method(into, into = Box<Self>))] //~ ERROR @30 duplicate `into`
struct DuplicateInto {
    a: u8,
}

#[derive(Stepforge)]
#[builder(build_method(vis = "", into, into))] //~ ERROR @40 duplicate `into`
struct DuplicateBareInto {
    a: u8,
}

#[derive(Stepforge)]
#[builder(builder_method(vis = "pub", vis = ""))] //~ ERROR @39 duplicate `vis`
struct DuplicateVis {
    a: u8,
}

// Setter prefixes and suffixes are strings.
#[derive(Stepforge)]
struct PrefixWord {
    #[builder(setter(prefix = with_))] //~ ERROR @31 expected a string
    a: u8,
}

#[derive(Stepforge)]
#[builder(field_defaults(setter(suffix = 1)))] //~ ERROR @42 expected a string
struct SuffixNumber {
    a: u8,
}

#[derive(Stepforge)]
struct PrefixWithoutValue {
    #[builder(setter(prefix))] //~ ERROR @22 Unknown setter parameter "prefix"
    a: u8,
}

#[derive(Stepforge)]
struct PrefixOutsideSetter {
    #[builder(prefix = "with_")] //~ ERROR @15 Unknown parameter "prefix"
    a: u8,
}

// The fallback of `strip_option(...)`.
#[derive(Stepforge)]
struct FallbackString {
    #[builder(setter(strip_option(fallback = "a_opt")))] //~ ERROR @46 expected an identifier
    a: Option<u8>,
}

#[derive(Stepforge)]
struct FallbackUnknown {
    #[builder(setter(strip_option(fallbak = a_opt)))] //~ ERROR @35 Unknown parameter "fallbak"
    a: Option<u8>,
}

#[derive(Stepforge)]
struct FallbackTwice {
    #[builder(setter(strip_option(fallback = a_opt, fallback = a_or)))] //~ ERROR @53 duplicate `fallback`
    a: Option<u8>,
}

// `strip_option(...)` is `strip_option`: once per field, and only on an
// `Option`.
#[derive(Stepforge)]
#[builder(field_defaults(setter(strip_option)))]
struct FallbackAfterInherited {
    #[builder(setter(strip_option(fallback = a_opt)))] //~ ERROR @22 Illegal setting - field is already putting the argument in Some(...)
    a: Option<u8>,
}

#[derive(Stepforge)]
struct FallbackNotOption {
    #[builder(setter(strip_option(fallback = a_opt)))]
    a: u8, //~ ERROR @8 can't `strip_option` - field is not `Option<...>`
}

#[derive(Stepforge)]
struct FallbackWithTransform {
    #[builder(setter(strip_option(fallback = a_opt), transform = |x: u8| Some(x)))]
    //~^ ERROR @22 strip_option conflicts with transform
    //~| ERROR @54 transform set here
    a: Option<u8>,
}

fn main() {}

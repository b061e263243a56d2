// A struct reports its first error only: the struct's options before the
// fields', the first field before later ones, the first option of a list
// before later ones. Separate structs report separately.
use stepforge::Stepforge;

#[derive(Stepforge)]
#[builder(doc = 1, field_defaults(foo))] //~ ERROR @11 Unknown parameter "doc"
struct StructFirst {
    #[builder(skip)]
    a: u8,
}

#[derive(Stepforge)]
#[builder(field_defaults(setter(strip_option)))]
struct StructOptionsAreFine {
    #[builder(setter(into, into))] //~ ERROR @28 Illegal setting - field is already calling into() on the argument
    a: Option<u8>,
    #[builder(bar)]
    b: Option<u8>,
}

#[derive(Stepforge)]
struct FirstFieldFirst {
    a: u8,
    #[builder(foo, bar)] //~ ERROR @15 Unknown parameter "foo"
    b: u8,
    #[builder(baz)]
    c: u8,
    build: u8,
}

// A field's options are checked before its name.
#[derive(Stepforge)]
struct OptionsBeforeName {
    #[builder(qux)] //~ ERROR @15 Unknown parameter "qux"
    build: u8,
}

// Field options before the shape of the setters, generated afterwards.
#[derive(Stepforge)]
struct OptionsBeforeSetters {
    #[builder(setter(strip_option))]
    a: u8,
    #[builder(quux)] //~ ERROR @15 Unknown parameter "quux"
    b: u8,
}

fn main() {}

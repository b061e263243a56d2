// Errors in the struct's `#[builder(...)]` options.
use stepforge::Stepforge;

#[derive(Stepforge)]
#[builder(doc = true)] //~ ERROR @11 Unknown parameter "doc"
struct DocAssigned {
    a: u8,
}

#[derive(Stepforge)]
#[builder(!doc)] //~ ERROR @11 Expected (<...>=<...>)
struct DocNegated {
    a: u8,
}

#[derive(Stepforge)]
#[builder(setter(into))] //~ ERROR @11 Illegal builder setting group name setter
struct SetterOnStruct {
    a: u8,
}

#[derive(Stepforge)]
#[builder(field_defaults(foo))] //~ ERROR @26 Unknown parameter "foo"
struct UnknownFieldDefault {
    a: u8,
}

#[derive(Stepforge)]
#[builder[doc]] //~ ERROR @10 Expected (<...>)
struct Brackets {
    a: u8,
}

fn main() {}

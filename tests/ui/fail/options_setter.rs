// Errors inside `setter(...)`, each at the token that is wrong.
use stepforge::Stepforge;

#[derive(Stepforge)]
struct IntoTwice {
    #[builder(setter(into, into))] //~ ERROR @28 Illegal setting - field is already calling into() on the argument
    a: String,
}

// The struct's `field_defaults` have switched it on already: the field's
// own `into` is the repetition.
#[derive(Stepforge)]
#[builder(field_defaults(setter(into)))]
struct IntoTwiceWithDefaults {
    #[builder(setter(into))] //~ ERROR @22 Illegal setting - field is already calling into() on the argument
    a: String,
}

// Across two attributes of the same field.
#[derive(Stepforge)]
struct IntoTwiceAcrossAttributes {
    #[builder(setter(into))]
    #[builder(setter(into))] //~ ERROR @22 Illegal setting - field is already calling into() on the argument
    a: String,
}

#[derive(Stepforge)]
struct SkipTwice {
    #[builder(default, setter(skip, skip))] //~ ERROR @37 Illegal setting - field is already skipped
    a: u8,
}

#[derive(Stepforge)]
struct StripOptionTwice {
    #[builder(setter(strip_option, strip_option))] //~ ERROR @36 Illegal setting - field is already putting the argument in Some(...)
    a: Option<u8>,
}

#[derive(Stepforge)]
struct StripBoolTwice {
    #[builder(setter(strip_bool, strip_bool))] //~ ERROR @34 Illegal setting - field is already zero arguments setter, sets the field to true
    a: bool,
}

// `!auto_into` clears `into`: the words differ.
#[derive(Stepforge)]
struct NegatedInto {
    #[builder(setter(!into))] //~ ERROR @23 Unknown setting
    a: u8,
}

#[derive(Stepforge)]
struct NegatedTransform {
    #[builder(setter(!transform))] //~ ERROR @23 Unknown setting
    a: u8,
}

#[derive(Stepforge)]
struct AutoIntoWord {
    #[builder(setter(auto_into))] //~ ERROR @22 Unknown setter parameter "auto_into"
    a: u8,
}

#[derive(Stepforge)]
struct DocWithoutValue {
    #[builder(setter(doc))] //~ ERROR @22 Unknown setter parameter "doc"
    a: u8,
}

#[derive(Stepforge)]
struct SkipAssigned {
    #[builder(setter(skip = true))] //~ ERROR @22 Unknown parameter "skip"
    a: u8,
}

#[derive(Stepforge)]
struct SkipCalled {
    #[builder(setter(skip()))] //~ ERROR @22 Expected (<...>=<...>)
    a: u8,
}

#[derive(Stepforge)]
struct SkipNegative {
    #[builder(setter(-skip))] //~ ERROR @22 Expected (<...>=<...>)
    a: u8,
}

#[derive(Stepforge)]
struct NegatedPath {
    #[builder(setter(!a::skip))] //~ ERROR @23 Expected identifier
    a: u8,
}

#[derive(Stepforge)]
struct NegatedGroup {
    #[builder(setter(!(skip)))] //~ ERROR @23 Expected simple identifier
    a: u8,
}

#[derive(Stepforge)]
struct StripOptionNotOption {
    #[builder(setter(strip_option))]
    a: u8, //~ ERROR @8 can't `strip_option` - field is not `Option<...>`
}

// `Option` without its argument is not `Option<...>` either (rustc
// rejects the struct itself too).
#[derive(Stepforge)]
struct StripOptionBare {
    #[builder(setter(strip_option))]
    a: Option, //~ ERROR @8 can't `strip_option` - field is not `Option<...>`
    //~^ ERROR @8 missing generics for enum `Option`
}

fn main() {}

// Options that exclude each other: one error at the option that came last
// in the fixed order transform, strip_option, strip_bool, and a "set here"
// at each earlier one.
use stepforge::Stepforge;

#[derive(Stepforge)]
struct AllThree {
    #[builder(setter(strip_option, strip_bool, transform = |x: i32| x != 0))]
    //~^ ERROR @36 strip_bool conflicts with transform, strip_option
    //~| ERROR @48 transform set here
    //~| ERROR @22 strip_option set here
    a: bool,
}

#[derive(Stepforge)]
struct StripOptionAndTransform {
    #[builder(setter(strip_option, transform = |x: u8| Some(x)))]
    //~^ ERROR @22 strip_option conflicts with transform
    //~| ERROR @36 transform set here
    a: Option<u8>,
}

#[derive(Stepforge)]
struct StripBoolAndTransform {
    #[builder(setter(transform = |x: u8| x != 0, strip_bool))]
    //~^ ERROR @50 strip_bool conflicts with transform
    //~| ERROR @22 transform set here
    a: bool,
}

#[derive(Stepforge)]
struct StripBoolAndStripOption {
    #[builder(setter(strip_bool))]
    //~^ ERROR @22 strip_bool conflicts with strip_option
    #[builder(setter(strip_option))]
    //~^ ERROR @22 strip_option set here
    a: Option<bool>,
}

// An option from `field_defaults` is reported in the struct's attribute.
#[derive(Stepforge)]
#[builder(field_defaults(setter(strip_bool)))]
//~^ ERROR @33 strip_bool conflicts with transform
struct FromFieldDefaults {
    #[builder(setter(transform = |x: u8| x != 0))]
    //~^ ERROR @22 transform set here
    a: bool,
}

// A flag switched off again takes no part.
#[derive(Stepforge)]
struct ClearedConflict {
    #[builder(setter(strip_option, transform = |x: u8| Some(x), !strip_option))]
    a: Option<u8>,
}

// `strip_bool` means a default of `false`.
#[derive(Stepforge)]
struct StripBoolWithDefault {
    #[builder(default = true, setter(strip_bool))]
    //~^ ERROR @38 cannot set both strip_bool and default - default is assumed to be false
    //~| ERROR @25 default set here
    a: bool,
}

#[derive(Stepforge)]
struct StripBoolWithPlainDefault {
    #[builder(default, setter(strip_bool))]
    //~^ ERROR @31 cannot set both strip_bool and default - default is assumed to be false
    //~| ERROR @15 default set here
    a: bool,
}

#[derive(Stepforge)]
#[builder(field_defaults(default))]
//~^ ERROR @26 default set here
struct StripBoolWithDefaultFromStruct {
    #[builder(setter(strip_bool))]
    //~^ ERROR @22 cannot set both strip_bool and default - default is assumed to be false
    a: bool,
}

fn main() {
    let _ = ClearedConflict::builder().a(1).build();
}

// Misusing a builder whose API is renamed fails as a plain one does, under
// the names the options gave: the setter's guard keeps the field's name in
// its note and error type; a fallback and its main setter fill one slot;
// the missing-field `build` variants follow the build method; visibilities
// are rustc's to enforce.
use stepforge::Stepforge;

#[derive(Stepforge)]
#[builder(builder_type(name = Maker), build_method(name = finish))]
struct Foo {
    #[builder(setter(prefix = "with_"))]
    x: i32,
    #[builder(default, setter(strip_option(fallback = y_opt)))]
    y: Option<u8>,
}

#[derive(Stepforge)]
#[builder(build_method(into))]
struct Converted {
    a: u8,
}

mod hidden {
    use stepforge::Stepforge;

    #[derive(Stepforge)]
    #[builder(builder_method(vis = ""), build_method(vis = "pub(self)"))]
    pub struct Secret {
        pub a: u8,
    }

    pub fn start() -> SecretBuilder<((),)> {
        Secret::builder()
    }
}

fn main() {
    // The guard follows the setter's name.
    let _ = Foo::builder().with_x(1).with_x(2);
    //~^ WARN @38 use of deprecated method `Maker::<((i32,), __y)>::with_x`: Repeated field x
    //~| ERROR @45 mismatched types
    //~| LABEL @45 expected `Maker_Error_Repeated_field_x`, found integer
    // The fallback after the main setter, and the main one after it.
    let _ = Foo::builder().y(1).y_opt(None);
    //~^ WARN @33 use of deprecated method `Maker::<(__x, (std::option::Option<u8>,))>::y_opt`: Repeated field y
    //~| ERROR @39 mismatched types
    //~| LABEL @39 expected `Maker_Error_Repeated_field_y`, found `Option<_>`
    let _ = Foo::builder().y_opt(Some(1)).y(2);
    //~^ WARN @43 use of deprecated method `Maker::<(__x, (std::option::Option<u8>,))>::y`: Repeated field y
    //~| ERROR @45 mismatched types
    //~| LABEL @45 expected `Maker_Error_Repeated_field_y`, found integer
    // The names the options replaced are not there.
    let _ = Foo::builder().x(1);
    //~^ ERROR @28 no method named `x` found for struct `Maker<StepforgeFields>` in the current scope
    let _ = Foo::builder().with_x(1).build();
    //~^ ERROR @38 no method named `build` found for struct `Maker<StepforgeFields>` in the current scope
    // The missing field, under the build method's name.
    let _ = Foo::builder().y(1).finish();
    //~^ ERROR @33 this method takes 1 argument but 0 arguments were supplied
    //~| LABEL @39 argument #1 of type `Maker_Error_Missing_required_field_x` is missing
    //~| WARN @33 use of deprecated method `Maker::<((), __y)>::finish`: Missing required field x
    let _: Box<Converted> = Converted::builder().build();
    //~^ ERROR @50 this method takes 1 argument but 0 arguments were supplied
    //~| LABEL @55 argument #1 of type `ConvertedBuilder_Error_Missing_required_field_a` is missing
    //~| WARN @50 use of deprecated method `ConvertedBuilder::<((),)>::build`: Missing required field a
    // A conversion the struct has not.
    let _: String = Converted::builder().a(1).build();
    //~^ ERROR @47 the trait bound `String: From<Converted>` is not satisfied
    //~| NOTE @47 required for `Converted` to implement `Into<String>`
    // Private outside their module.
    let _ = hidden::Secret::builder();
    //~^ ERROR @29 associated function `builder` is private
    let _ = hidden::start().a(1).build();
    //~^ ERROR @34 method `build` is private
    // The variant that names a missing field is as private.
    let _ = hidden::start().build();
    //~^ ERROR @29 method `build` is private
}

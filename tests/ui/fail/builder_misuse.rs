// Misusing a builder fails to compile, and the diagnostics name the field:
// a setter called twice reaches the deprecated guard of that field, and
// `build()` with a required field unset reaches the deprecated `build` of
// the first such field, each taking an argument of an uninhabited type.
use stepforge::Stepforge;

#[derive(Stepforge)]
struct Foo {
    x: i32, //~ NOTE @5 method defined here
    #[builder(setter(strip_bool))]
    flag: bool,
    #[builder(setter(transform = |a: i32, b: i32| a + b))]
    sum: i32,
}

#[derive(Stepforge)]
struct Req {
    a: u8,
    #[builder(default)]
    b: u8,
    #[builder(default = 3, setter(into))]
    c: u8,
    d: u8,
    #[builder(default, setter(skip))]
    e: u8,
}

#[derive(Stepforge)]
struct Gen<'a, T: Clone, const N: usize> {
    items: &'a [T; N],
    #[builder(default)]
    label: Option<T>,
    count: usize,
}

#[derive(Stepforge)]
struct Raw {
    r#type: u8,
}

// Wide enough that each setter's list of the other fields crosses to rustc
// in shared runs; the diagnostics are those of a narrow struct.
#[derive(Stepforge)]
struct Wide {
    f00: u8,
    f01: u8,
    f02: u8,
    f03: u8,
    f04: u8,
    f05: u8,
    f06: u8,
    f07: u8, //~ NOTE @5 method defined here
    f08: u8,
    f09: u8,
    f10: u8,
    f11: u8,
    f12: u8,
    f13: u8,
    f14: u8,
    f15: u8,
    f16: u8,
    f17: u8,
    f18: u8,
    f19: u8,
    f20: u8,
    f21: u8,
    f22: u8,
    f23: u8,
    f24: u8,
    f25: u8,
}

fn main() {
    // The second call of a setter, whatever its shape.
    let _ = Foo::builder().x(1).x(2).flag().sum(1, 2).build();
    //~^ WARN @33 use of deprecated method `FooBuilder::<((i32,), __flag, __sum)>::x`: Repeated field x
    //~| ERROR @35 mismatched types
    //~| LABEL @35 expected `FooBuilder_Error_Repeated_field_x`, found integer
    //~| LABEL @33 arguments to this method are incorrect
    let _ = Foo::builder().flag().x(1).flag().sum(1, 2).build();
    //~^ ERROR @40 this method takes 1 argument but 0 arguments were supplied
    //~| LABEL @44 argument #1 of type `FooBuilder_Error_Repeated_field_flag` is missing
    //~| WARN @40 use of deprecated method `FooBuilder::<(__x, (bool,), __sum)>::flag`: Repeated field flag
    let _ = Foo::builder().sum(1, 2).x(1).sum(3, 4).flag().build();
    //~^ ERROR @43 this method takes 1 argument but 2 arguments were supplied
    //~| WARN @43 use of deprecated method `FooBuilder::<(__x, __flag, (i32,))>::sum`: Repeated field sum
    //~| LABEL @47 expected `FooBuilder_Error_Repeated_field_sum`, found integer
    //~| LABEL @50 unexpected argument #2 of type `{integer}`

    // `build()` names the first required field still unset, in declaration
    // order, whatever the order of the calls and the optional fields.
    let _ = Req::builder().build();
    //~^ ERROR @28 this method takes 1 argument but 0 arguments were supplied
    //~| LABEL @33 argument #1 of type `ReqBuilder_Error_Missing_required_field_a` is missing
    //~| WARN @28 use of deprecated method `ReqBuilder::<((), __b, __c, __d)>::build`: Missing required field a
    let _ = Req::builder().d(4).c(3).build();
    //~^ ERROR @38 this method takes 1 argument but 0 arguments were supplied
    //~| LABEL @43 argument #1 of type `ReqBuilder_Error_Missing_required_field_a` is missing
    //~| WARN @38 use of deprecated method `ReqBuilder::<((), __b, __c, __d)>::build`: Missing required field a
    let _ = Req::builder().a(1).b(2).build();
    //~^ ERROR @38 this method takes 1 argument but 0 arguments were supplied
    //~| LABEL @43 argument #1 of type `ReqBuilder_Error_Missing_required_field_d` is missing
    //~| WARN @38 use of deprecated method `ReqBuilder::<((u8,), __b, __c, ())>::build`: Missing required field d
    // A skipped field has no setter at all.
    let _ = Req::builder().a(1).d(4).e(5).build();
    //~^ ERROR @38 no method named `e` found for struct `ReqBuilder<StepforgeFields>` in the current scope

    // Generic structs: the guards carry the struct's parameters.
    let items = [1u8, 2];
    let _ = Gen::builder().count(1).items(&items).count(2).build();
    //~^ WARN @51 use of deprecated method `GenBuilder::<'a, (__items, __label, (usize,)), T, N>::count`: Repeated field count
    //~| ERROR @57 mismatched types
    //~| LABEL @57 expected `GenBuilder_Error_Repeated_field_count`, found integer
    let _ = Gen::builder().items(&items).label(Some(0)).build();
    //~^ ERROR @57 this method takes 1 argument but 0 arguments were supplied
    //~| LABEL @62 argument #1 of type `GenBuilder_Error_Missing_required_field_count` is missing
    //~| WARN @57 use of deprecated method `GenBuilder::<'a, ((&'a [T; N],), __label, ()), T, N>::build`: Missing required field count

    // A raw identifier: the type names drop `r#`, the notes keep it.
    let _ = Raw::builder().r#type(1).r#type(2).build();
    //~^ WARN @38 use of deprecated method `RawBuilder::<((u8,),)>::r#type`: Repeated field r#type
    //~| ERROR @45 mismatched types
    //~| LABEL @45 expected `RawBuilder_Error_Repeated_field_type`, found integer
    let _ = Wide::builder().f07(1).f07(2);
    //~^ ERROR @40 mismatched types
    //~| LABEL @40 expected `WideBuilder_Error_Repeated_field_f07`, found integer
    //~| WARN @36 use of deprecated method `WideBuilder::<...
    let _ = Wide::builder().f00(0).f25(25).build();
    //~^ ERROR @44 this method takes 1 argument but 0 arguments were supplied
    //~| LABEL @49 argument #1 of type `WideBuilder_Error_Missing_required_field_f01` is missing
    let _ = Raw::builder().build();
    //~^ ERROR @28 this method takes 1 argument but 0 arguments were supplied
    //~| LABEL @33 argument #1 of type `RawBuilder_Error_Missing_required_field_type` is missing
    //~| WARN @28 use of deprecated method `RawBuilder::<((),)>::build`: Missing required field r#type
}

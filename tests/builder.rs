//! Builders on structs of every shape the derive accepts, built by rustc and run.
#![deny(warnings)]

use stepforge::Stepforge;

#[derive(Stepforge, Debug, PartialEq)]
struct Plain {
    a: i32,
    b: String,
    c: bool,
}

#[test]
fn setters_in_every_order() {
    let want = Plain { a: 1, b: "x".into(), c: true };
    assert_eq!(Plain::builder().a(1).b("x".into()).c(true).build(), want);
    assert_eq!(Plain::builder().c(true).a(1).b("x".into()).build(), want);
    assert_eq!(Plain::builder().b("x".into()).c(true).a(1).build(), want);
    assert_eq!(Plain::builder().c(true).b("x".into()).a(1).build(), want);
}

#[test]
fn half_built_builder_clones() {
    let half = Plain::builder().a(7);
    let one = half.clone().b("one".into()).c(false).build();
    let two = half.b("two".into()).c(true).build();
    assert_eq!(one, Plain { a: 7, b: "one".into(), c: false });
    assert_eq!(two, Plain { a: 7, b: "two".into(), c: true });
}

/// Wide enough that each setter's list of the other fields crosses to rustc
/// in shared runs: every field must still land in its own place.
#[derive(Stepforge, Debug, PartialEq, Default)]
struct Wide {
    f00: u8,
    f01: u16,
    f02: u32,
    f03: String,
    f04: Vec<u8>,
    f05: bool,
    f06: char,
    f07: i64,
    f08: u8,
    #[builder(default)]
    f09: u16,
    f10: u32,
    f11: String,
    f12: Vec<u8>,
    f13: bool,
    f14: char,
    f15: i64,
    #[builder(default)]
    f16: u8,
    f17: u16,
    f18: u32,
    f19: String,
    f20: Option<u8>,
    f21: bool,
    f22: u8,
    f23: u16,
    f24: u32,
    #[builder(default)]
    f25: String,
    f26: Vec<u8>,
    f27: bool,
    f28: char,
    f29: i64,
}

#[test]
fn wide_struct_in_scrambled_order() {
    let built = Wide::builder()
        .f21(true).f00(1).f19("19".into()).f02(3).f17(18).f04(vec![5]).f15(-16).f06('g').f13(true)
        .f08(9).f11("12".into()).f10(11).f12(vec![13]).f01(2).f14('o').f03("4".into()).f18(19)
        .f05(true).f07(-8).f20(Some(21)).f29(-30).f22(23).f28('c').f24(25).f27(true).f23(24)
        .f26(vec![27])
        .build();
    let want = Wide {
        f00: 1, f01: 2, f02: 3, f03: "4".into(), f04: vec![5], f05: true, f06: 'g', f07: -8, f08: 9,
        f09: 0, f10: 11, f11: "12".into(), f12: vec![13], f13: true, f14: 'o', f15: -16, f16: 0,
        f17: 18, f18: 19, f19: "19".into(), f20: Some(21), f21: true, f22: 23, f23: 24, f24: 25,
        f25: String::new(), f26: vec![27], f27: true, f28: 'c', f29: -30,
    };
    assert_eq!(built, want);
}

#[derive(Stepforge, Debug, PartialEq)]
struct Empty {}

#[test]
fn empty_struct() {
    assert_eq!(Empty::builder().build(), Empty {});
}

#[derive(Stepforge, Debug, PartialEq)]
struct OnlyLifetimes<'a, 'b: 'a> {
    x: &'a str,
    y: &'b [u8],
}

#[derive(Stepforge, Debug, PartialEq)]
struct Mixed<'a, T: Clone + 'a, U = u8, const N: usize = 2>
where
    T: std::fmt::Debug,
{
    r: &'a T,
    u: U,
    arr: [T; N],
}

#[derive(Stepforge, Debug, PartialEq)]
struct TrailingComma<'a, T,> {
    v: &'a T,
}

/// Optional fields that borrow a type parameter: the build impl's bound on
/// their types needs the `T: 'a` that rustc infers for the struct itself.
#[derive(Stepforge, Debug, PartialEq)]
struct OptionalBorrows<'a, 'b, T, U>
where
    U: Clone,
{
    #[builder(default)]
    one: Option<&'a T>,
    #[builder(default)]
    nested: Option<&'a mut Vec<&'b T>>,
    #[builder(default)]
    in_tuple: Option<(&'b U, [&'a U; 2])>,
    #[builder(default)]
    plain: Option<&'a str>,
}

#[test]
fn generic_structs() {
    let n = 1u8;
    let b = OptionalBorrows::<u8, u16>::builder().one(Some(&n)).build();
    assert_eq!((b.one, b.nested.is_none(), b.in_tuple, b.plain), (Some(&1), true, None, None));

    let s = String::from("hi");
    let bytes = [1u8, 2];
    let o = OnlyLifetimes::builder().y(&bytes).x(&s).build();
    assert_eq!(o, OnlyLifetimes { x: "hi", y: &[1, 2] });

    let t = 5i64;
    let m: Mixed<'_, i64> = Mixed::builder().arr([1, 2]).u(3).r(&t).build();
    assert_eq!(m, Mixed { r: &5, u: 3u8, arr: [1, 2] });
    let m3 = Mixed::<i64, &str, 3>::builder().r(&t).u("u").arr([0; 3]).build();
    assert_eq!(m3.arr.len(), 3);

    let v = 'c';
    assert_eq!(TrailingComma::builder().v(&v).build().v, &'c');
}

#[derive(Stepforge, Debug, PartialEq)]
#[allow(non_camel_case_types)]
struct r#Raw {
    r#type: u8,
    r#match: bool,
}

#[test]
fn raw_identifiers() {
    let r = Raw::builder().r#match(true).r#type(3).build();
    assert_eq!(r, r#Raw { r#type: 3, r#match: true });
    let _: RawBuilder<((u8,), (bool,))> = Raw::builder().r#type(1).r#match(false);
}

mod shapes {
    use stepforge::Stepforge;

    #[derive(Stepforge)]
    pub struct Public {
        pub a: u8,
    }

    #[derive(Stepforge)]
    pub(crate) struct Crate {
        pub(crate) a: u8,
    }

    #[derive(Stepforge)]
    struct Private {
        a: u8,
    }

    #[derive(Stepforge)]
    pub struct Second {
        pub b: u8,
    }

    pub fn private_value() -> u8 {
        Private::builder().a(4).build().a
    }
}

#[test]
fn visibilities_and_two_derives_in_one_module() {
    assert_eq!(shapes::Public::builder().a(1).build().a, 1);
    assert_eq!(shapes::Crate::builder().a(2).build().a, 2);
    assert_eq!(shapes::Second::builder().b(3).build().b, 3);
    assert_eq!(shapes::private_value(), 4);
}

trait Shape {
    type Unit;
}
struct Metric;
impl Shape for Metric {
    type Unit = f64;
}

#[derive(Stepforge)]
#[allow(dead_code)]
struct FieldKinds<'a> {
    reference: &'a mut Vec<u8>,
    object: Box<dyn Fn(u8) -> u8 + Send + 'a>,
    function: fn(&str) -> usize,
    array: [[u8; 2]; 3],
    tuple: (u8, (char, &'static str)),
    qualified: <Metric as Shape>::Unit,
    slice: &'a [std::collections::HashMap<String, Vec<Option<u8>>>],
    pointer: *const u8,
    unsafe_extern: Option<unsafe extern "C" fn(i32, ...) -> i32>,
    hrtb: for<'x> fn(&'x u8) -> &'x u8,
    never_fn: fn() -> !,
    nested_generic: Vec<Vec<Vec<u8>>>,
}

fn id(x: &u8) -> &u8 {
    x
}

fn never() -> ! {
    panic!()
}

#[test]
fn field_types_of_every_kind() {
    let mut buf = vec![1];
    let k = FieldKinds::builder()
        .reference(&mut buf)
        .object(Box::new(|x| x + 1))
        .function(str::len)
        .array([[0; 2]; 3])
        .tuple((1, ('a', "b")))
        .qualified(2.5)
        .slice(&[])
        .pointer(std::ptr::null())
        .unsafe_extern(None)
        .hrtb(id)
        .never_fn(never)
        .nested_generic(vec![vec![vec![9]]])
        .build();
    k.reference.push(2);
    assert_eq!((k.object)(1), 2);
    assert_eq!((k.function)("abc"), 3);
    assert_eq!(k.qualified, 2.5);
    assert_eq!(k.nested_generic[0][0][0], 9);
    drop(k);
    assert_eq!(buf, vec![1, 2]);
}

macro_rules! declare {
    ($vis:vis struct $name:ident <$lt:lifetime, $t:ident> { $($field:ident : $ty:ty),* $(,)? }) => {
        #[derive(Stepforge, Debug, PartialEq)]
        $vis struct $name<$lt, $t> { $($field: $ty),* }
    };
}

declare!(pub struct FromMacro<'a, T> { first: &'a T, second: Vec<T>, third: Option<u8> });

#[test]
fn struct_written_by_a_macro() {
    let one = 1u32;
    let m = FromMacro::builder().third(None).first(&one).second(vec![2]).build();
    assert_eq!(m, FromMacro { first: &1, second: vec![2], third: None });
}

#[derive(Stepforge)]
struct Unsized<'a, T>
where
    T: ?Sized + std::fmt::Display,
{
    value: &'a T,
    #[builder(default)]
    count: usize,
}

#[test]
fn unsized_parameter_relaxed_in_the_where_clause() {
    let u = Unsized::<str>::builder().value("text").build();
    assert_eq!((u.value.to_string(), u.count), ("text".to_string(), 0));
    let half = Unsized::<str>::builder().count(2);
    assert_eq!(half.clone().value("a").build().count, 2);
}

//@ crate-type: lib
//! No generated impl names one of the struct's lifetimes only once, whatever
//! fields the lifetimes appear in: a crate that denies the lint (as some
//! do) derives on structs with lifetimes in required, optional, skipped,
//! stripped and transformed fields, with a converting build, and with
//! lifetimes that only bound others.
#![deny(single_use_lifetimes, warnings)]
#![allow(dead_code)]

use std::marker::PhantomData;

use stepforge::Stepforge;

#[derive(Stepforge)]
pub struct Required<'a> {
    pub s: &'a str,
}

#[derive(Stepforge)]
pub struct OnlyOptional<'a> {
    #[builder(default)]
    pub s: Option<&'a str>,
    pub n: u8,
}

#[derive(Stepforge)]
pub struct OnlySkipped<'a> {
    #[builder(default, setter(skip))]
    pub marker: PhantomData<&'a ()>,
    pub n: u8,
}

#[derive(Stepforge)]
pub struct Bounded<'a, 'b: 'a, T: 'a, const N: usize>
where
    T: Clone + 'b,
{
    pub items: &'a [T; N],
    #[builder(default = None)]
    pub other: Option<&'b T>,
    #[builder(default = items.len())]
    pub len: usize,
}

#[derive(Stepforge)]
pub struct InWhereOnly<'a, T>
where
    T: 'a,
{
    pub value: T,
    #[builder(default)]
    pub marker: PhantomData<&'a ()>,
}

#[derive(Stepforge)]
#[builder(build_method(into))]
pub struct IntoAny<'a> {
    pub s: &'a str,
    pub n: u8,
}

#[derive(Stepforge)]
#[builder(build_method(name = finish, into = String), builder_type(name = Named))]
pub struct IntoString<'a> {
    pub s: &'a str,
    #[builder(default)]
    pub n: u8,
}

impl From<IntoString<'_>> for String {
    fn from(v: IntoString<'_>) -> String {
        v.s.repeat(usize::from(v.n))
    }
}

// The build's result names no lifetime, and the only field that does is
// not the builder's to hold.
#[derive(Stepforge)]
#[builder(build_method(into = u8))]
pub struct IntoByte<'a> {
    #[builder(default, setter(skip))]
    pub marker: PhantomData<&'a ()>,
    pub n: u8,
}

impl From<IntoByte<'_>> for u8 {
    fn from(v: IntoByte<'_>) -> u8 {
        v.n
    }
}

#[derive(Stepforge)]
#[builder(field_defaults(setter(prefix = "with_")))]
pub struct Setters<'a, 'b> {
    #[builder(default, setter(strip_option(fallback = maybe_s)))]
    pub s: Option<&'a str>,
    #[builder(setter(transform = |x: &'b str| x.len()))]
    pub len: usize,
    #[builder(setter(into))]
    pub t: &'b str,
    #[builder(setter(strip_bool))]
    pub on: bool,
}

pub fn built(text: &str) -> (usize, String) {
    let required = Required::builder().s(text).build();
    let optional = OnlyOptional::builder().n(1).build();
    let skipped = OnlySkipped::builder().n(2).build();
    let bounded = Bounded::builder().items(&[1u8, 2]).build();
    let in_where = InWhereOnly::builder().value(3u8).build();
    let into_any: IntoAny<'_> = IntoAny::builder().s(text).n(4).build();
    let setters = Setters::builder().maybe_s(Some(text)).with_len(text).with_t(text).with_on().build();
    let sum = required.s.len()
        + usize::from(optional.n + skipped.n + in_where.value + into_any.n)
        + bounded.len
        + setters.len;
    let byte = IntoByte::builder().n(5).build();
    (sum + usize::from(byte), IntoString::builder().s(text).n(2).finish())
}

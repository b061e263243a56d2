//! `Self` in field types, defaults and transforms names the struct.
#![deny(warnings)]

use stepforge::Stepforge;

#[derive(Stepforge, Debug, PartialEq)]
struct Node {
    v: u8,
    #[builder(default)]
    next: Option<Box<Self>>,
    #[builder(default)]
    children: Vec<Self>,
}

#[test]
fn recursive_structs() {
    let leaf = Node::builder().v(2).build();
    let root = Node::builder().v(1).next(Some(Box::new(leaf))).build();
    assert_eq!(root.next.as_ref().unwrap().v, 2);
    assert!(root.children.is_empty());
}

#[derive(Stepforge, Debug, PartialEq)]
struct Port {
    #[builder(default = Self::DEFAULT)]
    p: u16,
    #[builder(default = Self::fallback_host())]
    host: String,
    #[builder(default = {
        struct Local;
        impl Local {
            fn make() -> Self { Local }
            fn value(&self) -> u8 { 3 }
        }
        Local::make().value()
    })]
    nested: u8,
}

impl Port {
    const DEFAULT: u16 = 80;
    fn fallback_host() -> String {
        "localhost".into()
    }
}

#[test]
fn defaults_naming_self() {
    assert_eq!(Port::builder().build(), Port { p: 80, host: "localhost".into(), nested: 3 });
}

#[derive(Stepforge, Debug, PartialEq)]
struct Generic<'a, T: Clone, const N: usize> {
    items: &'a [T; N],
    #[builder(default = Self::count())]
    count: usize,
    #[builder(setter(transform = |other: Option<&Self>| other.map(|o| o.count).unwrap_or(0)))]
    copied: usize,
}

impl<'a, T: Clone, const N: usize> Generic<'a, T, N> {
    fn count() -> usize {
        N
    }
}

#[test]
fn self_on_generic_structs() {
    let arr = [1u8, 2, 3];
    let first = Generic::builder().items(&arr).copied(None).build();
    assert_eq!(first.count, 3);
    let second = Generic::builder().items(&arr).copied(Some(&first)).count(9).build();
    assert_eq!(second.copied, 3);
    assert_eq!(second.count, 9);
}

#[derive(Stepforge, Debug, PartialEq)]
struct Transforming {
    #[builder(setter(transform = |v: u8| Self::wrap(v)))]
    inner: Wrapped,
}

#[derive(Debug, PartialEq)]
struct Wrapped(u8);

impl Transforming {
    fn wrap(v: u8) -> Wrapped {
        Wrapped(v)
    }
}

#[test]
fn self_in_transform_body() {
    assert_eq!(Transforming::builder().inner(4).build().inner, Wrapped(4));
}

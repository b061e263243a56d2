// Items whose tokens stress the conversion into the core: raw identifiers,
// lifetimes, nested groups, literals of every kind, doc comments, and the
// invisible groups around declarative-macro fragments.
#![allow(dead_code)]
use stepforge::Stepforge;

/// Documented, with "quotes" and a \ backslash.
#[derive(Stepforge)]
pub struct r#Generic<'a, T: Clone + 'a, const N: usize>
where
    T: Default,
{
    r#type: &'a T,
    array: [Option<&'static str>; N],
    callback: fn(&str) -> Result<Vec<Vec<u8>>, ()>,
}

#[derive(Stepforge)]
struct Literals {
    a: [u8; 1_000],
    b: [u8; "a\"b\\".len() + br##"x"#"##.len() + c"z".count_bytes()],
    c: [u8; '\u{1F600}' as usize - 0x1F5FF + b'x' as usize],
    d: [u8; 1e2 as usize],
}

macro_rules! define {
    ($vis:vis $name:ident, $ty:ty, $life:lifetime, #[$meta:meta]) => {
        #[$meta]
        #[derive(Stepforge)]
        $vis struct $name<$life> {
            $vis value: &$life $ty,
            marker: ::core::marker::PhantomData<$crate::Marker>,
        }
    };
}

pub struct Marker;

define!(pub(crate) FromMacro, Vec<(u8, u16)>, 'x, #[derive(Clone)]);

fn main() {
    let value = vec![(1, 2)];
    let made = FromMacro { value: &value, marker: ::core::marker::PhantomData };
    assert_eq!(made.clone().value.len(), 1);
}

// A deprecated struct, and deprecated fields: the derive's impls name them,
// which must not warn (the user cannot mark those impls); the user's own
// uses are theirs to allow.
#![deny(warnings)]
use stepforge::Stepforge;

#[deprecated(note = "use New")]
#[derive(Stepforge)]
pub struct Old {
    pub a: u8,
    #[builder(default)]
    pub b: u8,
}

#[derive(Stepforge)]
pub struct Fields {
    a: u8,
    #[deprecated(note = "old")]
    #[builder(default)]
    b: u8,
    #[deprecated]
    c: u8,
}

#[allow(deprecated)]
fn main() {
    let old = Old::builder().a(1).build();
    assert_eq!((old.a, old.b), (1, 0));
    let f = Fields::builder().a(1).c(2).build();
    assert_eq!(f.a + f.b + f.c, 3);
}

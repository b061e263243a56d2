//! Found by the property test: a transform closure with a block body (as
//! every closure with a return type has) is pasted inside another block, and
//! rustc's `unused_braces` lint then fires at the user's braces, so a crate
//! that denies warnings does not compile. The same closure outside the
//! derive is lint-free.
#![deny(warnings)]
use stepforge::Stepforge;

#[derive(Stepforge, Debug, PartialEq)]
struct Blocks {
    #[builder(setter(transform = |x: u8| { x.wrapping_sub(1) }))]
    a: u8,
    #[builder(setter(transform = |s: &str| -> Vec<u32> { s.chars().map(|c| c as u32).collect() }))]
    b: Vec<u32>,
}

#[test]
fn block_bodies_compile_without_warnings() {
    assert_eq!(Blocks::builder().a(0).b("ab").build(), Blocks { a: 255, b: vec![97, 98] });
}

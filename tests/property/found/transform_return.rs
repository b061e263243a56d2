//! Found by the property test: the body of a transform closure is pasted
//! into the setter, so a `return` in it leaves the setter (E0308, expected
//! the builder type) instead of the closure.
use stepforge::Stepforge;

#[derive(Stepforge, Debug, PartialEq)]
struct Clamped {
    #[builder(setter(transform = |x: u8| { if x > 200 { return 200; } x }))]
    a: u8,
}

#[test]
fn return_leaves_the_transform_closure() {
    assert_eq!(Clamped::builder().a(250).build().a, 200);
    assert_eq!(Clamped::builder().a(7).build().a, 7);
}

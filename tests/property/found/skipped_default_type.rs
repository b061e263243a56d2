//! Found by the property test: a skipped field's default is bound without
//! the field's type, so a later default that calls a method on it cannot be
//! type-checked (E0282 "type annotations needed" at the skipped field).
use stepforge::Stepforge;

#[derive(Stepforge, Debug, PartialEq)]
struct Skipped {
    #[builder(default, setter(skip))]
    a: String,
    #[builder(default = a.len())]
    b: usize,
}

#[test]
fn a_later_default_reads_a_skipped_field() {
    assert_eq!(Skipped::builder().build(), Skipped { a: String::new(), b: 0 });
    assert_eq!(Skipped::builder().b(3).build(), Skipped { a: String::new(), b: 3 });
}

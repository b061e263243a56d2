// Field names with letters new in Unicode 16 (Todhri) and 17 (Sidetic):
// rustc accepts them, and so must the names the derive makes from them
// (the setters, the slot parameters, the marker enums).
#![allow(uncommon_codepoints)]
use stepforge::Stepforge;

#[derive(Stepforge, Debug, PartialEq)]
struct Letters {
    a𐗀: u8,
    #[builder(default = 2)]
    𐥀: u8,
}

fn main() {
    assert_eq!(Letters::builder().a𐗀(1).build(), Letters { a𐗀: 1, 𐥀: 2 });
}

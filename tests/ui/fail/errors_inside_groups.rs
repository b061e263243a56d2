// An error on a token deep inside the item is reported on that token.
use stepforge::Stepforge;

#[derive(Stepforge)]
struct Skipped {
    a: u8,
    #[builder(setter(skip))] //~ ERROR @22 #[builder(skip)] must be accompanied by default or default_code
    b: u8,
}

fn main() {}

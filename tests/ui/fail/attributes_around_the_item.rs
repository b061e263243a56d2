// The item rustc hands over starts with the attributes written before the
// derive and those after it, so the error sits at the first of them.
use stepforge::Stepforge;

#[derive(Stepforge)]
#[allow(dead_code)] //~ ERROR @1 Stepforge is not supported for unit structs
struct AttributeAfter;

#[allow(dead_code)] //~ ERROR @1 Stepforge is not supported for tuple structs
#[derive(Stepforge)]
struct AttributeBefore(u8);

/// A doc comment is an attribute too.
//~^ ERROR @1 Stepforge is not supported for unit structs
#[derive(Stepforge)]
struct Documented;

// The shape is checked before any option is read: this option is invalid.
#[derive(Stepforge)]
#[builder(doc = true)] //~ ERROR @1 Stepforge is not supported for enums
enum WithOptions {
    #[builder(default)]
    A,
}

fn main() {}

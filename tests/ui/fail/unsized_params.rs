// A parameter relaxed with `?Sized` and held by value is built sized: the
// builder of an unsized instance is refused at the call, by rustc, with the
// bound that `builder()` has.
use stepforge::Stepforge;

#[derive(Stepforge)] //~ NOTE @10 required by a bound in `Aligned::<B>::builder`
struct Aligned<B: ?Sized> {
    _align: [u8; 0],
    bytes: B,
}

fn main() {
    let _ = Aligned::<[u8]>::builder(); //~ ERROR @13 the size for values of type `[u8]` cannot be known at compilation time
}

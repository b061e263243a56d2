#[cfg(any())] type T = &'a [&'b mut dyn for<'c> FnMut(&'c u8) -> bool];
fn main() {}

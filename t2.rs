#[cfg(any())] fn f() { match x { 1 + 2 => {} } }
fn main() {}

// Errors in the user's defaults, carried into the generated `build()`, are
// reported at the user's tokens, not at the derive: a plain `default` is
// the `default` word.
use stepforge::Stepforge;

struct NoDefault;

#[derive(Stepforge)]
struct Defaults {
    #[builder(default = "x")] //~ ERROR @25 mismatched types
    //~| LABEL @25 expected `u8`, found `&str`
    a: u8,
    #[builder(default)] //~ ERROR @15 the trait bound `NoDefault: Default` is not satisfied
    b: NoDefault,
}

// A literal the core's lexer reads as one token, with a suffix that rustc
// then rejects: rustc's own message, at the string.
#[derive(Stepforge)]
struct Suffix {
    #[builder(default_code = "1größe")] //~ ERROR @30 invalid suffix `größe` for number literal
    a: u8,
}

fn main() {}

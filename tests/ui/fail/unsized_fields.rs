// A field whose type has no size known at compile time is rejected at its
// type: the builder would hold it by value. Skipped fields too (`build()`
// makes their value in a local). In the first-error order a field's type
// comes after its options and before its setter's name.
use stepforge::Stepforge;

#[derive(Stepforge)]
struct Slice {
    a: u8,
    slice: [u8], //~ ERROR @12 field `slice` has a type whose size is not known at compile time; a builder cannot hold it
}

#[derive(Stepforge)]
struct Text<'a> {
    name: &'a str,
    r#str: str, //~ ERROR @12 field `r#str` has a type whose size is not known at compile time; a builder cannot hold it
}

#[derive(Stepforge)]
struct Object {
    object: dyn std::fmt::Debug + Send, //~ ERROR @13 field `object` has a type whose size is not known at compile time; a builder cannot hold it
}

#[derive(Stepforge)]
struct Parenthesized<T> {
    #[builder(default, setter(skip))]
    items: ([T]), //~ ERROR @12 field `items` has a type whose size is not known at compile time; a builder cannot hold it
}

// Through a macro's `$t:ty`: at the type the macro was given.
macro_rules! with_tail {
    ($t:ty) => {
        #[derive(Stepforge)]
        struct FromMacro {
            tail: $t,
        }
    };
}
with_tail!([u16]); //~ ERROR @12 field `tail` has a type whose size is not known at compile time; a builder cannot hold it

#[derive(Stepforge)]
struct OptionsFirst {
    #[builder(unknown)] //~ ERROR @15 Unknown parameter "unknown"
    tail: [u8],
}

#[derive(Stepforge)]
struct TypeBeforeName {
    build: str, //~ ERROR @12 field `build` has a type whose size is not known at compile time; a builder cannot hold it
}

#[derive(Stepforge)]
struct FirstFieldFirst {
    head: str, //~ ERROR @11 field `head` has a type whose size is not known at compile time; a builder cannot hold it
    //~^ ERROR @11 the size for values of type `str` cannot be known at compilation time
    #[builder(unknown)]
    tail: [u8],
}

fn main() {}

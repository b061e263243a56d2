use stepforge::Stepforge;

#[derive(Stepforge)]
struct Unit; //~ ERROR @1 Stepforge is not supported for unit structs

#[derive(Stepforge)]
pub(crate) struct Tuple(i32); //~ ERROR @1 Stepforge is not supported for tuple structs

#[derive(Stepforge)]
pub enum Enum { //~ ERROR @1 Stepforge is not supported for enums
    A,
}

#[derive(Stepforge)]
union Union { //~ ERROR @1 Stepforge is not supported for unions
    a: u32,
}

fn main() {}

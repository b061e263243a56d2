// The value of `transform = ...` must be a plain closure whose parameters
// all declare their types.
use stepforge::Stepforge;

fn some_function(x: i32) -> i32 {
    x
}

#[derive(Stepforge)]
struct NotAClosure {
    #[builder(setter(transform = some_function))] //~ ERROR @34 Expected closure
    a: i32,
}

#[derive(Stepforge)]
struct UntypedParameter {
    #[builder(setter(transform = |x: i32, y| x + y))] //~ ERROR @43 Transform closure must explicitly declare types
    a: i32,
}

#[derive(Stepforge)]
struct UntypedPattern {
    #[builder(setter(transform = |(x, y)| x + y))] //~ ERROR @35 Transform closure must explicitly declare types
    a: i32,
}

#[derive(Stepforge)]
struct AsyncClosure {
    #[builder(setter(transform = async |x: i32| x))] //~ ERROR @34 Transform closure cannot be async
    a: i32,
}

#[derive(Stepforge)]
struct MoveClosure {
    #[builder(setter(transform = move |x: i32| x))] //~ ERROR @34 Transform closure cannot be move
    a: i32,
}

fn main() {
    let _ = some_function(0);
}

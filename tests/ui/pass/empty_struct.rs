use stepforge::Stepforge;

#[derive(Stepforge)]
struct Foo {}

fn main() {
    let Foo {} = Foo {};
}

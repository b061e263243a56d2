use stepforge::Stepforge;

#[derive(Debug, Stepforge)]
struct Point {
    x: i32,
    y: i32,
}

fn main() {
    let point = Point { x: 1, y: 2 };
    println!("{point:?}");
}

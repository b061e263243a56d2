use stepforge::Stepforge;

#[derive(Stepforge)]
struct Point {
    x: i32,
    y: i32,
}

fn main() {
    let point = Point { x: 1, y: 2 };
    println!("Point {{ x: {}, y: {} }}", point.x, point.y);
}

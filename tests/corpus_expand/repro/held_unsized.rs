// Real-world ways to allow a dynamically sized last field: a `?Sized`
// parameter held by value. The builder drops the relaxation (it holds
// every value) and `builder()` asks for `Sized`.
use std::cell::{RefCell, UnsafeCell};
use std::io::Read;

#[derive(Stepforge)]
pub struct Aligned<B: ?Sized> {
    pub _align: [u8; 0],
    pub bytes: B,
}

#[derive(Stepforge)]
pub struct Mutex<T: ?Sized> {
    pub value: UnsafeCell<T>,
}

#[derive(Stepforge)]
pub struct Archive<R: ?Sized + Read> {
    pub obj: RefCell<R>,
}

pub fn built() -> Aligned<[u8; 2]> {
    Aligned::builder()._align([]).bytes([1u8, 2]).build()
}

//! Type parameters relaxed with `?Sized`. The builder holds every value, so
//! a parameter that a field holds by value is built sized only; one that
//! every field holds behind a pointer keeps its relaxation and is built
//! unsized too.
#![deny(warnings)]

use std::borrow::Cow;
use std::cell::{RefCell, UnsafeCell};
use std::fmt::Debug;
use std::io::Read;
use std::marker::PhantomData;
use std::ptr::NonNull;
use std::rc::{Rc, Weak};
use std::sync::Arc;

use stepforge::Stepforge;

// By value: a dynamically sized last field, in the parameter's bounds or
// the where clause, alone or with other bounds, before or after them.
#[derive(Stepforge)]
struct Aligned<B: ?Sized> {
    _align: [u8; 0],
    bytes: B,
}

#[derive(Stepforge)]
struct Mutex<T: ?Sized> {
    #[builder(default)]
    poisoned: bool,
    value: UnsafeCell<T>,
}

#[derive(Stepforge)]
struct Archive<'a, R: ?Sized + Read + 'a> {
    name: &'a str,
    obj: RefCell<R>,
}

#[derive(Stepforge)]
struct WhereAlone<T>
where
    T: ?Sized,
{
    value: T,
}

#[derive(Stepforge)]
struct WhereAmongOthers<T, U>
where
    T: Debug + ?::core::marker::Sized + Clone,
    U: Copy,
{
    pair: (T, U),
}

// Held in a skipped field: `build()` makes its value.
#[derive(Stepforge)]
struct Skipped<T: ?Sized + Default> {
    #[builder(setter(skip), default)]
    made: T,
    n: u8,
}

// With an unsized default, after a default of another parameter.
#[derive(Stepforge)]
struct Packet<H = u8, B: ?Sized = [u8], const N: usize = 2> {
    header: H,
    pad: [u8; N],
    body: B,
}

#[test]
fn held_by_value_builds_sized() {
    let a = Aligned::builder()._align([]).bytes([1u8, 2]).build();
    assert_eq!(a.bytes, [1, 2]);
    let m = Mutex::builder().value(UnsafeCell::new(3)).build();
    assert_eq!((m.poisoned, m.value.into_inner()), (false, 3));
    let ar = Archive::builder().name("a").obj(RefCell::new(&b"xy"[..]));
    let mut text = String::new();
    ar.clone().build().obj.borrow_mut().read_to_string(&mut text).unwrap();
    assert_eq!((ar.build().name, text.as_str()), ("a", "xy"));
    assert_eq!(WhereAlone::builder().value("v").build().value, "v");
    assert_eq!(WhereAmongOthers::builder().pair((1, 'c')).build().pair, (1, 'c'));
    let s = Skipped::<String>::builder().n(1).build();
    assert_eq!((s.made.as_str(), s.n), ("", 1));
    let p: Packet<u8, [u8; 1]> = Packet::builder().header(1).pad([0; 2]).body([9]).build();
    assert_eq!((p.header, p.pad, p.body), (1, [0, 0], [9]));
}

// The built value coerces to the unsized instance as any value of the
// struct does.
#[test]
fn built_sized_then_coerced() {
    let boxed: Box<Aligned<[u8]>> = Box::new(Aligned::builder()._align([]).bytes([7u8; 3]).build());
    assert_eq!(&boxed.bytes, &[7, 7, 7]);
    let shared: Rc<Mutex<dyn Debug>> = Rc::new(Mutex::builder().value(UnsafeCell::new(1u8)).build());
    assert!(!shared.poisoned);
}

// Behind a pointer in every field: unsized instances are built.
#[derive(Stepforge)]
struct Holder<T: ?Sized + Debug> {
    inner: Box<T>,
}

#[derive(Stepforge)]
struct Pointers<'a, T>
where
    T: ?Sized + ToOwned,
{
    r: &'a T,
    m: Option<&'a mut T>,
    p: *const T,
    rc: Rc<T>,
    arc: Arc<T>,
    weak: Weak<T>,
    nn: NonNull<T>,
    phantom: PhantomData<T>,
    cow: Cow<'a, T>,
    f: fn(&T) -> usize,
    projected: Option<<T as ToOwned>::Owned>,
}

// One parameter by value, one behind a pointer: only the first is sized.
#[derive(Stepforge)]
struct Mixed<P: ?Sized, V: ?Sized>
where
    V: Debug,
{
    p: Rc<P>,
    v: V,
}

#[test]
fn behind_pointers_builds_unsized() {
    let h: Holder<dyn Debug> = Holder::builder().inner(Box::new(1) as Box<dyn Debug>).build();
    assert_eq!(format!("{:?}", h.inner), "1");
    let mut text = String::from("m");
    let rc: Rc<str> = Rc::from("rc");
    let nn = NonNull::from("nn");
    let p = Pointers::<str>::builder()
        .r("r")
        .m(Some(text.as_mut_str()))
        .p("p")
        .rc(rc.clone())
        .arc(Arc::from("arc"))
        .weak(Rc::downgrade(&rc))
        .nn(nn)
        .phantom(PhantomData)
        .cow(Cow::Borrowed("cow"))
        .f(str::len)
        .projected(Some(String::from("owned")))
        .build();
    assert_eq!((p.r, &*p.rc, &*p.arc, &*p.cow, (p.f)("four")), ("r", "rc", "arc", "cow", 4));
    assert_eq!((p.m.as_deref(), p.projected.as_deref()), (Some("m"), Some("owned")));
    assert_eq!((p.p.is_null(), p.weak.upgrade().as_deref(), p.nn), (false, Some("rc"), nn));
    let x: Mixed<str, u8> = Mixed::builder().p(Rc::from("s")).v(1).build();
    assert_eq!((&*x.p, x.v), ("s", 1));
}

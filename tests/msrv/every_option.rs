//! A user's program on the oldest supported Rust: every option family, on
//! plain and generic structs, with the builder named in signatures. It
//! checks the values it builds and exits with an error on a mismatch.
#![deny(warnings)]

use std::borrow::Cow;
use std::fmt::Debug;

use stepforge::Stepforge;

#[derive(Debug, PartialEq, Clone)]
pub struct Point {
    x: f32,
    y: f32,
}

/// Field options: the ways of giving a default, and taking one back.
#[derive(Stepforge, Debug, PartialEq)]
#[builder(field_defaults(default))]
struct Defaults {
    #[builder(!default)]
    id: u32,
    plain: String,
    #[builder(default = id * 2)]
    derived: u32,
    #[builder(default_code = "vec![id, derived]")]
    listed: Vec<u32>,
}

/// Setter options, and their `!` forms against `field_defaults`.
#[derive(Stepforge, Debug, PartialEq)]
#[builder(field_defaults(setter(into, doc = "Sets a field.")))]
struct Setters {
    name: String,
    #[builder(default, setter(strip_option))]
    nick: Option<String>,
    #[builder(setter(!auto_into, strip_bool))]
    flag: bool,
    #[builder(setter(transform = |x: f32, y: f32| Point { x, y }))]
    at: Point,
    #[builder(default = name.len(), setter(skip))]
    length: usize,
    #[builder(setter(!doc, !auto_into))]
    count: u8,
}

/// Struct options: the builder documented.
#[derive(Stepforge, Debug, PartialEq)]
#[builder(doc)]
#[builder(builder_method_doc = "Starts.", builder_type_doc = "Builds.", build_method_doc = "Ends.")]
pub struct Documented {
    pub value: i64,
}

/// Generics of every kind, a where clause and a raw field name.
#[derive(Stepforge, Debug, PartialEq)]
struct Generic<'a, T: Clone + Debug, const N: usize>
where
    T: PartialEq,
{
    r#type: &'a str,
    items: [T; N],
    #[builder(default, setter(strip_option))]
    extra: Option<Cow<'a, str>>,
}

/// The generated API renamed, restricted and converted; setter names
/// composed, and a fallback setter.
mod api {
    use std::sync::Arc;

    use stepforge::Stepforge;

    #[derive(Stepforge, Debug, PartialEq)]
    #[builder(builder_method(vis = "pub(crate)", name = start))]
    #[builder(builder_type(vis = "pub", name = Draft), build_method(name = finish, into))]
    #[builder(field_defaults(setter(prefix = "with_")))]
    pub struct Named {
        pub r#ref: u8,
        #[builder(setter(!prefix, suffix = "_px"))]
        pub width: u32,
        #[builder(default, setter(strip_option(fallback = label_opt), into))]
        pub label: Option<String>,
        #[builder(default = 1)]
        pub build: u8,
    }

    pub fn drafted(width: u32) -> Draft<((), (u32,), (), ())> {
        Named::start().width_px(width)
    }

    #[derive(Stepforge)]
    #[builder(build_method(into = Arc<Self>))]
    pub struct Shared {
        pub value: u8,
    }
}

fn half_point(x: i32) -> HalfBuilder<((i32,), ())> {
    Half::builder().x(x)
}

#[derive(Stepforge, Debug, PartialEq)]
struct Half {
    x: i32,
    y: i32,
}

fn set_x<Y>(b: HalfBuilder<((), Y)>) -> HalfBuilder<((i32,), Y)> {
    b.x(0)
}

fn finish<'a>(b: GenericBuilder<'a, ((&'a str,), ([u8; 2],), ()), u8, 2>) -> Generic<'a, u8, 2> {
    b.build()
}

fn check<T: PartialEq + Debug>(what: &str, got: T, want: T) {
    if got != want {
        eprintln!("{}: got {:?}, want {:?}", what, got, want);
        std::process::exit(1);
    }
}

fn main() {
    let d = Defaults::builder().id(3).build();
    check("defaults", d, Defaults { id: 3, plain: String::new(), derived: 6, listed: vec![3, 6] });
    let d = Defaults::builder().derived(1).plain("p".into()).id(3).build();
    check("defaults set", d, Defaults { id: 3, plain: "p".into(), derived: 1, listed: vec![3, 1] });

    let s = Setters::builder().name("ab").nick("n").flag().at(1.0, 2.0).count(4).build();
    let want = Setters {
        name: "ab".into(),
        nick: Some("n".into()),
        flag: true,
        at: Point { x: 1.0, y: 2.0 },
        length: 2,
        count: 4,
    };
    check("setters", s, want);
    let s = Setters::builder().count(0).at(0.0, 0.0).name(String::from("abc")).build();
    check("setters unset", (s.nick, s.flag, s.length), (None, false, 3));

    check("documented", Documented::builder().value(-1).build(), Documented { value: -1 });

    let g = Generic::builder().items(['a', 'b']).r#type("t").extra(Cow::Borrowed("e")).build();
    check("generic", (g.r#type, g.items, g.extra), ("t", ['a', 'b'], Some(Cow::Borrowed("e"))));
    let g = finish(Generic::builder().r#type("u").items([1u8, 2]));
    check("generic named", (g.r#type, g.items, g.extra), ("u", [1, 2], None));

    let half = half_point(5);
    check("clone", half.clone().y(1).build(), Half { x: 5, y: 1 });
    check("half", half.y(2).build(), Half { x: 5, y: 2 });
    check("free slot", set_x(Half::builder().y(9)).build(), Half { x: 0, y: 9 });

    let n: api::Named = api::drafted(3).with_ref(1).with_label("a").with_build(2).finish();
    let want = api::Named { r#ref: 1, width: 3, label: Some("a".into()), build: 2 };
    check("api", n, want);
    let n: Box<api::Named> = api::drafted(4).label_opt(None).with_ref(0).finish();
    check("api into", (n.label.clone(), n.build), (None, 1));
    let shared: std::sync::Arc<api::Shared> = api::Shared::builder().value(5).build();
    check("into = T", shared.value, 5);

    println!("every option family built and checked");
}

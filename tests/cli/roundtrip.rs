//! Built twice by the CLI tests: against the real derive, and with the
//! derive replaced by the expansion stepforge-expand prints for it.
use stepforge::Stepforge;

/// A labelled record with every kind of field.
#[derive(Stepforge)]
#[derive(Debug)]
struct Record<'a, T: Clone + std::fmt::Debug, const N: usize>
where
    T: Default,
{
    label: &'a str,
    #[builder(default)]
    extra: T,
    coords: [i32; N],
    #[builder(default = label.len() * 2)]
    width: usize,
    #[builder(setter(into))]
    name: String,
    #[builder(default, setter(strip_option))]
    note: Option<u8>,
    #[builder(setter(strip_bool))]
    flag: bool,
    r#type: char,
}

/// The generated API renamed, converting, with affixed and fallback setters.
#[derive(Stepforge)]
#[derive(Debug)]
#[builder(builder_method(vis = "pub(crate)", name = start), builder_type(name = Draft), build_method(name = finish, into))]
struct Renamed {
    #[builder(setter(prefix = "with_", into, strip_option(fallback = title_opt)))]
    title: Option<String>,
    #[builder(default, setter(suffix = "pe"))]
    ty: u8,
}

fn main() {
    let base = Record::<'_, Vec<u8>, 2>::builder().coords([1, -2]).label("lbl");
    let full = base.clone().name("full").r#type('t').note(7).flag().extra(vec![3]).width(1).build();
    let minimal = base.r#type('m').name(String::from("minimal")).build();
    println!("{:?}", full);
    println!("{:?}", minimal);
    let draft: Draft<((), ())> = Renamed::start();
    let boxed: Box<Renamed> = draft.clone().with_title("t").r#type(2).finish();
    let plain: Renamed = draft.title_opt(None).finish();
    println!("{:?}", boxed);
    println!("{:?}", plain);
}

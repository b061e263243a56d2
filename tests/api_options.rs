//! The generated API under the options that name it: the builder method,
//! the builder type and the build method renamed, restricted and converting;
//! setter prefixes and suffixes; `Option` fallback setters.
#![deny(warnings)]

use std::rc::Rc;
use std::sync::Arc;

use stepforge::Stepforge;

/// Every name renamed, on a struct with a lifetime, a type and a const
/// parameter, with optional and required fields.
#[derive(Stepforge, Debug, PartialEq)]
#[builder(builder_method(name = start), builder_type(name = Assembly), build_method(name = finish))]
struct Renamed<'a, T: Clone, const N: usize> {
    items: &'a [T; N],
    #[builder(default)]
    label: Option<T>,
    count: usize,
    // Only the build method's name is taken: a field may be called `build`.
    #[builder(default = 7)]
    build: u8,
}

// The renamed builder type, spelled with its slot tuple in signatures: one
// slot per field in declaration order, `()` unset and `(T,)` set.
fn started<'a>() -> Assembly<'a, ((), (), (), ()), char, 2> {
    Renamed::start()
}

fn with_count<'a, L, B>(b: Assembly<'a, ((), L, (), B), char, 2>) -> Assembly<'a, ((), L, (usize,), B), char, 2> {
    b.count(3)
}

#[test]
fn renamed_entry_points_and_builder_type() {
    let items = ['a', 'b'];
    let v = with_count(started()).items(&items).finish();
    assert_eq!(v, Renamed { items: &items, label: None, count: 3, build: 7 });
    let w = Renamed::start().build(1).label(Some('c')).count(0).items(&items).finish();
    assert_eq!((w.build, w.label), (1, Some('c')));
    // The builder type's Clone follows its name.
    let half: Assembly<'_, ((&[char; 2],), (), (), ()), char, 2> = Renamed::start().items(&items);
    assert_eq!(half.clone().count(1).finish(), half.count(1).finish());
}

/// Raw identifiers as names, and names that only a raw identifier can hold.
#[derive(Stepforge, Debug, PartialEq)]
#[builder(builder_method(name = r#new), builder_type(name = r#Raw), build_method(name = r#final))]
struct RawNames {
    r#type: u8,
    #[builder(default)]
    r#match: bool,
}

#[test]
fn raw_names() {
    let v: RawNames = RawNames::new().r#type(1).r#final();
    assert_eq!(v, RawNames { r#type: 1, r#match: false });
    let b: Raw<((u8,), ())> = RawNames::new().r#type(2);
    assert!(b.r#match(true).r#final().r#match);
}

/// Sub-options given in separate attributes: each replaces only itself.
#[derive(Stepforge, Debug, PartialEq)]
#[builder(build_method(name = first, into))]
#[builder(build_method(name = done), builder_method(name = begin))]
#[builder(builder_method(vis = "pub(crate)"))]
struct Layered {
    a: u8,
}

#[test]
fn later_attributes_replace_single_sub_options() {
    let boxed: Box<Layered> = Layered::begin().a(1).done();
    assert_eq!(*boxed, Layered { a: 1 });
}

mod shop {
    use stepforge::Stepforge;

    /// The three visibilities restricted, each to another scope.
    #[derive(Stepforge, Debug, PartialEq)]
    #[builder(builder_method(vis = "pub(crate)"), builder_type(vis = "pub(crate)"))]
    #[builder(build_method(vis = "pub(super)"))]
    pub struct Order {
        pub qty: u32,
    }

    /// A builder method for this module and those inside it: it hands the
    /// builder out with the first field set.
    #[derive(Stepforge, Debug, PartialEq)]
    #[builder(builder_method(vis = "pub(in crate::shop)"))]
    pub struct Ticket {
        pub id: u32,
        #[builder(default)]
        pub seat: u8,
    }

    pub fn ticket(id: u32) -> TicketBuilder<((u32,), ())> {
        Ticket::builder().id(id)
    }

    pub(crate) fn order_of(qty: u32) -> Order {
        let b: OrderBuilder<((u32,),)> = Order::builder().qty(qty);
        b.build()
    }

    pub mod inner {
        pub fn ticket_id() -> u32 {
            super::Ticket::builder().id(2).build().id
        }
    }
}

#[test]
fn visibilities_as_written() {
    // `pub(super)` from `shop` is this module, `pub(crate)` the crate.
    assert_eq!(shop::Order::builder().qty(1).build(), shop::Order { qty: 1 });
    assert_eq!(shop::order_of(4).qty, 4);
    assert_eq!(shop::inner::ticket_id(), 2);
    assert_eq!(shop::ticket(9).seat(3).build(), shop::Ticket { id: 9, seat: 3 });
}

/// Conversions: the bare `into` lets the caller choose any target the
/// struct converts into.
#[derive(Stepforge, Debug, PartialEq)]
#[builder(build_method(into))]
struct Shared {
    name: String,
    #[builder(default)]
    uses: u32,
}

struct Named(String);

impl From<Shared> for Named {
    fn from(s: Shared) -> Self {
        Named(s.name)
    }
}

#[test]
fn bare_into_converts_to_what_the_caller_asks_for() {
    let plain: Shared = Shared::builder().name("p".into()).build();
    let boxed: Box<Shared> = Shared::builder().name("b".into()).build();
    let arc: Arc<Shared> = Shared::builder().uses(2).name("a".into()).build();
    let rc = Shared::builder().name("r".into()).build::<Rc<Shared>>();
    let named: Named = Shared::builder().name("n".into()).build();
    assert_eq!(plain.name, "p");
    assert_eq!((boxed.name.as_str(), arc.uses, rc.name.as_str(), named.0.as_str()), ("b", 2, "r", "n"));
}

/// `into = T` fixes the target; `Self` in it is the struct.
#[derive(Stepforge, Debug, PartialEq)]
#[builder(build_method(name = share, into = Arc<Self>))]
struct Config<T: Clone> {
    value: T,
    #[builder(default = value.clone())]
    copy: T,
}

#[derive(Stepforge)]
#[builder(build_method(into = Named))]
struct ToNamed {
    #[builder(setter(into))]
    name: String,
}

impl From<ToNamed> for Named {
    fn from(s: ToNamed) -> Self {
        Named(s.name)
    }
}

#[test]
fn into_a_given_type() {
    let c = Config::builder().value(5u8).share();
    assert_eq!(*c, Config { value: 5, copy: 5 });
    let _: Arc<Config<u8>> = c;
    assert_eq!(ToNamed::builder().name("x").build().0, "x");
}

/// Prefixes and suffixes: inherited from `field_defaults`, replaced or
/// cleared by a field, on every setter shape; raw field names lose their
/// `r#` in the composed name; a composed keyword is a raw identifier.
#[derive(Stepforge, Debug, PartialEq)]
#[builder(field_defaults(setter(prefix = "with_")))]
struct Affixed<'a, T> {
    name: &'a str,
    #[builder(setter(suffix = "_value"))]
    value: T,
    #[builder(setter(prefix = "set_", suffix = "_to"))]
    size: usize,
    #[builder(setter(!prefix))]
    plain: u8,
    #[builder(setter(!prefix, suffix = "_on"))]
    turned: u8,
    r#type: u8,
    #[builder(default, setter(into))]
    note: String,
    #[builder(setter(strip_bool))]
    flag: bool,
    #[builder(setter(strip_option))]
    maybe: Option<u8>,
    #[builder(setter(transform = |a: u8, b: u8| a + b))]
    sum: u8,
    #[builder(default = 4, setter(skip))]
    skipped: u8,
    #[builder(setter(prefix = "a"))]
    sync: bool,
    #[builder(setter(prefix = "", suffix = "ve"))]
    mo: u8,
    // A field's own empty prefix clears the inherited one too.
    #[builder(setter(prefix = ""))]
    bare: u8,
}

#[test]
fn prefixes_and_suffixes() {
    let v = Affixed::builder()
        .with_name("n")
        .with_value_value(1.5)
        .set_size_to(3)
        .plain(4)
        .turned_on(5)
        .with_type(6)
        .with_note("note")
        .with_flag()
        .with_maybe(7)
        .with_sum(4, 4)
        .r#async(true)
        .r#move(9)
        .bare(10)
        .build();
    assert_eq!(
        v,
        Affixed {
            name: "n",
            value: 1.5,
            size: 3,
            plain: 4,
            turned: 5,
            r#type: 6,
            note: "note".into(),
            flag: true,
            maybe: Some(7),
            sum: 8,
            skipped: 4,
            sync: true,
            mo: 9,
            bare: 10,
        }
    );
}

/// Fallback setters take the `Option` itself, with no conversion and no
/// affix, beside a main setter that has both. A fallback from
/// `field_defaults` goes with its `strip_option`: `!strip_option` clears both.
#[derive(Stepforge, Debug, PartialEq)]
#[builder(field_defaults(default, setter(prefix = "with_", strip_option(fallback = first_opt))))]
#[builder(build_method(name = finish))]
struct Fallbacks<'a, T, const N: usize> {
    first: Option<u8>,
    #[builder(setter(!strip_option, into, strip_option(fallback = title_opt)))]
    title: Option<String>,
    #[builder(setter(!strip_option, strip_option(fallback = borrowed_opt)))]
    borrowed: Option<&'a [T; N]>,
    #[builder(!default, setter(suffix = "_is", !strip_option, strip_option(fallback = r#loop)))]
    required: std::option::Option<T>,
    #[builder(setter(!strip_option, strip_option))]
    without: Option<u8>,
    #[builder(setter(!strip_option))]
    whole: Option<u8>,
}

#[test]
fn fallback_setters() {
    type F<'a> = Fallbacks<'a, u16, 2>;
    let arr = [1u16, 2];
    let main = F::builder().with_first(0).with_title("t").with_borrowed(&arr).with_required_is(3).with_without(1).finish();
    assert_eq!(
        main,
        Fallbacks { first: Some(0), title: Some("t".into()), borrowed: Some(&arr), required: Some(3), without: Some(1), whole: None }
    );
    let title: Option<String> = None;
    let fallback = F::builder().first_opt(Some(1)).title_opt(title).borrowed_opt(None).r#loop(None).with_whole(Some(2)).finish();
    assert_eq!(fallback, Fallbacks { first: Some(1), title: None, borrowed: None, required: None, without: None, whole: Some(2) });
    assert_eq!(F::builder().r#loop(Some(5)).borrowed_opt(Some(&arr)).finish().borrowed, Some(&arr));
}

/// The names are free of one another: a setter may be called like the
/// builder method, and a field like the default build method once that is
/// renamed.
#[derive(Stepforge, Debug, PartialEq)]
#[builder(build_method(name = make), builder_method(name = builder_of))]
struct Free {
    build: u8,
    builder: u8,
    #[builder(setter(prefix = "build"))]
    er_of: u8,
    // A skipped field has no setter to clash with.
    #[builder(default = 5, setter(skip))]
    a_x: u8,
    #[builder(setter(suffix = "_x"))]
    a: u8,
}

#[test]
fn names_free_of_each_other() {
    let v = Free::builder_of().builder_of(2).build(1).builder(3).a_x(4).make();
    assert_eq!(v, Free { build: 1, builder: 3, er_of: 2, a_x: 5, a: 4 });
}

/// The collisions the renaming options are for: a type already named like
/// the builder, and an associated function already named `builder`.
struct ReportBuilder;

#[derive(Stepforge, Debug, PartialEq)]
#[builder(builder_type(name = ReportAssembly), builder_method(name = assemble))]
struct Report {
    title: &'static str,
}

impl Report {
    fn builder() -> ReportBuilder {
        ReportBuilder
    }
}

#[test]
fn renamed_around_existing_names() {
    let ReportBuilder = Report::builder();
    assert_eq!(Report::assemble().title("t").build(), Report { title: "t" });
}

/// A converting build on a struct whose skipped field alone says that `T`
/// outlives `'a`: the build method no longer names the struct in its
/// result, and states the bound itself.
#[derive(Stepforge)]
#[builder(build_method(into))]
struct Borrowing<'a, T> {
    owned: T,
    #[builder(default, setter(skip))]
    borrowed: Option<&'a T>,
}

#[test]
fn converting_build_keeps_the_implied_bounds() {
    let b: Box<Borrowing<'_, u8>> = Borrowing::builder().owned(1).build();
    assert_eq!((b.owned, b.borrowed), (1, None));
}

/// The options through `macro_rules!` fragments, which wrap values in
/// invisible groups: read as if written out.
macro_rules! api_through_fragments {
    ($vis:literal, $name:ident, $target:ty, $prefix:literal, $fallback:ident, $build:meta, $list:meta) => {
        #[derive(Stepforge, Debug, PartialEq)]
        #[builder(builder_method(vis = $vis, name = $name), build_method(into = $target, $build))]
        #[builder($list)]
        struct Fragments {
            #[builder(setter(prefix = $prefix, strip_option(fallback = $fallback)))]
            value: Option<u8>,
        }
    };
}

api_through_fragments!("pub(crate)", create, Box<Fragments>, "set_", value_opt, name = done, builder_type(name = Draft));

#[test]
fn api_options_through_fragments() {
    assert_eq!(*Fragments::create().set_value(1).done(), Fragments { value: Some(1) });
    let draft: Draft<((),)> = Fragments::create();
    assert_eq!(draft.value_opt(None).done().value, None);
}

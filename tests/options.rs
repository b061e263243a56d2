//! The effect of every `#[builder(...)]` option in a working program.
#![deny(warnings)]

use std::cell::Cell;

use stepforge::Stepforge;

thread_local! {
    static EVALUATED: Cell<u32> = const { Cell::new(0) };
}

fn counted(v: u32) -> u32 {
    EVALUATED.with(|c| c.set(c.get() + 1));
    v
}

#[derive(Stepforge, Debug, PartialEq)]
struct Defaults {
    a: u32,
    #[builder(default)]
    b: String,
    #[builder(default = a + 1)]
    c: u32,
    #[builder(default_code = "vec![a, c]")]
    d: Vec<u32>,
    #[builder(default = counted(9))]
    e: u32,
}

#[test]
fn defaults_use_earlier_fields_and_run_only_when_unset() {
    EVALUATED.with(|c| c.set(0));
    let v = Defaults::builder().a(1).build();
    assert_eq!(v, Defaults { a: 1, b: String::new(), c: 2, d: vec![1, 2], e: 9 });
    assert_eq!(EVALUATED.with(|c| c.get()), 1);
    let set = Defaults::builder().e(5).c(10).a(1).b("b".into()).d(vec![]).build();
    assert_eq!(set, Defaults { a: 1, b: "b".into(), c: 10, d: vec![], e: 5 });
    assert_eq!(EVALUATED.with(|c| c.get()), 1);
}

#[derive(Stepforge, Debug, PartialEq)]
#[builder(field_defaults(default, setter(into)))]
struct FieldDefaults {
    name: String,
    #[builder(!default)]
    required: u8,
    #[builder(setter(!auto_into))]
    plain: Vec<u8>,
    #[builder(default = 7, setter(skip))]
    hidden: u8,
}

#[test]
fn field_defaults_and_their_overrides() {
    let v = FieldDefaults::builder().required(1).name("n").build();
    assert_eq!(v, FieldDefaults { name: "n".into(), required: 1, plain: vec![], hidden: 7 });
    let w = FieldDefaults::builder().plain(vec![1]).required(2).build();
    assert_eq!(w.plain, vec![1]);
    assert_eq!(w.hidden, 7);
}

#[derive(Stepforge, Debug, PartialEq)]
struct Setters {
    #[builder(setter(strip_option))]
    opt: Option<u8>,
    #[builder(default, setter(strip_option, into))]
    opt_into: std::option::Option<String>,
    #[builder(setter(strip_bool))]
    flag: bool,
    #[builder(setter(transform = |x: i32, y: i32| (x * 10 + y) as u64))]
    combined: u64,
    #[builder(setter(transform = |(a, b): (u8, u8), Wrapper(c): Wrapper| [a, b, c]))]
    destructured: [u8; 3],
    #[builder(default, setter(transform = || "fixed".to_string()))]
    no_params: String,
    #[builder(setter(doc = "Sets the documented field.", into))]
    documented: String,
    #[builder(setter(into, !auto_into, !doc, !skip, !strip_option, !strip_bool))]
    negated: u8,
}

struct Wrapper(u8);

#[test]
fn setter_shapes() {
    let v = Setters::builder()
        .opt(3)
        .flag()
        .combined(4, 2)
        .destructured((1, 2), Wrapper(3))
        .documented("doc")
        .negated(5)
        .build();
    assert_eq!(
        v,
        Setters {
            opt: Some(3),
            opt_into: None,
            flag: true,
            combined: 42,
            destructured: [1, 2, 3],
            no_params: String::new(),
            documented: "doc".into(),
            negated: 5,
        }
    );
    let w = Setters::builder()
        .opt(1)
        .opt_into("s")
        .no_params()
        .combined(0, 0)
        .destructured((0, 0), Wrapper(0))
        .documented(String::from("d"))
        .negated(0)
        .build();
    assert!(!w.flag);
    assert_eq!(w.opt_into.as_deref(), Some("s"));
    assert_eq!(w.no_params, "fixed");
}

// A transform's parameter attributes go on the setter's parameter: one
// configured away is not a parameter of the setter either, and a lint level
// on one holds there (the file denies warnings).
#[derive(Stepforge)]
struct TransformParamAttrs {
    #[builder(setter(transform = |x: u8, #[cfg(any())] y: u8, #[cfg(all())] z: u8| x + z))]
    configured: u8,
    #[builder(setter(transform = |#[allow(unused_variables)] ignored: u8| 7))]
    allowed: u8,
}

#[test]
fn transform_parameter_attributes() {
    let v = TransformParamAttrs::builder().configured(1, 2).allowed(0).build();
    assert_eq!((v.configured, v.allowed), (3, 7));
}

unsafe fn identity(x: i32) -> i32 {
    x
}

/// Transform bodies that start with a block-like expression and go on, which
/// a block would end after the block-like part.
#[derive(Stepforge, Debug, PartialEq)]
struct BlockLikeBodies {
    #[builder(setter(transform = |x: i32| unsafe { identity(x) } * 2))]
    unsafe_block: i32,
    #[builder(setter(transform = |x: bool| if x { 1 } else { 2 } as u8))]
    if_cast: u8,
    #[builder(setter(transform = |x: i32| { x } + 1))]
    block_sum: i32,
    #[builder(setter(transform = |x: i32| match x { 0 => 10, n => n }.pow(2)))]
    match_method: i32,
    #[builder(setter(transform = |v: Vec<u8>| { v }.len()..))]
    block_range: std::ops::RangeFrom<usize>,
    #[builder(setter(transform = |x: i32| if x > 0 { 5 } else { 6 }))]
    whole_if: i32,
}

#[test]
fn transform_bodies_starting_with_a_block() {
    let v = BlockLikeBodies::builder()
        .unsafe_block(2)
        .if_cast(true)
        .block_sum(3)
        .match_method(0)
        .block_range(vec![1, 2])
        .whole_if(1)
        .build();
    assert_eq!(
        v,
        BlockLikeBodies {
            unsafe_block: 4,
            if_cast: 1,
            block_sum: 4,
            match_method: 100,
            block_range: 2..,
            whole_if: 5,
        }
    );
}

/// Options written with `macro_rules!` fragments: `$e * 2` must multiply the
/// whole of `$e`, as it does in the macro's own code.
macro_rules! fragment_options {
    ($e:expr, $t:ty) => {
        #[derive(Stepforge, Debug, PartialEq)]
        struct Fragments {
            #[builder(default = $e * 2)]
            times_two: i32,
            #[builder(default = -$e)]
            negated: i32,
            #[builder(default = $e as $t as i32)]
            cast: i32,
            #[builder(default = $e.pow(2u32))]
            method: i32,
            #[builder(setter(transform = |x: i32| $e * x))]
            transformed: i32,
            #[builder(default = $e)]
            whole: i32,
        }

        #[test]
        fn fragment_operands_keep_their_grouping() {
            let v = Fragments::builder().transformed(10).build();
            assert_eq!(v.times_two, ($e) * 2);
            assert_eq!(
                v,
                Fragments { times_two: 6, negated: -3, cast: 3, method: 9, transformed: 30, whole: 3 }
            );
        }
    };
}

fragment_options!(1i32 + 2, i64);

/// Whole options and `default_code` strings through fragments, which wrap
/// them in invisible groups: read as if written out.
macro_rules! fragment_items {
    ($code:literal, $expr_code:expr, $field_opt:meta, $setter_opt:meta, $struct_opt:meta) => {
        #[derive(Stepforge, Debug, PartialEq)]
        #[builder($struct_opt)]
        struct FragmentItems {
            #[builder(default_code = $code)]
            literal_code: Vec<u8>,
            #[builder(default_code = $expr_code)]
            expr_code: u8,
            #[builder($field_opt)]
            defaulted: u8,
            #[builder(setter($setter_opt))]
            stripped: Option<String>,
        }
    };
}

fragment_items!("vec![1, 2]", "3 + 4", default, strip_option, field_defaults(setter(into)));

#[test]
fn option_items_through_fragments() {
    let v = FragmentItems::builder().stripped("s").build();
    assert_eq!(
        v,
        FragmentItems { literal_code: vec![1, 2], expr_code: 7, defaulted: 0, stripped: Some("s".into()) }
    );
}

/// A documented builder.
#[derive(Stepforge)]
#[builder(doc, builder_method_doc = "Starts building.", build_method_doc = "Finishes.")]
#[builder(builder_type_doc = "The builder.")]
pub struct Documented {
    /// The value.
    pub value: u8,
}

#[test]
fn struct_documentation_options_compile() {
    assert_eq!(Documented::builder().value(1).build().value, 1);
}

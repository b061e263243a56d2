//@ crate-type: lib
//! The generated code raises no lint in a library that denies the usual
//! ones: public, documented structs with and without documentation options,
//! generic and with every kind of setter, are all a user writes here.
#![deny(missing_docs, deprecated, dead_code, non_camel_case_types, non_snake_case, warnings)]
#![deny(unsafe_code, unused_qualifications, rust_2018_idioms)]

use stepforge::Stepforge;

/// No options: the builder type is hidden.
#[derive(Stepforge)]
pub struct Plain {
    /// A required field.
    pub a: u8,
    /// An optional one.
    #[builder(default)]
    pub b: String,
}

/// With the generated documentation.
#[derive(Stepforge)]
#[builder(doc)]
pub struct Documented {
    /// A field.
    pub a: u8,
}

/// With documentation of the user's own.
#[derive(Stepforge)]
#[builder(builder_type_doc = "Builds [`OwnDocs`].", build_method_doc = "Finishes the build.")]
#[builder(builder_method_doc = "Starts a build.")]
pub struct OwnDocs {
    /// A documented setter.
    #[builder(setter(doc = "Sets `a`."))]
    pub a: u8,
}

/// Generic, with every kind of setter and defaults reading earlier fields.
#[derive(Stepforge)]
#[builder(doc, field_defaults(setter(into)))]
pub struct Options<'a, T: Clone + Default, const N: usize>
where
    T: PartialEq,
{
    /// Borrowed.
    pub items: &'a [T; N],
    /// Defaulted.
    #[builder(default)]
    pub first: T,
    /// Computed from `items`.
    #[builder(default = items.len())]
    pub len: usize,
    /// Written as code.
    #[builder(default_code = "len * 2")]
    pub double: usize,
    /// Optional, set without `Some`.
    #[builder(default, setter(strip_option))]
    pub name: Option<String>,
    /// A switch.
    #[builder(setter(strip_bool))]
    pub verbose: bool,
    /// Made from two arguments.
    #[builder(setter(transform = |x: u8, y: u8| u16::from(x) << 8 | u16::from(y)))]
    pub pair: u16,
    /// Never set by the builder.
    #[builder(default = N, setter(skip))]
    pub size: usize,
    /// Plain again.
    #[builder(setter(!auto_into))]
    pub plain: Vec<T>,
}

/// Builds `Options` through every setter.
pub fn options<'a>(items: &'a [u8; 2]) -> Options<'a, u8, 2> {
    Options::builder().items(items).name("n").verbose().pair(1, 2).plain(vec![]).build()
}

/// A crate-visible struct, built by this public function.
pub fn crate_visible() -> u8 {
    CrateVisible::builder().value(1).build().value
}

#[derive(Stepforge)]
pub(crate) struct CrateVisible {
    value: u8,
}

mod private {
    use stepforge::Stepforge;

    #[derive(Stepforge)]
    pub struct Hidden {
        pub r#type: u8,
    }
}

/// Uses the private module's struct.
pub fn hidden() -> u8 {
    private::Hidden::builder().r#type(2).build().r#type
}

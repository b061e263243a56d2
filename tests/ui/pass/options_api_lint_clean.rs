//@ crate-type: lib
//! The options that name the generated API raise no lint in a library that
//! denies the usual ones: renamed, restricted and converting entry points,
//! affixed and fallback setters, documented and hidden.
#![deny(missing_docs, deprecated, dead_code, non_camel_case_types, non_snake_case, warnings)]
#![deny(unsafe_code, unused_qualifications, rust_2018_idioms)]

use std::sync::Arc;

use stepforge::Stepforge;

/// Every option at once, with the generated documentation.
#[derive(Stepforge)]
#[builder(doc, builder_method(vis = "pub", name = assemble), builder_type(name = Assembler))]
#[builder(build_method(name = finish, into), field_defaults(setter(prefix = "with_")))]
pub struct Everything<'a, T: Clone, const N: usize> {
    /// Borrowed.
    pub items: &'a [T; N],
    /// Optional, with a fallback.
    #[builder(default, setter(into, strip_option(fallback = maybe_name)))]
    pub name: Option<String>,
    /// A switch with a suffix of its own.
    #[builder(setter(strip_bool, !prefix, suffix = "_on"))]
    pub verbose: bool,
    /// A keyword once composed.
    #[builder(default, setter(prefix = "", suffix = "pe"))]
    pub ty: u8,
}

/// Builds an `Everything` into an `Arc`.
pub fn everything(items: &[u8; 2]) -> Arc<Everything<'_, u8, 2>> {
    Everything::assemble().with_items(items).maybe_name(None).verbose_on().r#type(1).finish()
}

/// Documentation of the user's own, and a crate-visible entry point.
#[derive(Stepforge)]
#[builder(builder_type_doc = "Builds [`OwnDocs`].", build_method_doc = "Finishes the build.")]
#[builder(builder_method(vis = "pub(crate)", name = start), build_method(into = Box<Self>))]
pub struct OwnDocs {
    /// A documented setter.
    #[builder(setter(doc = "Sets `a`.", suffix = "_is"))]
    pub a: u8,
}

/// Builds an `OwnDocs` in a box.
pub fn own_docs() -> Box<OwnDocs> {
    OwnDocs::start().a_is(1).build()
}

mod private {
    use stepforge::Stepforge;

    #[derive(Stepforge)]
    #[builder(builder_type(vis = "pub(super)"), build_method(vis = "pub(super)", name = done))]
    pub struct Hidden {
        pub r#type: u8,
    }
}

/// Uses the private module's struct.
pub fn hidden() -> u8 {
    private::Hidden::builder().r#type(2).done().r#type
}

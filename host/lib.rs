#![doc = include_str!("guide.md")]
#![doc = include_str!("options.md")]
#![doc = include_str!("options_api.md")]
#![doc = include_str!("builder_type.md")]
#![doc = include_str!("errors.md")]
#![doc = include_str!("limitations.md")]

// The expansion is done by the C++ core behind `core/abi/ffi.h`; this crate
// registers it and converts token streams between rustc and the core
// (records.rs).

extern crate proc_macro;

mod records;

use proc_macro::TokenStream;
use std::any::Any;
use std::panic::{catch_unwind, AssertUnwindSafe};

/// Derives a builder for a struct with named fields.
///
/// ```
/// use stepforge::Stepforge;
///
/// #[derive(Stepforge)]
/// struct Point {
///     x: i32,
///     y: i32,
/// }
///
/// let point = Point::builder().x(1).y(2).build();
/// assert_eq!((point.x, point.y), (1, 2));
/// ```
///
/// Setting a field twice, or building with a field unset, does not compile:
///
/// ```compile_fail
/// # use stepforge::Stepforge;
/// # #[derive(Stepforge)]
/// # struct Point { x: i32, y: i32 }
/// let point = Point::builder().x(1).build();
/// ```
#[proc_macro_derive(Stepforge, attributes(builder))]
pub fn derive_stepforge(input: TokenStream) -> TokenStream {
    match catch_unwind(AssertUnwindSafe(|| records::expand(input))) {
        Ok(output) => output,
        Err(panic) => {
            let panic: &dyn Any = &*panic;
            let message = if let Some(message) = panic.downcast_ref::<&str>() {
                message
            } else if let Some(message) = panic.downcast_ref::<String>() {
                message
            } else {
                "panic in the host"
            };
            records::internal_error(message)
        }
    }
}

//! `#[derive(TransportBench)]` times, inside one macro invocation, the ways
//! of handing the derive's output back to rustc, on the real core's output
//! for the struct it is put on, and prints the figures with `eprintln!`:
//!
//! - `flatten`: the host turning rustc's input tokens into flat records;
//! - `core`: the C++ expansion (stepforge_derive), for scale;
//! - `rebuild`: the host building the output token stream from the core's
//!   records, with every token given its span (host/records.rs, as it is);
//! - `parse`: rustc parsing the same output from its text, with
//!   `str::parse::<TokenStream>()`: every token gets the call-site span, so
//!   errors in user code would no longer point at the user's tokens;
//! - `parse+respan`: that parse, then every token given its span again
//!   (groups rebuilt around their respanned contents): what keeping the
//!   spans costs on the text path;
//! - `parse+sparse`: the same, but tokens and whole groups whose records
//!   hold only call-site spans are kept as parsed.
//!
//! Making the text is not timed. The macro expands to nothing. Runs per
//! figure: STEPFORGE_TRANSPORT_RUNS (default 11), the median is printed.

extern crate proc_macro;

use proc_macro::TokenStream;

#[allow(dead_code)]
mod host {
    include!("../../../host/records.rs");
    include!("measure.rs");
}

#[proc_macro_derive(TransportBench, attributes(builder))]
pub fn transport_bench(input: TokenStream) -> TokenStream {
    if let Err(message) = host::measure(input) {
        eprintln!("TRANSPORT error: {message}");
    }
    TokenStream::new()
}

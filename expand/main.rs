//! stepforge-expand: prints what #[derive(Stepforge)] generates for the
//! items of a Rust source file. The tool is C++ (cli/tool.cpp); this is its
//! `main`, so that cargo can build and install it.

use std::ffi::{CString, OsString};
use std::os::raw::{c_char, c_int};

extern "C" {
    fn stepforge_expand_main(
        argc: c_int,
        argv: *const *const c_char,
        version: *const c_char,
    ) -> c_int;
}

fn main() {
    let args: Vec<CString> = std::env::args_os().map(c_string).collect();
    let mut argv: Vec<*const c_char> = args.iter().map(|arg| arg.as_ptr()).collect();
    argv.push(std::ptr::null());
    let version = c_string(env!("CARGO_PKG_VERSION").into());
    let argc = c_int::try_from(args.len()).expect("fewer arguments than c_int holds");
    // The entry reads the arguments only during the call, and catches
    // whatever its C++ throws.
    let status = unsafe { stepforge_expand_main(argc, argv.as_ptr(), version.as_ptr()) };
    std::process::exit(status);
}

/// An argument as the C++ side reads it: its bytes on Unix, where they
/// hold no NUL; the UTF-8 text elsewhere.
fn c_string(arg: OsString) -> CString {
    #[cfg(unix)]
    let bytes = std::os::unix::ffi::OsStringExt::into_vec(arg);
    #[cfg(not(unix))]
    let bytes = arg.to_string_lossy().into_owned().into_bytes();
    CString::new(bytes).expect("an argument holds no NUL byte")
}

//! The derive's build script: compiles the C++ core into the static library
//! the proc macro links (see library.rs).

// Loaded by path, as the other build scripts load it, so that its modules
// are the files beside it.
#[path = "library.rs"]
mod library;

fn main() {
    println!("cargo:rerun-if-changed=build_script");
    let root = library::env::required("CARGO_MANIFEST_DIR");
    library::build_or_exit(root.as_ref(), Vec::new());
}

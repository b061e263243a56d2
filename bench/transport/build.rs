//! Builds the C++ core for the benchmark macro as the crate's own build
//! script does: the same modules, the same units and flags. The host's
//! conversion code is `include!`d from host/records.rs.

#[path = "../../build_script/library.rs"]
mod library;

use std::path::PathBuf;

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-changed=../../build_script");
    let manifest = PathBuf::from(library::env::required("CARGO_MANIFEST_DIR"));
    library::build_or_exit(&manifest.join("../.."), Vec::new());
}

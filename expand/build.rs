//! Compiles the C++ core and the tool's own sources (cli/, but for its C++
//! `main`: main.rs calls the tool's entry) into the library main.rs links.

#[path = "build_script/library.rs"]
mod library;

use library::units::Unit;
use std::fs;
use std::path::PathBuf;

fn main() {
    for watched in ["build.rs", "build_script", "cli"] {
        println!("cargo:rerun-if-changed={watched}");
    }
    let root = PathBuf::from(library::env::required("CARGO_MANIFEST_DIR"));
    let mut sources: Vec<String> = fs::read_dir(root.join("cli"))
        .expect("cli/ is readable")
        .flatten()
        .map(|entry| entry.file_name().to_string_lossy().into_owned())
        .filter(|name| name.ends_with(".cpp") && name != "main.cpp")
        .map(|name| format!("cli/{name}"))
        .collect();
    sources.sort();
    let tool = Unit {
        name: "tool".to_string(),
        exceptions: true,
        level: vec!["-O1".to_string()],
        sources,
    };
    library::build_or_exit(&root, vec![tool]);
}

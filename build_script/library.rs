//! Builds the C++ core as a static library, with the system's C++ compiler
//! and `ar`: the units of core/units.txt and any the caller adds. Optimised
//! in every profile, since it runs inside rustc. The crate's, the expansion
//! tool's and the transport benchmark's build scripts load this by path.

pub mod compile;
pub mod env;
pub mod fresh;
pub mod jobserver;
pub mod link;
pub mod units;

use std::path::Path;

/// Builds the library and prints cargo's directives to link it, or prints
/// why not and exits.
pub fn build_or_exit(root: &Path, extra: Vec<units::Unit>) {
    if let Err(message) = build(root, extra) {
        eprintln!("error: stepforge: {}", message.trim_end());
        std::process::exit(1);
    }
}

fn build(root: &Path, mut extra: Vec<units::Unit>) -> Result<(), String> {
    let out = env::required("OUT_DIR");
    println!("cargo:rerun-if-changed={}", root.join("core").display());
    println!("cargo:rerun-if-env-changed=STEPFORGE_SANITIZE");
    let sanitize = env::var("STEPFORGE_SANITIZE") == "1";
    let jobs = env::var("NUM_JOBS").parse().unwrap_or(1).max(1);
    let mut units = units::declared(root)?;
    units.append(&mut extra);
    let compiler = compile::Compiler::from_env(root, sanitize)?;
    let objects = compiler.compile(&units::joined(units, jobs), &out, jobs)?;
    link::archive(&out, &objects)?;
    link::directives(&out, &compiler, sanitize)
}

//! Builds what the benchmark macro needs from the repository, unchanged:
//! the C++ core (the same sources and flags as the crate's own build.rs)
//! and the host's conversion code: src/lib.rs less the lines that only a
//! crate root may hold, written to OUT_DIR/host.rs for `include!`.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::thread;

fn main() {
    let manifest = PathBuf::from(env::var("CARGO_MANIFEST_DIR").unwrap());
    let repo = manifest.join("../..").canonicalize().unwrap();
    let out = PathBuf::from(env::var("OUT_DIR").unwrap());
    println!("cargo:rerun-if-changed={}", repo.join("src").display());
    println!("cargo:rerun-if-changed={}", repo.join("syntax").display());

    host_rs(&repo.join("src/lib.rs"), &out.join("host.rs"));

    let mut sources: Vec<PathBuf> = ["syntax", "src"]
        .iter()
        .flat_map(|d| fs::read_dir(repo.join(d)).unwrap())
        .map(|e| e.unwrap().path())
        .filter(|p| p.extension().is_some_and(|e| e == "cpp"))
        .collect();
    sources.sort();
    // One object per source, on a few threads.
    let jobs = thread::available_parallelism().map_or(2, |n| n.get().min(8));
    let objects: Vec<PathBuf> = thread::scope(|s| {
        let chunks: Vec<_> = (0..jobs)
            .map(|j| {
                let (repo, out, sources) = (&repo, &out, &sources);
                s.spawn(move || {
                    sources
                        .iter()
                        .skip(j)
                        .step_by(jobs)
                        .map(|src| compile(repo, src, out))
                        .collect::<Vec<_>>()
                })
            })
            .collect();
        chunks.into_iter().flat_map(|c| c.join().unwrap()).collect()
    });
    let lib = out.join("libstepforge_core.a");
    let _ = fs::remove_file(&lib);
    run(Command::new("ar").arg("crs").arg(&lib).args(&objects));
    println!("cargo:rustc-link-search=native={}", out.display());
    println!("cargo:rustc-link-lib=static=stepforge_core");
    println!("cargo:rustc-link-lib=stdc++");
}

fn compile(repo: &Path, src: &Path, out: &Path) -> PathBuf {
    let dir = src.parent().unwrap().file_name().unwrap().to_str().unwrap();
    let name = src.file_stem().unwrap().to_str().unwrap();
    let obj = out.join(format!("{dir}_{name}.o"));
    let cxx = env::var("CXX").unwrap_or_else(|_| "c++".into());
    run(Command::new(cxx)
        .args(["-std=c++17", "-O1", "-fPIC", "-DNDEBUG", "-I"])
        .arg(repo)
        .arg("-c")
        .arg(src)
        .arg("-o")
        .arg(&obj));
    obj
}

fn run(cmd: &mut Command) {
    let status = cmd.status().unwrap_or_else(|e| panic!("{cmd:?}: {e}"));
    assert!(status.success(), "{cmd:?} failed");
}

/// src/lib.rs as a module: without its inner attributes, the derive's
/// registration (a crate-root-only attribute) and its test module.
fn host_rs(lib: &Path, out: &Path) {
    let text = fs::read_to_string(lib).unwrap();
    let lines: Vec<&str> = text.lines().collect();
    let (mut registrations, mut test_modules) = (0, 0);
    let mut kept = Vec::new();
    for (i, line) in lines.iter().enumerate() {
        if line.starts_with("#![") || line.starts_with("//!") {
            continue;
        }
        if line.starts_with("#[proc_macro_derive(") {
            registrations += 1;
            continue;
        }
        let next = lines.get(i + 1).copied().unwrap_or("");
        if *line == "mod tests;" || (*line == "#[cfg(test)]" && next == "mod tests;") {
            test_modules += (*line == "mod tests;") as usize;
            continue;
        }
        kept.push(*line);
    }
    assert!(
        registrations == 1 && test_modules == 1,
        "src/lib.rs no longer has one `#[proc_macro_derive(` line and one `mod tests;`: \
         update bench/transport/build.rs"
    );
    fs::write(out, kept.join("\n")).unwrap();
}

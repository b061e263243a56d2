//! Builds the C++ core for the benchmark macro from the repository,
//! unchanged (the same sources and flags as the crate's own build script);
//! the host's conversion code is `include!`d from host/records.rs.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::thread;

fn main() {
    let manifest = PathBuf::from(env::var("CARGO_MANIFEST_DIR").unwrap());
    let repo = manifest.join("../..").canonicalize().unwrap();
    let out = PathBuf::from(env::var("OUT_DIR").unwrap());
    println!("cargo:rerun-if-changed={}", repo.join("core").display());

    let mut sources: Vec<PathBuf> = ["base", "syntax", "derive", "derive/model", "derive/options", "derive/gen", "abi"]
        .iter()
        .flat_map(|d| fs::read_dir(repo.join("core").join(d)).unwrap())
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
        .arg(repo.join("core"))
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

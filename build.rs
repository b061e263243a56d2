//! Compiles the C++ core (`syntax/*.cpp`, `src/*.cpp`) into a static library
//! for the proc macro, with the system C++ compiler and `ar`, one thread per
//! job cargo grants. The core is optimised in every profile: it runs inside
//! rustc in every build of every crate that uses the derive.
//!
//! Every user compiles the core in every clean build, so the sources are
//! compiled as a few unity files (one per job, at most four): the standard
//! headers are then parsed a few times instead of once per source file.

use std::env;
use std::ffi::OsString;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{exit, Command};
use std::sync::atomic::{AtomicUsize, Ordering};
use std::thread;

fn main() {
    let root = PathBuf::from(env_var("CARGO_MANIFEST_DIR"));
    let out = PathBuf::from(env_var("OUT_DIR"));
    let target_os = env::var("CARGO_CFG_TARGET_OS").unwrap_or_default();

    // Whole directories, so that a new source file is picked up too;
    // objects that are up to date are not rebuilt (see `fresh`).
    let mut sources = Vec::new();
    for dir in ["syntax", "src"] {
        println!("cargo:rerun-if-changed={dir}");
        sources.extend(
            list(&root.join(dir))
                .into_iter()
                .filter(|p| p.extension().is_some_and(|e| e == "cpp")),
        );
    }
    println!("cargo:rerun-if-changed=build.rs");
    for var in ["CXX", "CXXFLAGS", "AR", "STEPFORGE_SANITIZE"] {
        println!("cargo:rerun-if-env-changed={var}");
    }

    let cxx = tool("CXX", "c++");
    check_compiler(&cxx);
    let sanitize = env::var("STEPFORGE_SANITIZE").is_ok_and(|v| v == "1");
    // -O1: as fast a core as -O2 here, at two thirds of the compile time.
    let mut flags: Vec<String> = ["-std=c++17", "-O1", "-fPIC", "-DNDEBUG"]
        .map(String::from)
        .to_vec();
    if sanitize {
        flags.extend(SANITIZE_FLAGS.map(String::from));
    }
    flags.extend(
        env::var("CXXFLAGS")
            .unwrap_or_default()
            .split_whitespace()
            .map(String::from),
    );

    let jobs = env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse::<usize>().ok())
        .unwrap_or(1);
    let units = unity_files(&sources, jobs.clamp(1, 4), &out);
    let objects = compile_all(&cxx, &flags, &units, &out, &root, jobs);
    archive(&out.join("libstepforge_core.a"), &objects);

    println!("cargo:rustc-link-search=native={}", out.display());
    println!("cargo:rustc-link-lib=static=stepforge_core");
    if sanitize {
        link_sanitizer_runtime(&cxx);
    }
    let cxx_lib = if target_os == "macos" || target_os == "ios" {
        "c++"
    } else {
        "stdc++"
    };
    println!("cargo:rustc-link-lib={cxx_lib}");
    if target_os == "linux" {
        // A shared object may link with undefined symbols, and rustc then
        // fails to load the macro with only "can't find crate": fail the
        // link instead, naming the symbol.
        println!("cargo:rustc-link-arg=-Wl,-z,defs");
    }
}

// UBSan only: ASan cannot be loaded into an uninstrumented rustc with
// dlopen, while UBSan's runtime links statically into the proc macro.
// Every finding aborts, so a test run cannot miss one.
const SANITIZE_FLAGS: [&str; 3] = [
    "-fsanitize=undefined",
    "-fno-sanitize-recover=all",
    "-fno-omit-frame-pointer",
];

fn link_sanitizer_runtime(cxx: &[OsString]) {
    let lib = output_of(cxx, &["-print-file-name=libubsan.a"]);
    let dir = Path::new(lib.trim())
        .parent()
        .map(Path::to_path_buf)
        .unwrap_or_default();
    if !dir.join("libubsan.a").is_file() {
        fail("STEPFORGE_SANITIZE=1 needs the static UBSan runtime (libubsan.a), which the C++ compiler does not provide");
    }
    println!("cargo:rustc-link-search=native={}", dir.display());
    println!("cargo:rustc-link-lib=static:+whole-archive=ubsan");
}

/// Splits the sources into `count` unity files of about equal size (the
/// largest sources first, each to the lightest file), written to `out` only
/// when their text changes, so that fresh objects stay fresh.
fn unity_files(sources: &[PathBuf], count: usize, out: &Path) -> Vec<PathBuf> {
    let mut sized: Vec<(u64, &PathBuf)> = sources
        .iter()
        .map(|p| (fs::metadata(p).map(|m| m.len()).unwrap_or(0), p))
        .collect();
    sized.sort_by(|a, b| b.0.cmp(&a.0).then_with(|| a.1.cmp(b.1)));
    let count = count.min(sized.len()).max(1);
    let mut groups: Vec<(u64, Vec<&PathBuf>)> = vec![(0, Vec::new()); count];
    for (size, path) in sized {
        let lightest = groups
            .iter_mut()
            .min_by_key(|g| g.0)
            .expect("at least one group");
        lightest.0 += size;
        lightest.1.push(path);
    }
    groups
        .into_iter()
        .enumerate()
        .map(|(i, (_, mut paths))| {
            paths.sort();
            let text: String = paths
                .iter()
                .map(|p| format!("#include \"{}\"\n", p.display()))
                .collect();
            let unit = out.join(format!("unity_{i}.cpp"));
            if fs::read_to_string(&unit).ok().as_deref() != Some(text.as_str()) {
                fs::write(&unit, text)
                    .unwrap_or_else(|e| fail(&format!("cannot write {}: {e}", unit.display())));
            }
            unit
        })
        .collect()
}

fn compile_all(
    cxx: &[OsString],
    flags: &[String],
    sources: &[PathBuf],
    out: &Path,
    root: &Path,
    jobs: usize,
) -> Vec<PathBuf> {
    let objects: Vec<PathBuf> = sources
        .iter()
        .map(|src| out.join(object_name(src, root)))
        .collect();
    let next = AtomicUsize::new(0);
    let failures: Vec<String> = thread::scope(|s| {
        let workers: Vec<_> = (0..jobs.clamp(1, sources.len().max(1)))
            .map(|_| {
                s.spawn(|| {
                    let mut failed = Vec::new();
                    loop {
                        let i = next.fetch_add(1, Ordering::Relaxed);
                        if i >= sources.len() {
                            return failed;
                        }
                        if let Err(e) = compile(cxx, flags, &sources[i], &objects[i]) {
                            failed.push(e);
                        }
                    }
                })
            })
            .collect();
        workers
            .into_iter()
            .flat_map(|w| {
                w.join()
                    .unwrap_or_else(|_| vec!["a compile thread panicked".into()])
            })
            .collect()
    });
    if !failures.is_empty() {
        fail(&failures.join("\n"));
    }
    objects
}

fn compile(cxx: &[OsString], flags: &[String], src: &Path, obj: &Path) -> Result<(), String> {
    let deps = obj.with_extension("d");
    let stamp = obj.with_extension("flags");
    let command_line = format!("{cxx:?} {flags:?}");
    if fresh(obj, &deps, &stamp, &command_line) {
        return Ok(());
    }
    let mut cmd = command(cxx);
    cmd.args(flags)
        .arg("-MMD")
        .arg("-MF")
        .arg(&deps)
        .arg("-c")
        .arg(src)
        .arg("-o")
        .arg(obj);
    match cmd.output() {
        Ok(o) if o.status.success() => fs::write(&stamp, command_line)
            .map_err(|e| format!("cannot write {}: {e}", stamp.display())),
        Ok(o) => Err(format!(
            "{cmd:?} failed:\n{}",
            String::from_utf8_lossy(&o.stderr)
        )),
        Err(e) => Err(format!("{cmd:?} could not run: {e}")),
    }
}

/// Whether `obj` was built with the same command line and is newer than
/// every file the compiler's dependency list names.
fn fresh(obj: &Path, deps: &Path, stamp: &Path, command_line: &str) -> bool {
    let modified = |p: &Path| fs::metadata(p).and_then(|m| m.modified()).ok();
    let (Some(built), Ok(list), Ok(used)) = (
        modified(obj),
        fs::read_to_string(deps),
        fs::read_to_string(stamp),
    ) else {
        return false;
    };
    let Some((_, inputs)) = list.split_once(": ") else {
        return false;
    };
    used == command_line
        && make_words(inputs)
            .iter()
            .all(|p| modified(Path::new(p)).is_some_and(|t| t <= built))
}

/// The file names of a make rule's prerequisites (`\ ` is a space in a name,
/// a backslash before a newline continues the line).
fn make_words(text: &str) -> Vec<String> {
    let mut words = vec![String::new()];
    let mut chars = text.chars().peekable();
    while let Some(c) = chars.next() {
        match c {
            '\\' if chars.peek().is_some_and(|n| *n == ' ') => {
                words.last_mut().unwrap().push(chars.next().unwrap())
            }
            '\\' if chars.peek().is_some_and(|n| *n == '\n') => {}
            c if c.is_whitespace() => words.push(String::new()),
            c => words.last_mut().unwrap().push(c),
        }
    }
    words.retain(|w| !w.is_empty());
    words
}

fn archive(lib: &Path, objects: &[PathBuf]) {
    // A fresh archive, so objects of removed sources do not linger.
    let _ = fs::remove_file(lib);
    let mut cmd = command(&tool("AR", "ar"));
    cmd.arg("crs").arg(lib).args(objects);
    match cmd.output() {
        Ok(o) if o.status.success() => {}
        Ok(o) => fail(&format!(
            "{cmd:?} failed:\n{}",
            String::from_utf8_lossy(&o.stderr)
        )),
        Err(e) => fail(&format!(
            "could not run the archiver {cmd:?}: {e} (set AR to an `ar`)"
        )),
    }
}

fn check_compiler(cxx: &[OsString]) {
    if command(cxx).arg("--version").output().is_err() {
        let name = cxx
            .iter()
            .map(|s| s.to_string_lossy())
            .collect::<Vec<_>>()
            .join(" ");
        fail(&format!(
            "no C++ compiler: `{name}` was not found. Stepforge's core is C++17: install g++ (12 or newer) \
             or clang (14 or newer), or set CXX to such a compiler."
        ));
    }
}

// `CXX="ccache g++"` style values: the first word is the program.
fn tool(var: &str, default: &str) -> Vec<OsString> {
    let value = env::var(var)
        .ok()
        .filter(|v| !v.trim().is_empty())
        .unwrap_or_else(|| default.to_string());
    value.split_whitespace().map(OsString::from).collect()
}

fn command(tool: &[OsString]) -> Command {
    let mut cmd = Command::new(&tool[0]);
    cmd.args(&tool[1..]);
    cmd
}

fn output_of(tool: &[OsString], args: &[&str]) -> String {
    match command(tool).args(args).output() {
        Ok(o) if o.status.success() => String::from_utf8_lossy(&o.stdout).into_owned(),
        _ => String::new(),
    }
}

fn object_name(src: &Path, root: &Path) -> String {
    // Unity files live in OUT_DIR: their own name is enough.
    let rel = src
        .strip_prefix(root)
        .unwrap_or_else(|_| Path::new(src.file_name().unwrap_or(src.as_os_str())));
    let name = rel.to_string_lossy().replace(['/', '\\'], "_");
    format!("{}.o", name.trim_end_matches(".cpp"))
}

fn list(dir: &Path) -> Vec<PathBuf> {
    let entries =
        fs::read_dir(dir).unwrap_or_else(|e| fail(&format!("cannot read {}: {e}", dir.display())));
    let mut paths: Vec<PathBuf> = entries.filter_map(|e| e.ok().map(|e| e.path())).collect();
    paths.sort();
    paths
}

fn env_var(name: &str) -> String {
    env::var(name)
        .unwrap_or_else(|_| fail(&format!("{name} is not set (build.rs runs under cargo)")))
}

fn fail(message: &str) -> ! {
    eprintln!("error: stepforge: {message}");
    exit(1)
}

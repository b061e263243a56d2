//! Compiles the C++ core (`syntax/*.cpp`, `src/*.cpp`) into a static library
//! for the proc macro, with the system C++ compiler and `ar`, one compiler
//! per job cargo grants. The core is optimised in every profile: it runs inside
//! rustc in every build of every crate that uses the derive.
//!
//! Every user compiles the core in every clean build, so the sources are
//! compiled as a few unity files (one per job, at most four): the standard
//! headers are then parsed a few times instead of once per source file.

use std::env;
use std::ffi::OsString;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{exit, Command, Stdio};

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
    // -pipe: the assembler reads the compiler's output as it comes, instead
    // of a temporary file after it (g++ and clang alike).
    let mut flags: Vec<String> = ["-std=c++17", "-O1", "-fPIC", "-DNDEBUG", "-pipe"]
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
    let units = unity_files(&sources, jobs.clamp(1, 4), &root, &out);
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

/// What the compiler spends on each source inside a unity file, in units of
/// 10^8 instructions (g++ 12, -O1): the unity file of the source's directory
/// with and without it, as `bench/unity_costs.sh` measures and prints it.
/// Cost is far from size: ast.cpp, all defaulted special members, costs more
/// than half of what expr.cpp does at a seventh of its size. A source that is
/// not listed is estimated from its size (see `cost`); a stale entry only
/// makes the split less even.
const COSTS: [(&str, u64); 28] = [
    ("syntax/ast.cpp", 20),
    ("syntax/error.cpp", 4),
    ("syntax/expr.cpp", 36),
    ("syntax/generics.cpp", 8),
    ("syntax/item.cpp", 11),
    ("syntax/lexer.cpp", 17),
    ("syntax/literal.cpp", 9),
    ("syntax/parser.cpp", 5),
    ("syntax/pat.cpp", 11),
    ("syntax/path.cpp", 12),
    ("syntax/print.cpp", 6),
    ("syntax/print_expr.cpp", 3),
    ("syntax/quote.cpp", 5),
    ("syntax/token.cpp", 11),
    ("syntax/type.cpp", 12),
    ("syntax/unicode.cpp", 3),
    ("src/ffi.cpp", 23),
    ("src/field_info.cpp", 5),
    ("src/field_options.cpp", 6),
    ("src/gen_build.cpp", 7),
    ("src/gen_builder.cpp", 10),
    ("src/gen_helper_trait.cpp", 1),
    ("src/gen_missing_field.cpp", 2),
    ("src/gen_setter.cpp", 5),
    ("src/lib.cpp", 2),
    ("src/setter_options.cpp", 4),
    ("src/struct_info.cpp", 13),
    ("src/util.cpp", 8),
];
/// Paid once per unity file: the standard and project headers.
const UNIT_COST: u64 = 28;
/// Paid once per unity file holding a `syntax` source: the templates the
/// parser's sources share (a `src` source adds next to nothing).
const SYNTAX_UNIT_COST: u64 = 6;

fn cost(rel: &str, path: &Path) -> u64 {
    match COSTS.iter().find(|(name, _)| *name == rel) {
        Some((_, c)) => *c,
        // About the average cost per byte of the listed sources.
        None => fs::metadata(path)
            .map(|m| m.len() / 800)
            .unwrap_or(0)
            .max(1),
    }
}

/// Splits the sources into `count` unity files of about equal compile cost
/// and writes them to `out`, each only when its text changes, so that fresh
/// objects stay fresh.
///
/// Sources of one directory share templates, each instantiated once per
/// unity file, so the split starts from one file per directory and then moves
/// single sources from the costliest unity file to the cheapest while that
/// lowers the costliest. (Nothing is sorted: every sort instantiated adds to
/// the build script's own compile, the first step of every clean build.)
fn unity_files(sources: &[PathBuf], count: usize, root: &Path, out: &Path) -> Vec<PathBuf> {
    let count = count.min(sources.len()).max(1);
    let info: Vec<(u64, bool)> = sources
        .iter()
        .map(|path| {
            let rel = path
                .strip_prefix(root)
                .unwrap_or(path)
                .to_string_lossy()
                .replace('\\', "/");
            (cost(&rel, path), rel.starts_with("syntax/"))
        })
        .collect();
    let mut unit_of: Vec<usize> = info
        .iter()
        .map(|(_, syntax)| usize::from(count > 1 && !syntax))
        .collect();
    let estimate = |unit_of: &[usize], unit: usize| {
        let (mut body, mut used, mut syntax) = (0, false, false);
        for ((cost, in_syntax), _) in info.iter().zip(unit_of).filter(|(_, u)| **u == unit) {
            body += cost;
            used = true;
            syntax |= in_syntax;
        }
        match (used, syntax) {
            (false, _) => 0,
            (true, false) => UNIT_COST + body,
            (true, true) => UNIT_COST + SYNTAX_UNIT_COST + body,
        }
    };
    // Every move lowers the costliest unit's cost, so this ends; the bound
    // is only a guard.
    for _ in 0..sources.len() * count {
        let costs: Vec<u64> = (0..count).map(|u| estimate(&unit_of, u)).collect();
        let (mut heavy, mut light) = (0, 0);
        for u in 0..count {
            if costs[u] > costs[heavy] {
                heavy = u;
            }
            if costs[u] < costs[light] {
                light = u;
            }
        }
        let mut best: Option<(u64, usize)> = None;
        for i in 0..sources.len() {
            if unit_of[i] != heavy || heavy == light {
                continue;
            }
            unit_of[i] = light;
            let worst = estimate(&unit_of, heavy).max(estimate(&unit_of, light));
            unit_of[i] = heavy;
            if worst < best.map_or(costs[heavy], |b| b.0) {
                best = Some((worst, i));
            }
        }
        match best {
            Some((_, i)) => unit_of[i] = light,
            None => break,
        }
    }
    let mut units = Vec::new();
    for u in 0..count {
        let text: String = sources
            .iter()
            .zip(&unit_of)
            .filter(|(_, unit)| **unit == u)
            .map(|(p, _)| format!("#include \"{}\"\n", p.display()))
            .collect();
        if text.is_empty() {
            continue;
        }
        let unit = out.join(format!("unity_{}.cpp", units.len()));
        if fs::read_to_string(&unit).ok().as_deref() != Some(text.as_str()) {
            fs::write(&unit, text)
                .unwrap_or_else(|e| fail(&format!("cannot write {}: {e}", unit.display())));
        }
        units.push(unit);
    }
    units
}

/// Compiles the unity files, `jobs` compilers at a time (child processes,
/// not threads: a smaller build script, which is compiled first in every
/// clean build).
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
    let command_line = format!("{cxx:?} {flags:?}");
    let mut failures = Vec::new();
    let pending: Vec<(&PathBuf, &PathBuf)> = sources
        .iter()
        .zip(&objects)
        .filter(|(_, obj)| {
            !fresh(
                obj,
                &obj.with_extension("d"),
                &obj.with_extension("flags"),
                &command_line,
            )
        })
        .collect();
    for batch in pending.chunks(jobs.max(1)) {
        let running: Vec<_> = batch
            .iter()
            .map(|(src, obj)| {
                let mut cmd = command(cxx);
                cmd.args(flags)
                    .arg("-MMD")
                    .arg("-MF")
                    .arg(obj.with_extension("d"))
                    .arg("-c")
                    .arg(src)
                    .arg("-o")
                    .arg(obj)
                    .stdout(Stdio::null())
                    .stderr(Stdio::piped());
                let child = cmd.spawn();
                (cmd, child, obj)
            })
            .collect();
        // Waiting in turn cannot deadlock: a child whose error pipe is full
        // waits for its turn, the others run on.
        for (cmd, child, obj) in running {
            let stamp = obj.with_extension("flags");
            match child.and_then(|c| c.wait_with_output()) {
                Ok(o) if o.status.success() => {
                    if let Err(e) = fs::write(&stamp, &command_line) {
                        failures.push(format!("cannot write {}: {e}", stamp.display()));
                    }
                }
                Ok(o) => failures.push(format!(
                    "{cmd:?} failed:\n{}",
                    String::from_utf8_lossy(&o.stderr)
                )),
                Err(e) => failures.push(format!("{cmd:?} could not run: {e}")),
            }
        }
    }
    if !failures.is_empty() {
        fail(&failures.join("\n"));
    }
    objects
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
    // In name order, for the same unity files on every machine.
    let mut paths: Vec<PathBuf> = Vec::new();
    for path in entries.filter_map(|e| e.ok().map(|e| e.path())) {
        let at = paths.partition_point(|p| *p < path);
        paths.insert(at, path);
    }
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

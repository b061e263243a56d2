//! Compiles the C++ core (`syntax/*.cpp`, `src/*.cpp`) into a static library
//! for the proc macro, with the system C++ compiler and `ar`, one compiler
//! per job cargo grants. The core is optimised in every profile: it runs inside
//! rustc in every build of every crate that uses the derive.
//!
//! Every user compiles the core in every clean build, so the sources are
//! compiled as a few unity files (one per job, two to four): the standard
//! headers are then parsed a few times instead of once per source file. Only
//! the expansion's hot path is compiled at -O1, the rest at -Og (see
//! `hot_sources.txt`).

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
    // The optimisation level is each unity file's own (see
    // `hot_sources.txt`); the user's CXXFLAGS come after it and win.
    // -pipe: the assembler reads the compiler's output as it comes, instead
    // of a temporary file after it (g++ and clang alike).
    let mut flags: Vec<String> = ["-std=c++17", "-fPIC", "-DNDEBUG", "-pipe"]
        .map(String::from)
        .to_vec();
    if sanitize {
        flags.extend(SANITIZE_FLAGS.map(String::from));
    }
    let user_flags: Vec<String> = env::var("CXXFLAGS")
        .unwrap_or_default()
        .split_whitespace()
        .map(String::from)
        .collect();

    let jobs = env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse::<usize>().ok())
        .unwrap_or(1);
    let units = unity_files(&sources, jobs, &root, &out);
    let objects = compile_all(&cxx, &flags, &user_flags, &units, &out, &root, jobs);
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

/// The sources on the expansion's hot path, compiled at -O1; every other
/// source at -Og. Unity files of the -O1 level come first in the archive, so
/// the linker keeps their copies of the templates both levels instantiate.
const HOT_SOURCES: &str = include_str!("hot_sources.txt");

fn is_hot(rel: &str) -> bool {
    HOT_SOURCES.lines().any(|line| line.trim() == rel)
}

/// A unity file's optimisation level; it also indexes a source's `cost`.
#[derive(Clone, Copy, PartialEq)]
enum Level {
    Fast,
    Small,
}

impl Level {
    fn flag(self) -> &'static str {
        match self {
            Level::Fast => "-O1",
            Level::Small => "-Og",
        }
    }
}

/// What the compiler spends on each source inside a unity file, at -O1 and
/// at -Og, in units of 10^8 instructions (g++ 12): the unity file of the
/// source's directory with and without it, as `bench/unity_costs.sh`
/// measures and prints it. Cost is far from size: ast.cpp, all defaulted
/// special members, costs more than half of what expr.cpp does at a seventh
/// of its size. A source that is not listed is estimated from its size (see
/// `cost`); a stale entry only makes the split less even.
const COSTS: [(&str, u64, u64); 29] = [
    ("syntax/ast.cpp", 20, 12),
    ("syntax/error.cpp", 4, 3),
    ("syntax/expr.cpp", 35, 21),
    ("syntax/generics.cpp", 8, 5),
    ("syntax/item.cpp", 11, 6),
    ("syntax/lexer.cpp", 17, 8),
    ("syntax/literal.cpp", 9, 5),
    ("syntax/parser.cpp", 5, 3),
    ("syntax/pat.cpp", 11, 6),
    ("syntax/path.cpp", 12, 7),
    ("syntax/print.cpp", 6, 4),
    ("syntax/print_expr.cpp", 2, 1),
    ("syntax/quote.cpp", 4, 2),
    ("syntax/rule_util.cpp", 1, 1),
    ("syntax/token.cpp", 9, 5),
    ("syntax/type.cpp", 12, 7),
    ("syntax/unicode.cpp", 3, 2),
    ("src/ffi.cpp", 15, 11),
    ("src/field_info.cpp", 5, 2),
    ("src/field_options.cpp", 6, 3),
    ("src/gen_build.cpp", 7, 5),
    ("src/gen_builder.cpp", 11, 5),
    ("src/gen_helper_trait.cpp", 1, 1),
    ("src/gen_missing_field.cpp", 2, 1),
    ("src/gen_setter.cpp", 5, 3),
    ("src/lib.cpp", 2, 1),
    ("src/setter_options.cpp", 4, 2),
    ("src/struct_info.cpp", 13, 5),
    ("src/util.cpp", 7, 5),
];
/// Paid once per unity file: the standard and project headers.
const UNIT_COST: u64 = 21;
/// Paid once per unity file holding a `syntax` source: the templates the
/// parser's sources share (a `src` source adds next to nothing).
const SYNTAX_UNIT_COST: u64 = 3;

/// The source's cost at -O1 and at -Og.
fn cost(rel: &str, path: &Path) -> [u64; 2] {
    match COSTS.iter().find(|(name, ..)| *name == rel) {
        Some((_, fast, small)) => [*fast, *small],
        // About the average cost per byte of the listed sources.
        None => {
            let fast = fs::metadata(path).map(|m| m.len() / 800).unwrap_or(0).max(1);
            [fast, (fast * 3 / 5).max(1)]
        }
    }
}

/// One source as the split sees it.
struct Source {
    cost: [u64; 2],
    in_syntax: bool,
    hot: bool,
}

/// Splits the sources into unity files of about equal compile cost, at
/// least two (one per level) and at most four, and writes them to `out`,
/// each only when its text changes, so that fresh objects stay fresh.
/// Returns each unity file with its level, the -O1 ones first.
///
/// The split starts with the hot sources in the first -O1 unit and the
/// others in the first -Og unit, then moves single sources from the
/// costliest unit to the one where that lowers the costliest most (a
/// source's cost depends on the unit's level; a hot source only goes to an
/// -O1 unit). Sources of one directory share templates, each instantiated
/// once per unity file, so a unit pays `SYNTAX_UNIT_COST` once for holding
/// any `syntax` source. (Nothing is sorted: every sort instantiated adds to
/// the build script's own compile, the first step of every clean build.)
fn unity_files(sources: &[PathBuf], jobs: usize, root: &Path, out: &Path) -> Vec<(PathBuf, Level)> {
    let info: Vec<Source> = sources
        .iter()
        .map(|path| {
            let rel = path
                .strip_prefix(root)
                .unwrap_or(path)
                .to_string_lossy()
                .replace('\\', "/");
            Source {
                cost: cost(&rel, path),
                in_syntax: rel.starts_with("syntax/"),
                hot: is_hot(&rel),
            }
        })
        .collect();
    // Even one job gains from two units: -Og saves more than a second
    // parse of the headers costs.
    let count = jobs.clamp(2, 4);
    let fast_units = count / 2;
    let level = |unit: usize| if unit < fast_units { Level::Fast } else { Level::Small };
    let mut unit_of: Vec<usize> = info
        .iter()
        .map(|s| if s.hot { 0 } else { fast_units })
        .collect();
    let estimate = |unit_of: &[usize], unit: usize| {
        let (mut body, mut used, mut syntax) = (0, false, false);
        for (s, _) in info.iter().zip(unit_of).filter(|(_, u)| **u == unit) {
            body += s.cost[level(unit) as usize];
            used = true;
            syntax |= s.in_syntax;
        }
        match (used, syntax) {
            (false, _) => 0,
            (true, false) => UNIT_COST + body,
            (true, true) => UNIT_COST + SYNTAX_UNIT_COST + body,
        }
    };
    // Every move lowers a costliest unit's cost without raising another to
    // it, so this ends; the bound is only a guard.
    for _ in 0..sources.len() * count {
        let costs: Vec<u64> = (0..count).map(|u| estimate(&unit_of, u)).collect();
        let mut heavy = 0;
        for u in 0..count {
            if costs[u] > costs[heavy] {
                heavy = u;
            }
        }
        let mut best: Option<(u64, usize, usize)> = None;
        for i in 0..sources.len() {
            if unit_of[i] != heavy {
                continue;
            }
            for to in 0..count {
                if to == heavy || (info[i].hot && level(to) != Level::Fast) {
                    continue;
                }
                unit_of[i] = to;
                let worst = estimate(&unit_of, heavy).max(estimate(&unit_of, to));
                unit_of[i] = heavy;
                if worst < best.map_or(costs[heavy], |b| b.0) {
                    best = Some((worst, i, to));
                }
            }
        }
        match best {
            Some((_, i, to)) => unit_of[i] = to,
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
        units.push((unit, level(u)));
    }
    units
}

/// Compiles the unity files, `jobs` compilers at a time (child processes,
/// not threads: a smaller build script, which is compiled first in every
/// clean build).
fn compile_all(
    cxx: &[OsString],
    flags: &[String],
    user_flags: &[String],
    units: &[(PathBuf, Level)],
    out: &Path,
    root: &Path,
    jobs: usize,
) -> Vec<PathBuf> {
    let objects: Vec<PathBuf> = units
        .iter()
        .map(|(src, _)| out.join(object_name(src, root)))
        .collect();
    let command_line = |level: Level| format!("{cxx:?} {flags:?} {} {user_flags:?}", level.flag());
    let mut failures = Vec::new();
    let pending: Vec<(&PathBuf, &PathBuf, Level, String)> = units
        .iter()
        .zip(&objects)
        .map(|((src, level), obj)| (src, obj, *level, command_line(*level)))
        .filter(|(_, obj, _, line)| {
            !fresh(obj, &obj.with_extension("d"), &obj.with_extension("flags"), line)
        })
        .collect();
    for batch in pending.chunks(jobs.max(1)) {
        let running: Vec<_> = batch
            .iter()
            .map(|(src, obj, level, line)| {
                let mut cmd = command(cxx);
                cmd.args(flags)
                    .arg(level.flag())
                    .args(user_flags)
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
                (cmd, child, obj, line)
            })
            .collect();
        // Waiting in turn cannot deadlock: a child whose error pipe is full
        // waits for its turn, the others run on.
        for (cmd, child, obj, line) in running {
            let stamp = obj.with_extension("flags");
            match child.and_then(|c| c.wait_with_output()) {
                Ok(o) if o.status.success() => {
                    if let Err(e) = fs::write(&stamp, line) {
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

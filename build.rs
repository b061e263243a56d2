//! Compiles the C++ core (`syntax/*.cpp`, `src/*.cpp`) into a static library
//! for the proc macro, with the system C++ compiler and `ar`, one compiler
//! per job cargo grants (NUM_JOBS, and on Linux a token of cargo's
//! jobserver for each compiler past the first). The core is optimised in every profile:
//! it runs inside rustc in every build of every crate that uses the derive.
//!
//! Every user compiles the core in every clean build, so the sources are
//! compiled as a few unity files (one per job, two to four): the standard
//! headers are then parsed a few times instead of once per source file. Only
//! the expansion's hot path is compiled at -O1, the rest at -Og (see
//! `hot_sources.txt`), and all but two small sources without exceptions
//! (see `throwing_sources.txt`).
//!
//! This script is itself compiled first in every clean build, without
//! optimisation, before anything else can start: it is written in plain
//! loops over few types, since every closure, iterator adapter and generic
//! type it used would be compiled into it (it once took 0.3 s to compile).

use std::env;
use std::fs;
use std::path::Path;
use std::process::{exit, Child, Command, Stdio};

fn main() {
    let root = env_var("CARGO_MANIFEST_DIR");
    let out = env_var("OUT_DIR");
    let target_os = env::var("CARGO_CFG_TARGET_OS").unwrap_or_default();

    // Whole directories, so that a new source file is picked up too;
    // objects that are up to date are not rebuilt (see `fresh`).
    let mut sources: Vec<String> = Vec::new();
    for dir in ["syntax", "src"] {
        println!("cargo:rerun-if-changed={dir}");
        list_sources(&root, dir, &mut sources);
    }
    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-env-changed=STEPFORGE_SANITIZE");

    let cxx = tool("CXX", "c++");
    let sanitize = env::var("STEPFORGE_SANITIZE").unwrap_or_default() == "1";
    // The optimisation level and exceptions are each unity file's own (see
    // `unity_files`); the user's CXXFLAGS come after them and win.
    // -pipe: the assembler reads the compiler's output as it comes, instead
    // of a temporary file after it (g++ and clang alike).
    let mut flags = words("-std=c++17 -fPIC -DNDEBUG -pipe");
    flags.push(String::from("-iquote"));
    flags.push(root.clone());
    if sanitize {
        flags.extend(words(SANITIZE_FLAGS));
    }
    let mut user_flags = words(&host_var("CXXFLAGS"));
    // After the user's flags, so that these win. rustc's linker takes the
    // archive: it cannot read the intermediate code that -flto (common in
    // distributions' CXXFLAGS) puts in objects, and it links no sanitizer
    // runtime unless STEPFORGE_SANITIZE asks for one. (Without link-time
    // optimisation the C ABI's entry also keeps its catch: clang would see
    // that what it calls is compiled without exceptions, and drop it.) A
    // failed allocation unwinds through the sources compiled without
    // exceptions: they keep their unwind tables.
    user_flags.push(String::from("-fno-lto"));
    user_flags.push(String::from("-funwind-tables"));
    if !sanitize {
        user_flags.push(String::from("-fno-sanitize=all"));
    }

    let jobs = match env::var("NUM_JOBS").unwrap_or_default().trim() {
        "" | "0" | "1" => 1,
        "2" => 2,
        "3" => 3,
        // A unit per job, at most four; cargo always sets a number.
        n if n.bytes().all(|c| c.is_ascii_digit()) => 4,
        _ => 1,
    };
    let units = unity_files(&sources, jobs, &root, &out);
    let objects = compile_all(&cxx, &flags, &user_flags, &units, jobs);
    archive(&format!("{out}/libstepforge_core.a"), &objects);

    println!("cargo:rustc-link-search=native={out}");
    println!("cargo:rustc-link-lib=static=stepforge_core");
    if sanitize {
        link_sanitizer_runtime(&cxx);
    }
    // The C++ runtime the compiler links by default there; a CXXSTDLIB that
    // is set and not empty names another.
    let mut stdlib = host_var("CXXSTDLIB");
    if stdlib.is_empty() {
        stdlib = String::from(match target_os.as_str() {
            "macos" | "ios" | "freebsd" | "openbsd" => "c++",
            "android" => "c++_shared",
            _ => "stdc++",
        });
    }
    println!("cargo:rustc-link-lib={stdlib}");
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
const SANITIZE_FLAGS: &str =
    "-fsanitize=undefined -fno-sanitize-recover=all -fno-omit-frame-pointer";

fn link_sanitizer_runtime(cxx: &[String]) {
    let mut cmd = command(cxx);
    cmd.arg("-print-file-name=libubsan.a");
    let lib = match cmd.output() {
        Ok(o) if o.status.success() => String::from_utf8_lossy(&o.stdout).into_owned(),
        _ => String::new(),
    };
    let dir = match Path::new(lib.trim()).parent() {
        Some(dir) => dir.to_string_lossy().into_owned(),
        None => String::new(),
    };
    if !Path::new(&dir).join("libubsan.a").is_file() {
        fail("STEPFORGE_SANITIZE=1 needs the static UBSan runtime (libubsan.a), which the C++ compiler does not provide");
    }
    println!("cargo:rustc-link-search=native={dir}");
    println!("cargo:rustc-link-lib=static:+whole-archive=ubsan");
}

/// The sources on the expansion's hot path, compiled at -O1; every other
/// source at -Og. Unity files of the -O1 level come first in the archive, so
/// the linker keeps their copies of the templates both levels instantiate.
const HOT_SOURCES: &str = include_str!("hot_sources.txt");
/// The sources that throw or catch, compiled with exceptions as a small
/// unity file of their own, first; every other one without (a ninth of the
/// compile), and with unwind tables (see `main`), so that what is thrown
/// passes through.
const THROWING_SOURCES: &str = include_str!("throwing_sources.txt");
const WITH_EXCEPTIONS: &str = "-O1";
// Without points-to analysis: 4% of the -O1 unit's compile, for 0.2% to
// 1.3% more instructions in the expansion.
const HOT_LEVEL: &str = "-O1 -fno-tree-pta -fno-exceptions";
const COLD_LEVEL: &str = "-Og -fno-exceptions";

fn contains(list: &[String], item: &str) -> bool {
    for entry in list {
        if entry == item {
            return true;
        }
    }
    false
}

/// What the compiler spends on each source inside a unity file, at -O1 and
/// at -Og, in units of 10^8 instructions (g++ 12): the unity file of the
/// source's directory with and without it, as `bench/unity_costs.sh`
/// measures and prints it. Cost is far from size: ast.cpp, all defaulted
/// special members, costs half of what expr.cpp does at a seventh of its
/// size. A source that is not listed is estimated from its size (see
/// `cost`); a stale entry only makes the split less even.
const COSTS: [(&str, u64, u64); 30] = [
    ("syntax/ast.cpp", 12, 9),
    ("syntax/error.cpp", 2, 1),
    ("syntax/expr.cpp", 26, 17),
    ("syntax/generics.cpp", 5, 3),
    ("syntax/item.cpp", 7, 4),
    ("syntax/lexer.cpp", 14, 6),
    ("syntax/literal.cpp", 7, 5),
    ("syntax/parser.cpp", 4, 3),
    ("syntax/pat.cpp", 8, 5),
    ("syntax/path.cpp", 10, 6),
    ("syntax/print.cpp", 4, 2),
    ("syntax/print_expr.cpp", 3, 1),
    ("syntax/quote.cpp", 4, 2),
    ("syntax/rule_util.cpp", 1, 1),
    ("syntax/str.cpp", 3, 2),
    ("syntax/token.cpp", 4, 2),
    ("syntax/type.cpp", 9, 6),
    ("syntax/unicode.cpp", 3, 2),
    ("src/ffi.cpp", 9, 7),
    ("src/field_info.cpp", 3, 1),
    ("src/field_options.cpp", 4, 2),
    ("src/gen_build.cpp", 6, 4),
    ("src/gen_builder.cpp", 6, 3),
    ("src/gen_helper_trait.cpp", 1, 1),
    ("src/gen_missing_field.cpp", 1, 1),
    ("src/gen_setter.cpp", 3, 2),
    ("src/lib.cpp", 2, 1),
    ("src/setter_options.cpp", 2, 1),
    ("src/struct_info.cpp", 8, 4),
    ("src/util.cpp", 4, 3),
];
/// Paid once per unity file: the standard and project headers.
const UNIT_COST: u64 = 6;
/// Paid once per unity file holding a `syntax` source: the templates the
/// parser's sources share.
const SYNTAX_UNIT_COST: u64 = 7;
/// Paid once per unity file holding a source of the derive (`src`, but for
/// the C ABI's ffi.cpp, which uses the parser's templates): the templates
/// the derive's sources share.
const DERIVE_UNIT_COST: u64 = 5;
/// The throwing sources' unity file, which runs before the last one on the
/// same job.
const THROWING_UNIT_COST: u64 = 2;

/// The source's cost at -O1 (`fast`) or at -Og.
fn cost(rel: &str, path: &str, fast: bool) -> u64 {
    for (name, at_o1, at_og) in COSTS {
        if name == rel {
            return if fast { at_o1 } else { at_og };
        }
    }
    // About the average cost per byte of the listed sources.
    let size = match fs::metadata(path) {
        Ok(m) => m.len(),
        Err(_) => 0,
    };
    let at_o1 = (size / 800).max(1);
    if fast {
        at_o1
    } else {
        (at_o1 * 3 / 5).max(1)
    }
}

/// Splits the sources into unity files of about equal compile cost, at
/// least two (one per level) and at most four, after the one of the
/// throwing sources, and writes them to `out`, each only when its text
/// changes, so that fresh objects stay fresh. Returns each unity file with
/// its flags, those at -O1 first.
///
/// The split starts with the hot sources in the first -O1 unit and the
/// others in the first -Og unit, then moves single sources from the
/// costliest unit to the one where that lowers the costliest most (a
/// source's cost depends on the unit's level; a hot source only goes to an
/// -O1 unit). Sources of one directory share templates, each instantiated
/// once per unity file, so a unit pays `SYNTAX_UNIT_COST` once for holding
/// any `syntax` source, and `DERIVE_UNIT_COST` for any of the derive's.
fn unity_files(sources: &[String], jobs: usize, root: &str, out: &str) -> Vec<(String, &'static str)> {
    let n = sources.len();
    // Per source: its cost at -O1 and at -Og, and where it may go.
    let mut at_o1 = Vec::with_capacity(n);
    let mut at_og = Vec::with_capacity(n);
    let mut in_syntax = Vec::with_capacity(n);
    let mut in_derive = Vec::with_capacity(n);
    let mut hot = Vec::with_capacity(n);
    // Every word of the file: the paths, and the comments' words, which
    // match no source.
    let hot_sources = words(HOT_SOURCES);
    let throwing_sources = words(THROWING_SOURCES);
    for rel in sources {
        let path = format!("{root}/{rel}");
        at_o1.push(cost(rel, &path, true));
        at_og.push(cost(rel, &path, false));
        in_syntax.push(rel.starts_with("syntax/"));
        in_derive.push(rel.starts_with("src/") && rel != "src/ffi.cpp");
        hot.push(contains(&hot_sources, rel));
    }
    // Even one job gains from two units: -Og saves more than a second
    // parse of the headers costs.
    let count = jobs.clamp(2, 4);
    let fast_units = count / 2;
    // Unit `count` is the throwing sources', which stay there.
    let mut unit_of = vec![0usize; n];
    for i in 0..n {
        if contains(&throwing_sources, &sources[i]) {
            unit_of[i] = count;
        } else if !hot[i] {
            unit_of[i] = fast_units;
        }
    }
    let estimate = |unit_of: &[usize], unit: usize| -> u64 {
        let (mut body, mut used, mut syntax, mut derive) = (0, false, false, false);
        for i in 0..n {
            if unit_of[i] == unit {
                body += if unit < fast_units {
                    at_o1[i]
                } else {
                    at_og[i]
                };
                used = true;
                syntax |= in_syntax[i];
                derive |= in_derive[i];
            }
        }
        if !used {
            return 0;
        }
        let mut total = UNIT_COST + body;
        if syntax {
            total += SYNTAX_UNIT_COST;
        }
        if derive {
            total += DERIVE_UNIT_COST;
        }
        if unit + 1 == count {
            total += THROWING_UNIT_COST;
        }
        total
    };
    // Every move lowers a costliest unit's cost without raising another to
    // it, so this ends; the bound is only a guard.
    for _ in 0..n * count {
        let mut heavy = 0;
        let mut heavy_cost = 0;
        for u in 0..count {
            let c = estimate(&unit_of, u);
            if c > heavy_cost {
                heavy = u;
                heavy_cost = c;
            }
        }
        let (mut best_cost, mut best_source, mut best_unit) = (heavy_cost, n, 0);
        for i in 0..n {
            if unit_of[i] != heavy {
                continue;
            }
            for to in 0..count {
                if to == heavy || (hot[i] && to >= fast_units) {
                    continue;
                }
                unit_of[i] = to;
                let worst = estimate(&unit_of, heavy).max(estimate(&unit_of, to));
                unit_of[i] = heavy;
                if worst < best_cost {
                    (best_cost, best_source, best_unit) = (worst, i, to);
                }
            }
        }
        if best_source == n {
            break;
        }
        unit_of[best_source] = best_unit;
    }
    let mut units = Vec::new();
    for k in 0..=count {
        let u = if k == 0 { count } else { k - 1 };
        let mut text = String::new();
        for i in 0..n {
            if unit_of[i] == u {
                // Relative to the root, which the compiler gets as an
                // argument (-iquote): a path may hold a quote or a newline.
                text.push_str("#include \"");
                text.push_str(&sources[i]);
                text.push_str("\"\n");
            }
        }
        if text.is_empty() {
            continue;
        }
        let unit = format!("{out}/unity_{}.cpp", units.len());
        if fs::read_to_string(&unit).unwrap_or_default() != text {
            if let Err(e) = fs::write(&unit, &text) {
                fail(&format!("cannot write {unit}: {e}"));
            }
        }
        let flags = if u == count {
            WITH_EXCEPTIONS
        } else if u < fast_units {
            HOT_LEVEL
        } else {
            COLD_LEVEL
        };
        units.push((unit, flags));
    }
    units
}

/// Compiles the unity files, `jobs` compilers at a time (child processes,
/// not threads: a smaller build script). Returns the objects.
fn compile_all(
    cxx: &[String],
    flags: &[String],
    user_flags: &[String],
    units: &[(String, &str)],
    jobs: usize,
) -> Vec<String> {
    let mut objects = Vec::new();
    // Each unit to compile: its path without `.cpp`, the command line its
    // stamp keeps, and the compiler's arguments.
    let mut pending = Vec::new();
    for (src, unit_flags) in units {
        let stem = &src[..src.len() - ".cpp".len()];
        let object = format!("{stem}.o");
        let mut args = Vec::new();
        args.extend_from_slice(&cxx[1..]);
        args.extend_from_slice(flags);
        args.extend(words(unit_flags));
        args.extend_from_slice(user_flags);
        let line = shell_line(&cxx[0], &args);
        if !fresh(stem, &line) {
            args.push(String::from("-MMD"));
            args.push(String::from("-MF"));
            args.push(format!("{stem}.d"));
            args.push(String::from("-c"));
            args.push(src.clone());
            args.push(String::from("-o"));
            args.push(object.clone());
            // No stamp while the object is being written: a compiler killed
            // midway leaves an object that must not pass for fresh.
            let _ = fs::remove_file(format!("{stem}.flags"));
            pending.push((stem.to_string(), line, args));
        }
        objects.push(object);
    }
    let mut failures = String::new();
    let mut jobserver = Jobserver::from_env();
    // The compilers running, oldest first, each with the jobserver token it
    // holds; the one without runs on the build script's own job.
    let mut running: Vec<(usize, std::io::Result<Child>, Option<u8>)> = Vec::new();
    let mut own_job_free = true;
    let mut next = 0;
    while next < pending.len() || !running.is_empty() {
        while next < pending.len() && running.len() < jobs {
            let mut token = None;
            if own_job_free {
                own_job_free = false;
            } else if let Some(server) = jobserver.as_mut() {
                match server.acquire() {
                    Some(t) => token = Some(t),
                    None => break,
                }
            }
            let mut cmd = Command::new(&cxx[0]);
            cmd.args(&pending[next].2).stdout(Stdio::null()).stderr(Stdio::piped());
            running.push((next, cmd.spawn(), token));
            next += 1;
        }
        // Waiting for the oldest cannot deadlock: a child whose error pipe
        // is full waits for its turn, the others run on. Its job then goes
        // to the next compiler.
        let (i, child, token) = running.remove(0);
        let (stem, line, args) = &pending[i];
        let shown = shell_line(&cxx[0], args);
        match child.and_then(|c| c.wait_with_output()) {
            Ok(o) if o.status.success() => {
                if let Err(e) = fs::write(format!("{stem}.flags"), line) {
                    failures.push_str(&format!("cannot write {stem}.flags: {e}\n"));
                }
            }
            Ok(o) => failures.push_str(&format!(
                "`{shown}` failed ({}):\n{}\n",
                o.status,
                String::from_utf8_lossy(&o.stderr)
            )),
            // No other compiler can be running: they are all this one.
            Err(e) if e.kind() == std::io::ErrorKind::NotFound => fail(&format!(
                "no C++ compiler: `{}` was not found. Stepforge's core is C++17: install g++ (12 or newer) \
                 or clang (14 or newer), or set CXX to such a compiler (HOST_CXX and CXX_<target>, \
                 when set, come first).",
                cxx[0]
            )),
            Err(e) => failures.push_str(&format!("`{shown}` could not run: {e}\n")),
        }
        match (token, jobserver.as_mut()) {
            (Some(t), Some(server)) => server.release(t),
            _ => own_job_free = true,
        }
    }
    if !failures.is_empty() {
        fail(failures.trim_end());
    }
    objects
}

/// Whether the object `stem.o` was built with the same command line (kept
/// in `stem.flags`) and is newer than every file the compiler's dependency
/// list `stem.d` names.
fn fresh(stem: &str, command_line: &str) -> bool {
    let Some(built) = modified(&format!("{stem}.o")) else {
        return false;
    };
    let (Ok(list), Ok(used)) = (
        fs::read_to_string(format!("{stem}.d")),
        fs::read_to_string(format!("{stem}.flags")),
    ) else {
        return false;
    };
    // The rule is "object: inputs..."; a colon followed by a space ends
    // the target (a drive letter's colon is not).
    let bytes = list.as_bytes();
    let mut colon = 0;
    while colon + 1 < bytes.len() && !(bytes[colon] == b':' && bytes[colon + 1] == b' ') {
        colon += 1;
    }
    if colon + 1 >= bytes.len() {
        return false;
    }
    let inputs = &list[colon + 2..];
    if used != command_line {
        return false;
    }
    for input in make_words(inputs) {
        match modified(&input) {
            Some(t) if t <= built => {}
            _ => return false,
        }
    }
    true
}

fn modified(path: &str) -> Option<std::time::SystemTime> {
    fs::metadata(path).and_then(|m| m.modified()).ok()
}

/// The file names of a make rule's prerequisites (`\ `, `\#` and `$$` are a
/// space, `#` and `$` in a name; a backslash before a newline continues the
/// line).
fn make_words(text: &str) -> Vec<String> {
    let bytes = text.as_bytes();
    let mut words = Vec::new();
    let mut word = Vec::new();
    let mut i = 0;
    while i < bytes.len() {
        let c = bytes[i];
        let next = if i + 1 < bytes.len() { bytes[i + 1] } else { 0 };
        if (c == b'\\' && (next == b' ' || next == b'#')) || (c == b'$' && next == b'$') {
            word.push(next);
            i += 1;
        } else if c == b'\\' && next == b'\n' {
            i += 1;
        } else if c.is_ascii_whitespace() {
            if !word.is_empty() {
                words.push(String::from_utf8_lossy(&word).into_owned());
                word.clear();
            }
        } else {
            word.push(c);
        }
        i += 1;
    }
    if !word.is_empty() {
        words.push(String::from_utf8_lossy(&word).into_owned());
    }
    words
}

fn archive(lib: &str, objects: &[String]) {
    // A fresh archive, so objects of removed sources do not linger.
    let _ = fs::remove_file(lib);
    let ar = tool("AR", "ar");
    let mut cmd = command(&ar);
    cmd.arg("crs").arg(lib).args(objects);
    match cmd.output() {
        Ok(o) if o.status.success() => {}
        Ok(o) => fail(&format!(
            "`{} crs {lib}` failed:\n{}",
            shell_line(&ar[0], &ar[1..]),
            String::from_utf8_lossy(&o.stderr)
        )),
        Err(e) => fail(&format!(
            "could not run the archiver `{}`: {e} (set AR to an `ar`)",
            shell_line(&ar[0], &ar[1..])
        )),
    }
}

// `CXX="ccache g++"` style values: the first word is the program.
// A value that names an existing file as a whole is the program, spaces
// and all.
fn tool(var: &str, default: &str) -> Vec<String> {
    let value = host_var(var);
    if !value.trim().is_empty() && Path::new(&value).is_file() {
        return vec![value];
    }
    let found = words(&value);
    if found.is_empty() {
        return words(default);
    }
    found
}

/// The words of `text` split at ASCII whitespace (a line of flags, a line
/// per hot source; `#` comment words never equal a source path).
fn words(text: &str) -> Vec<String> {
    let mut found = Vec::new();
    let mut start = 0;
    let bytes = text.as_bytes();
    for i in 0..=bytes.len() {
        if i == bytes.len() || bytes[i].is_ascii_whitespace() {
            if i > start {
                found.push(text[start..i].to_string());
            }
            start = i + 1;
        }
    }
    found
}

/// A command line as shown in messages and kept in stamps.
fn shell_line(program: &str, args: &[String]) -> String {
    let mut line = String::from(program);
    for arg in args {
        line.push(' ');
        line.push_str(arg);
    }
    line
}

fn command(tool: &[String]) -> Command {
    let mut cmd = Command::new(&tool[0]);
    cmd.args(&tool[1..]);
    cmd
}

/// The `.cpp` files of `dir`, as paths relative to `root`, appended in name
/// order, for the same unity files on every machine.
fn list_sources(root: &str, dir: &str, sources: &mut Vec<String>) {
    let entries = match fs::read_dir(format!("{root}/{dir}")) {
        Ok(entries) => entries,
        Err(e) => fail(&format!("cannot read {root}/{dir}: {e}")),
    };
    let first = sources.len();
    for entry in entries {
        let Ok(entry) = entry else { continue };
        let name = entry.file_name().to_string_lossy().into_owned();
        if !name.ends_with(".cpp") {
            continue;
        }
        let rel = format!("{dir}/{name}");
        // Insertion into the sorted tail: a sort would be compiled in.
        let mut at = sources.len();
        while at > first && sources[at - 1] > rel {
            at -= 1;
        }
        sources.insert(at, rel);
    }
}

/// A tool setting as C++-building crates look it up: for the target first
/// (`CXX_x86_64-unknown-linux-gnu`, then `CXX_x86_64_unknown_linux_gnu`),
/// then `HOST_CXX`, then `CXX`. A proc macro's target is the host, so a
/// user who cross-compiles with `CXX` set for the other machine can set
/// `HOST_CXX` for this one.
fn host_var(base: &str) -> String {
    let target = env::var("TARGET").unwrap_or_default();
    let mut names = Vec::new();
    if !target.is_empty() {
        names.push(format!("{base}_{target}"));
        // A loop, not `replace`: its pattern machinery would be compiled in.
        let mut underscored = String::new();
        for c in target.chars() {
            underscored.push(if c == '-' { '_' } else { c });
        }
        names.push(format!("{base}_{underscored}"));
    }
    names.push(format!("HOST_{base}"));
    names.push(base.to_string());
    let mut found = None;
    for name in names {
        println!("cargo:rerun-if-env-changed={name}");
        if found.is_none() {
            found = match env::var(&name) {
                Ok(value) => Some(value),
                Err(env::VarError::NotPresent) => None,
                Err(env::VarError::NotUnicode(_)) => fail(&format!("{name} is not valid UTF-8")),
            };
        }
    }
    found.unwrap_or_default()
}

/// The jobserver cargo shares with its jobs (`CARGO_MAKEFLAGS`): a byte read
/// from it lets one more process run, and goes back when that one ends.
/// It is only ever tried, never waited on: a script that waits for a token
/// while its own compilers hold the others could wait for ever. So it is
/// read through a description of its own, opened non-blocking (the shared
/// one's flags belong to every process using it), which Linux allows
/// through /proc. Elsewhere, or without a usable one, NUM_JOBS alone
/// bounds the compilers.
struct Jobserver {
    read: fs::File,
    write: fs::File,
}

// In plain byte loops, like the rest of this script: `parse`, `split_once`
// and the io helpers would each be compiled into it.
impl Jobserver {
    fn from_env() -> Option<Jobserver> {
        let flags = env::var("CARGO_MAKEFLAGS").ok()?;
        let mut auth = None;
        for word in words(&flags) {
            let bytes = word.as_bytes();
            let mut eq = 0;
            while eq < bytes.len() && bytes[eq] != b'=' {
                eq += 1;
            }
            let name = &word[..eq];
            if eq < bytes.len() && (name == "--jobserver-auth" || name == "--jobserver-fds") {
                auth = Some(word[eq + 1..].to_string());
            }
        }
        Jobserver::open(&auth?)
    }

    #[cfg(target_os = "linux")]
    fn open(auth: &str) -> Option<Jobserver> {
        use std::os::unix::fs::OpenOptionsExt;
        // O_NONBLOCK is 0o4000 on these architectures; mips, sparc and a few
        // others go without.
        let o_nonblock_known = cfg!(any(
            target_arch = "x86",
            target_arch = "x86_64",
            target_arch = "arm",
            target_arch = "aarch64",
            target_arch = "riscv64",
            target_arch = "powerpc64",
            target_arch = "s390x",
            target_arch = "loongarch64"
        ));
        if !o_nonblock_known {
            return None;
        }
        const O_NONBLOCK: i32 = 0o4000;
        let (read_path, write_path);
        if auth.len() > 5 && auth.as_bytes()[..5] == *b"fifo:" {
            read_path = auth[5..].to_string();
            write_path = read_path.clone();
        } else {
            // "R,W": two descriptor numbers.
            let mut fds = [0u32; 2];
            let mut at = 0;
            for &c in auth.as_bytes() {
                if c == b',' && at == 0 {
                    at = 1;
                } else if c.is_ascii_digit() && fds[at] < 1 << 20 {
                    fds[at] = fds[at] * 10 + (c - b'0') as u32;
                } else {
                    return None;
                }
            }
            if at != 1 {
                return None;
            }
            read_path = format!("/proc/self/fd/{}", fds[0]);
            write_path = format!("/proc/self/fd/{}", fds[1]);
        }
        let mut options = fs::OpenOptions::new();
        options.custom_flags(O_NONBLOCK);
        let read = options.read(true).open(&read_path).ok()?;
        let write = options.read(false).write(true).open(&write_path).ok()?;
        for end in [&read, &write] {
            use std::os::unix::fs::FileTypeExt;
            match end.metadata() {
                Ok(m) if m.file_type().is_fifo() => {}
                _ => return None,
            }
        }
        Some(Jobserver { read, write })
    }

    #[cfg(not(target_os = "linux"))]
    fn open(_: &str) -> Option<Jobserver> {
        None
    }

    /// A token if one is free now; `None` otherwise (or on an error): the
    /// caller then waits for one of its own compilers and passes its job on.
    fn acquire(&mut self) -> Option<u8> {
        use std::io::Read;
        let mut byte = [0u8];
        match self.read.read(&mut byte) {
            Ok(1) => Some(byte[0]),
            _ => None,
        }
    }

    fn release(&mut self, token: u8) {
        use std::io::Write;
        // One byte into a pipe is written whole or not at all.
        let _ = self.write.write(&[token]);
    }
}

fn env_var(name: &str) -> String {
    match env::var(name) {
        Ok(value) => value,
        Err(env::VarError::NotUnicode(_)) => fail(&format!("{name} is not valid UTF-8")),
        Err(_) => fail(&format!("{name} is not set (build.rs runs under cargo)")),
    }
}

fn fail(message: &str) -> ! {
    eprintln!("error: stepforge: {message}");
    exit(1)
}

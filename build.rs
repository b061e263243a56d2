//! Compiles the C++ core (`core/*/*.cpp`) into a static library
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
//! So messages are joined from pieces (`cat`) rather than formatted (every
//! `format!` string is code of its own), every list is a `Vec<String>` or a
//! `Vec<usize>`, and paths, programs and arguments are passed as `&str`.

use std::env;
use std::fs;
use std::io;
use std::path::Path;
use std::process::{exit, Child, Command, Stdio};

fn main() {
    let root = env_var("CARGO_MANIFEST_DIR");
    let out = env_var("OUT_DIR");
    let target_os = var_or_empty("CARGO_CFG_TARGET_OS");

    // Whole directories, so that a new source file is picked up too;
    // objects that are up to date are not rebuilt (see `fresh`).
    let mut sources: Vec<String> = Vec::new();
    cargo("rerun-if-changed", "core");
    let core = cat(&[&root, "/core"]);
    for dir in ["base", "syntax", "derive", "derive/model", "derive/options", "derive/gen", "abi"] {
        list_sources(&core, dir, &mut sources);
    }
    cargo("rerun-if-changed", "build.rs");
    cargo("rerun-if-env-changed", "STEPFORGE_SANITIZE");

    let cxx = tool("CXX", "c++");
    let sanitize = var_or_empty("STEPFORGE_SANITIZE") == "1";
    // The optimisation level and exceptions are each unity file's own (see
    // `unity_files`); the user's CXXFLAGS come after them and win.
    // -pipe: the assembler reads the compiler's output as it comes, instead
    // of a temporary file after it (g++ and clang alike).
    let mut flags = words("-std=c++17 -fPIC -DNDEBUG -pipe -iquote");
    flags.push(core.clone());
    if sanitize {
        push_words(&mut flags, SANITIZE_FLAGS);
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
    push_words(&mut user_flags, "-fno-lto -funwind-tables");
    if !sanitize {
        push_words(&mut user_flags, "-fno-sanitize=all");
    }

    let num_jobs = var_or_empty("NUM_JOBS");
    let (from, to) = trimmed(&num_jobs);
    let jobs: usize = match &num_jobs[from..to] {
        "" | "0" | "1" => 1,
        "2" => 2,
        "3" => 3,
        // A unit per job, at most four; cargo always sets a number.
        n if all_digits(n) => 4,
        _ => 1,
    };
    let mut units: Vec<String> = Vec::new();
    let mut levels: Vec<usize> = Vec::new();
    unity_files(&sources, jobs, &core, &out, &mut units, &mut levels);
    let objects = compile_all(&cxx, &flags, &user_flags, &units, &levels, jobs);
    archive(&cat(&[&out, "/libstepforge_core.a"]), &objects);

    cargo("rustc-link-search", &cat(&["native=", &out]));
    cargo("rustc-link-lib", "static=stepforge_core");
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
    cargo("rustc-link-lib", &stdlib);
    if target_os == "linux" {
        // A shared object may link with undefined symbols, and rustc then
        // fails to load the macro with only "can't find crate": fail the
        // link instead, naming the symbol.
        cargo("rustc-link-arg", "-Wl,-z,defs");
    }
}

/// Prints the directive `cargo:{key}={value}`: the one formatting call for
/// all of them.
fn cargo(key: &str, value: &str) {
    println!("cargo:{key}={value}");
}

/// The pieces joined: what a `format!` would make, without its code.
fn cat(pieces: &[&str]) -> String {
    let mut text = String::new();
    for piece in pieces {
        text.push_str(piece);
    }
    text
}

/// What `{}` shows of `value`: one formatting call, for every type shown.
fn display(value: &dyn std::fmt::Display) -> String {
    value.to_string()
}

fn lossy(bytes: &[u8]) -> String {
    String::from_utf8_lossy(bytes).into_owned()
}

/// Where `text` without its leading and trailing whitespace (as `trim` sees
/// it) starts and ends; both 0 if it is all whitespace.
fn trimmed(text: &str) -> (usize, usize) {
    let (mut start, mut end, mut seen) = (0usize, 0usize, false);
    for (i, c) in text.char_indices() {
        if !c.is_whitespace() {
            if !seen {
                start = i;
                seen = true;
            }
            end = i + c.len_utf8();
        }
    }
    (start, end)
}

fn all_digits(text: &str) -> bool {
    for &c in text.as_bytes() {
        if !c.is_ascii_digit() {
            return false;
        }
    }
    true
}

fn has_prefix(text: &str, prefix: &str) -> bool {
    text.len() >= prefix.len() && text.as_bytes()[..prefix.len()] == *prefix.as_bytes()
}

fn has_suffix(text: &str, suffix: &str) -> bool {
    text.len() >= suffix.len() && text.as_bytes()[text.len() - suffix.len()..] == *suffix.as_bytes()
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
        Ok(o) if o.status.success() => lossy(&o.stdout),
        _ => String::new(),
    };
    let (from, to) = trimmed(&lib);
    let dir = match Path::new(&lib[from..to]).parent() {
        Some(dir) => dir.to_string_lossy().into_owned(),
        None => String::new(),
    };
    if !Path::new(&dir).join("libubsan.a").is_file() {
        fail("STEPFORGE_SANITIZE=1 needs the static UBSan runtime (libubsan.a), which the C++ compiler does not provide");
    }
    cargo("rustc-link-search", &cat(&["native=", &dir]));
    cargo("rustc-link-lib", "static:+whole-archive=ubsan");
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
/// Each unity file's own flags, by the level `unity_files` gives it.
const LEVEL_FLAGS: [&str; 3] = [WITH_EXCEPTIONS, HOT_LEVEL, COLD_LEVEL];

fn contains(list: &[String], item: &str) -> bool {
    for entry in list {
        if entry.as_str() == item {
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
const COSTS: [(&str, usize, usize); 31] = [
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
    ("base/str.cpp", 3, 2),
    ("syntax/token.cpp", 4, 2),
    ("syntax/type.cpp", 9, 6),
    ("syntax/unicode.cpp", 3, 2),
    ("abi/ffi.cpp", 9, 7),
    ("derive/field_info.cpp", 3, 1),
    ("derive/field_options.cpp", 4, 2),
    ("derive/gen_build.cpp", 6, 4),
    ("derive/gen_builder.cpp", 6, 3),
    ("derive/gen_helper_trait.cpp", 1, 1),
    ("derive/gen_missing_field.cpp", 1, 1),
    ("derive/gen_setter.cpp", 3, 2),
    ("derive/expand.cpp", 2, 1),
    ("derive/setter_options.cpp", 2, 1),
    ("abi/share_runs.cpp", 1, 1),
    ("derive/struct_info.cpp", 8, 4),
    ("derive/util.cpp", 4, 3),
];
/// Paid once per unity file: the standard and project headers.
const UNIT_COST: usize = 6;
/// Paid once per unity file holding a `syntax` source: the templates the
/// parser's sources share.
const SYNTAX_UNIT_COST: usize = 7;
/// Paid once per unity file holding a source of the derive (`src`, but for
/// the C ABI's ffi.cpp and share_runs.cpp, which use the parser's
/// templates): the templates the derive's sources share.
const DERIVE_UNIT_COST: usize = 5;
/// The throwing sources' unity file, which runs before the last one on the
/// same job.
const THROWING_UNIT_COST: usize = 2;

/// The source's cost at -O1 (`fast`) or at -Og.
fn cost(rel: &str, path: &str, fast: bool) -> usize {
    for i in 0..COSTS.len() {
        let (name, at_o1, at_og) = COSTS[i];
        if name == rel {
            return if fast { at_o1 } else { at_og };
        }
    }
    // About the average cost per byte of the listed sources.
    let size = match fs::metadata(path) {
        Ok(m) => m.len() as usize,
        Err(_) => 0usize,
    };
    let mut at_o1 = size / 800usize;
    if at_o1 < 1usize {
        at_o1 = 1usize;
    }
    if fast {
        return at_o1;
    }
    let at_og = at_o1 * 3usize / 5usize;
    if at_og < 1usize {
        1usize
    } else {
        at_og
    }
}

/// What a source is, as bits: of `syntax`, of the derive, on the hot path.
const IN_SYNTAX: usize = 1;
const IN_DERIVE: usize = 2;
const HOT: usize = 4;

/// The estimated compile cost of unit `unit` (see `unity_files`).
fn estimate(
    unit_of: &[usize],
    at_o1: &[usize],
    at_og: &[usize],
    kind: &[usize],
    unit: usize,
    fast_units: usize,
    count: usize,
) -> usize {
    let (mut body, mut used, mut kinds) = (0usize, false, 0usize);
    for i in 0..unit_of.len() {
        if unit_of[i] == unit {
            body += if unit < fast_units {
                at_o1[i]
            } else {
                at_og[i]
            };
            used = true;
            kinds |= kind[i];
        }
    }
    if !used {
        return 0usize;
    }
    let mut total = UNIT_COST + body;
    if kinds & IN_SYNTAX != 0usize {
        total += SYNTAX_UNIT_COST;
    }
    if kinds & IN_DERIVE != 0usize {
        total += DERIVE_UNIT_COST;
    }
    if unit + 1usize == count {
        total += THROWING_UNIT_COST;
    }
    total
}

/// Splits the sources into unity files of about equal compile cost, at
/// least two (one per level) and at most four, after the one of the
/// throwing sources, and writes them to `out`, each only when its text
/// changes, so that fresh objects stay fresh. Appends each unity file to
/// `units` and its index in `LEVEL_FLAGS` to `levels`, those at -O1 first.
///
/// The split starts with the hot sources in the first -O1 unit and the
/// others in the first -Og unit, then moves single sources from the
/// costliest unit to the one where that lowers the costliest most (a
/// source's cost depends on the unit's level; a hot source only goes to an
/// -O1 unit). Sources of one directory share templates, each instantiated
/// once per unity file, so a unit pays `SYNTAX_UNIT_COST` once for holding
/// any `syntax` source, and `DERIVE_UNIT_COST` for any of the derive's.
fn unity_files(
    sources: &[String],
    jobs: usize,
    root: &str,
    out: &str,
    units: &mut Vec<String>,
    levels: &mut Vec<usize>,
) {
    let n = sources.len();
    // Per source: its cost at -O1 and at -Og, and what it is (`kind`).
    let mut at_o1: Vec<usize> = Vec::with_capacity(n);
    let mut at_og: Vec<usize> = Vec::with_capacity(n);
    let mut kind: Vec<usize> = Vec::with_capacity(n);
    // Every word of the file: the paths, and the comments' words, which
    // match no source.
    let hot_sources = words(HOT_SOURCES);
    let throwing_sources = words(THROWING_SOURCES);
    for rel in sources {
        let path = cat(&[root, "/", rel]);
        at_o1.push(cost(rel, &path, true));
        at_og.push(cost(rel, &path, false));
        let mut k = 0usize;
        if (has_prefix(rel, "syntax/") || has_prefix(rel, "base/")) {
            k |= IN_SYNTAX;
        }
        if has_prefix(rel, "derive/") {
            k |= IN_DERIVE;
        }
        if contains(&hot_sources, rel) {
            k |= HOT;
        }
        kind.push(k);
    }
    // Even one job gains from two units: -Og saves more than a second
    // parse of the headers costs.
    let count = if jobs < 2usize {
        2usize
    } else if jobs > 4usize {
        4usize
    } else {
        jobs
    };
    let fast_units = count / 2usize;
    // Unit `count` is the throwing sources', which stay there.
    let mut unit_of: Vec<usize> = Vec::with_capacity(n);
    for i in 0..n {
        if contains(&throwing_sources, &sources[i]) {
            unit_of.push(count);
        } else if kind[i] & HOT == 0usize {
            unit_of.push(fast_units);
        } else {
            unit_of.push(0usize);
        }
    }
    // Every move lowers a costliest unit's cost without raising another to
    // it, so this ends; the bound is only a guard.
    for _ in 0..n * count {
        let mut heavy = 0usize;
        let mut heavy_cost = 0usize;
        for u in 0..count {
            let c = estimate(&unit_of, &at_o1, &at_og, &kind, u, fast_units, count);
            if c > heavy_cost {
                heavy = u;
                heavy_cost = c;
            }
        }
        let (mut best_cost, mut best_source, mut best_unit) = (heavy_cost, n, 0usize);
        for i in 0..n {
            if unit_of[i] != heavy {
                continue;
            }
            for to in 0..count {
                if to == heavy || (kind[i] & HOT != 0usize && to >= fast_units) {
                    continue;
                }
                unit_of[i] = to;
                let mut worst = estimate(&unit_of, &at_o1, &at_og, &kind, heavy, fast_units, count);
                let other = estimate(&unit_of, &at_o1, &at_og, &kind, to, fast_units, count);
                if other > worst {
                    worst = other;
                }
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
    for k in 0..count + 1usize {
        let u = if k == 0usize { count } else { k - 1usize };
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
        let unit = cat(&[out, "/unity_", &display(&units.len()), ".cpp"]);
        let same = match fs::read_to_string(unit.as_str()) {
            Ok(old) => old == text,
            Err(_) => text.is_empty(),
        };
        if !same {
            if let Err(e) = fs::write(unit.as_str(), text.as_bytes()) {
                fail(&cat(&["cannot write ", &unit, ": ", &display(&e)]));
            }
        }
        units.push(unit);
        levels.push(if u == count {
            0usize
        } else if u < fast_units {
            1usize
        } else {
            2usize
        });
    }
}

/// Compiles the unity files, `jobs` compilers at a time (child processes,
/// not threads: a smaller build script). Returns the objects.
fn compile_all(
    cxx: &[String],
    flags: &[String],
    user_flags: &[String],
    units: &[String],
    levels: &[usize],
    jobs: usize,
) -> Vec<String> {
    let mut objects: Vec<String> = Vec::new();
    // Each unit to compile: its path without `.cpp`, the command line its
    // stamp keeps, and the compiler's arguments, all units' in one list
    // (those of unit `i` from `starts[i]` to `starts[i + 1]`).
    let mut stems: Vec<String> = Vec::new();
    let mut lines: Vec<String> = Vec::new();
    let mut args: Vec<String> = Vec::new();
    let mut starts: Vec<usize> = Vec::new();
    for u in 0..units.len() {
        let src = &units[u];
        let stem = &src[..src.len() - 4usize];
        let object = cat(&[stem, ".o"]);
        let start = args.len();
        push_all(&mut args, &cxx[1usize..]);
        push_all(&mut args, flags);
        push_words(&mut args, LEVEL_FLAGS[levels[u]]);
        push_all(&mut args, user_flags);
        let line = shell_line(&cxx[0], &args, start, args.len());
        if fresh(stem, &line) {
            args.truncate(start);
        } else {
            push_words(&mut args, "-MMD -MF");
            args.push(cat(&[stem, ".d"]));
            push_words(&mut args, "-c");
            args.push(src.clone());
            push_words(&mut args, "-o");
            args.push(object.clone());
            // No stamp while the object is being written: a compiler killed
            // midway leaves an object that must not pass for fresh.
            let _ = fs::remove_file(cat(&[stem, ".flags"]).as_str());
            starts.push(start);
            stems.push(String::from(stem));
            lines.push(line);
        }
        objects.push(object);
    }
    let pending = stems.len();
    starts.push(args.len());
    let mut failures = String::new();
    let mut jobserver = Jobserver::from_env();
    // The compilers running, oldest first: pending units `done..next`, each
    // with the jobserver token it holds (`tokens`, by unit; `NO_TOKEN` for
    // the one that runs on the build script's own job).
    const NO_TOKEN: usize = 256;
    let mut running: Vec<io::Result<Child>> = Vec::new();
    let mut tokens: Vec<usize> = Vec::new();
    let mut own_job_free = true;
    let mut next = 0usize;
    let mut done = 0usize;
    while next < pending || done < next {
        while next < pending && next - done < jobs {
            let mut token = NO_TOKEN;
            if own_job_free {
                own_job_free = false;
            } else if let Some(server) = jobserver.as_mut() {
                match server.acquire() {
                    Some(t) => token = t as usize,
                    None => break,
                }
            }
            let mut cmd = Command::new(cxx[0].as_str());
            for k in starts[next]..starts[next + 1usize] {
                cmd.arg(args[k].as_str());
            }
            cmd.stdout(Stdio::null()).stderr(Stdio::piped());
            running.push(cmd.spawn());
            tokens.push(token);
            next += 1usize;
        }
        // Waiting for the oldest cannot deadlock: a child whose error pipe
        // is full waits for its turn, the others run on. Its job then goes
        // to the next compiler.
        let i = done;
        done += 1usize;
        let child = running.remove(0);
        let stem = &stems[i];
        let shown = shell_line(&cxx[0], &args, starts[i], starts[i + 1usize]);
        let waited = match child {
            Ok(c) => c.wait_with_output(),
            Err(e) => Err(e),
        };
        match waited {
            Ok(o) if o.status.success() => {
                if let Err(e) = fs::write(cat(&[stem, ".flags"]).as_str(), lines[i].as_bytes()) {
                    failures.push_str(&cat(&[
                        "cannot write ",
                        stem,
                        ".flags: ",
                        &display(&e),
                        "\n",
                    ]));
                }
            }
            Ok(o) => failures.push_str(&cat(&[
                "`",
                &shown,
                "` failed (",
                &display(&o.status),
                "):\n",
                &lossy(&o.stderr),
                "\n",
            ])),
            // No other compiler can be running: they are all this one.
            Err(e) if e.kind() == io::ErrorKind::NotFound => fail(&cat(&[
                "no C++ compiler: `",
                &cxx[0],
                "` was not found. Stepforge's core is C++17: install g++ (12 or newer) \
                 or clang (14 or newer), or set CXX to such a compiler (HOST_CXX and CXX_<target>, \
                 when set, come first).",
            ])),
            Err(e) => failures.push_str(&cat(&[
                "`",
                &shown,
                "` could not run: ",
                &display(&e),
                "\n",
            ])),
        }
        let token = tokens[i];
        match jobserver.as_mut() {
            Some(server) if token != NO_TOKEN => server.release(token as u8),
            _ => own_job_free = true,
        }
    }
    if !failures.is_empty() {
        let (_, end) = trimmed(&failures);
        fail(&failures[..end]);
    }
    objects
}

/// Whether the object `stem.o` was built with the same command line (kept
/// in `stem.flags`) and is newer than every file the compiler's dependency
/// list `stem.d` names.
fn fresh(stem: &str, command_line: &str) -> bool {
    let Some(built) = modified(&cat(&[stem, ".o"])) else {
        return false;
    };
    let list = match fs::read_to_string(cat(&[stem, ".d"]).as_str()) {
        Ok(text) => text,
        Err(_) => return false,
    };
    let used = match fs::read_to_string(cat(&[stem, ".flags"]).as_str()) {
        Ok(text) => text,
        Err(_) => return false,
    };
    // The rule is "object: inputs..."; a colon followed by a space ends
    // the target (a drive letter's colon is not).
    let bytes = list.as_bytes();
    let mut colon = 0usize;
    while colon + 1usize < bytes.len() && !(bytes[colon] == b':' && bytes[colon + 1usize] == b' ') {
        colon += 1usize;
    }
    if colon + 1usize >= bytes.len() {
        return false;
    }
    if used != command_line {
        return false;
    }
    for input in make_words(&list[colon + 2usize..]) {
        match modified(&input) {
            Some(t) if t <= built => {}
            _ => return false,
        }
    }
    true
}

fn modified(path: &str) -> Option<std::time::SystemTime> {
    match fs::metadata(path) {
        Ok(m) => match m.modified() {
            Ok(t) => Some(t),
            Err(_) => None,
        },
        Err(_) => None,
    }
}

/// The file names of a make rule's prerequisites (`\ `, `\#` and `$$` are a
/// space, `#` and `$` in a name; a backslash before a newline continues the
/// line). Every byte dropped or kept alone is ASCII, so a word is built of
/// slices of `text` between them.
fn make_words(text: &str) -> Vec<String> {
    let bytes = text.as_bytes();
    let mut words: Vec<String> = Vec::new();
    let mut word = String::new();
    // Where the run of plain bytes not yet in `word` starts.
    let mut run = 0usize;
    let mut i = 0usize;
    while i < bytes.len() {
        let c = bytes[i];
        let next = if i + 1usize < bytes.len() {
            bytes[i + 1usize]
        } else {
            0u8
        };
        if (c == b'\\' && (next == b' ' || next == b'#')) || (c == b'$' && next == b'$') {
            // The second byte starts the next run.
            word.push_str(&text[run..i]);
            run = i + 1usize;
            i += 1usize;
        } else if c == b'\\' && next == b'\n' {
            word.push_str(&text[run..i]);
            run = i + 2usize;
            i += 1usize;
        } else if c.is_ascii_whitespace() {
            word.push_str(&text[run..i]);
            run = i + 1usize;
            if !word.is_empty() {
                words.push(word);
                word = String::new();
            }
        }
        i += 1usize;
    }
    word.push_str(&text[run..]);
    if !word.is_empty() {
        words.push(word);
    }
    words
}

fn archive(lib: &str, objects: &[String]) {
    // A fresh archive, so objects of removed sources do not linger.
    let _ = fs::remove_file(lib);
    let ar = tool("AR", "ar");
    let mut cmd = command(&ar);
    cmd.arg("crs").arg(lib);
    for object in objects {
        cmd.arg(object.as_str());
    }
    match cmd.output() {
        Ok(o) if o.status.success() => {}
        Ok(o) => fail(&cat(&[
            "`",
            &shell_line(&ar[0], &ar, 1usize, ar.len()),
            " crs ",
            lib,
            "` failed:\n",
            &lossy(&o.stderr),
        ])),
        Err(e) => fail(&cat(&[
            "could not run the archiver `",
            &shell_line(&ar[0], &ar, 1usize, ar.len()),
            "`: ",
            &display(&e),
            " (set AR to an `ar`)",
        ])),
    }
}

// `CXX="ccache g++"` style values: the first word is the program.
// A value that names an existing file as a whole is the program, spaces
// and all.
fn tool(var: &str, default: &str) -> Vec<String> {
    let value = host_var(var);
    let (from, to) = trimmed(&value);
    if from < to && Path::new(value.as_str()).is_file() {
        let mut program: Vec<String> = Vec::new();
        program.push(value);
        return program;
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
    let mut found: Vec<String> = Vec::new();
    push_words(&mut found, text);
    found
}

/// Appends the words of `text` (see `words`) to `list`.
fn push_words(list: &mut Vec<String>, text: &str) {
    let mut start = 0usize;
    let bytes = text.as_bytes();
    for i in 0..bytes.len() + 1usize {
        if i == bytes.len() || bytes[i].is_ascii_whitespace() {
            if i > start {
                list.push(String::from(&text[start..i]));
            }
            start = i + 1usize;
        }
    }
}

/// Appends a copy of each of `items` to `list`.
fn push_all(list: &mut Vec<String>, items: &[String]) {
    for item in items {
        list.push(item.clone());
    }
}

/// A command line as shown in messages and kept in stamps: the program and
/// `args[from..to]`.
fn shell_line(program: &str, args: &[String], from: usize, to: usize) -> String {
    let mut line = String::from(program);
    for k in from..to {
        line.push(' ');
        line.push_str(&args[k]);
    }
    line
}

fn command(tool: &[String]) -> Command {
    let mut cmd = Command::new(tool[0].as_str());
    for k in 1..tool.len() {
        cmd.arg(tool[k].as_str());
    }
    cmd
}

/// The `.cpp` files of `dir`, as paths relative to `root`, appended in name
/// order, for the same unity files on every machine.
fn list_sources(root: &str, dir: &str, sources: &mut Vec<String>) {
    let path = cat(&[root, "/", dir]);
    let entries = match fs::read_dir(path.as_str()) {
        Ok(entries) => entries,
        Err(e) => fail(&cat(&["cannot read ", &path, ": ", &display(&e)])),
    };
    let first = sources.len();
    for entry in entries {
        let Ok(entry) = entry else { continue };
        let name = entry.file_name().to_string_lossy().into_owned();
        if !has_suffix(&name, ".cpp") {
            continue;
        }
        let rel = cat(&[dir, "/", &name]);
        // Insertion into the sorted tail: a sort would be compiled in.
        let mut at = sources.len();
        while at > first && sorts_after(&sources[at - 1usize], &rel) {
            at -= 1usize;
        }
        sources.insert(at, rel);
    }
}

/// Whether `a` sorts after `b`, byte by byte, as `String`'s `>` compares.
fn sorts_after(a: &str, b: &str) -> bool {
    let (a, b) = (a.as_bytes(), b.as_bytes());
    let mut i = 0usize;
    while i < a.len() && i < b.len() {
        if a[i] != b[i] {
            return a[i] > b[i];
        }
        i += 1usize;
    }
    a.len() > b.len()
}

/// A tool setting as C++-building crates look it up: for the target first
/// (`CXX_x86_64-unknown-linux-gnu`, then `CXX_x86_64_unknown_linux_gnu`),
/// then `HOST_CXX`, then `CXX`. A proc macro's target is the host, so a
/// user who cross-compiles with `CXX` set for the other machine can set
/// `HOST_CXX` for this one.
fn host_var(base: &str) -> String {
    let target = var_or_empty("TARGET");
    let mut names: Vec<String> = Vec::new();
    if !target.is_empty() {
        names.push(cat(&[base, "_", &target]));
        // A loop, not `replace`: its pattern machinery would be compiled in.
        let mut underscored = cat(&[base, "_"]);
        for (_, c) in target.char_indices() {
            underscored.push(if c == '-' { '_' } else { c });
        }
        names.push(underscored);
    }
    names.push(cat(&["HOST_", base]));
    names.push(String::from(base));
    let mut found = String::new();
    let mut seen = false;
    for name in &names {
        cargo("rerun-if-env-changed", name);
        if !seen {
            match env::var(name.as_str()) {
                Ok(value) => {
                    found = value;
                    seen = true;
                }
                Err(env::VarError::NotPresent) => {}
                Err(env::VarError::NotUnicode(_)) => fail(&cat(&[name, " is not valid UTF-8"])),
            }
        }
    }
    found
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
// and the io helpers would each be compiled into it; `match` in place of
// `?`, which is generic code for every type it is used on.
impl Jobserver {
    fn from_env() -> Option<Jobserver> {
        let flags = match env::var("CARGO_MAKEFLAGS") {
            Ok(flags) => flags,
            Err(_) => return None,
        };
        let mut auth = String::new();
        let mut seen = false;
        for word in &words(&flags) {
            let bytes = word.as_bytes();
            let mut eq = 0usize;
            while eq < bytes.len() && bytes[eq] != b'=' {
                eq += 1usize;
            }
            let name = &word[..eq];
            if eq < bytes.len() && (name == "--jobserver-auth" || name == "--jobserver-fds") {
                auth = String::from(&word[eq + 1usize..]);
                seen = true;
            }
        }
        if !seen {
            return None;
        }
        Jobserver::open(&auth)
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
        if auth.len() > 5usize && has_prefix(auth, "fifo:") {
            read_path = String::from(&auth[5usize..]);
            write_path = read_path.clone();
        } else {
            // "R,W": two descriptor numbers.
            let mut fds = [0u32; 2];
            let mut at = 0usize;
            for &c in auth.as_bytes() {
                if c == b',' && at == 0usize {
                    at = 1usize;
                } else if c.is_ascii_digit() && fds[at] < 1u32 << 20u32 {
                    fds[at] = fds[at] * 10u32 + (c - b'0') as u32;
                } else {
                    return None;
                }
            }
            if at != 1usize {
                return None;
            }
            read_path = cat(&["/proc/self/fd/", &display(&fds[0])]);
            write_path = cat(&["/proc/self/fd/", &display(&fds[1])]);
        }
        let mut options = fs::OpenOptions::new();
        options.custom_flags(O_NONBLOCK);
        let read = match options.read(true).open(read_path.as_str()) {
            Ok(file) => file,
            Err(_) => return None,
        };
        let write = match options.read(false).write(true).open(write_path.as_str()) {
            Ok(file) => file,
            Err(_) => return None,
        };
        if !is_fifo(&read) || !is_fifo(&write) {
            return None;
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

#[cfg(target_os = "linux")]
fn is_fifo(file: &fs::File) -> bool {
    use std::os::unix::fs::FileTypeExt;
    match file.metadata() {
        Ok(m) => m.file_type().is_fifo(),
        Err(_) => false,
    }
}

fn var_or_empty(name: &str) -> String {
    match env::var(name) {
        Ok(value) => value,
        Err(_) => String::new(),
    }
}

fn env_var(name: &str) -> String {
    match env::var(name) {
        Ok(value) => value,
        Err(env::VarError::NotUnicode(_)) => fail(&cat(&[name, " is not valid UTF-8"])),
        Err(_) => fail(&cat(&[name, " is not set (build.rs runs under cargo)"])),
    }
}

fn fail(message: &str) -> ! {
    eprintln!("error: stepforge: {message}");
    exit(1)
}

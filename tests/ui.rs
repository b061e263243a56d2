//! UI tests: every `tests/ui/fail/*.rs` and `tests/ui/pass/*.rs` is compiled
//! by the real rustc against the proc macro cargo just built, and rustc's
//! diagnostics are compared with expectations written in the case itself.
//!
//! An expectation is a comment that starts with `//~`:
//!
//! ```text
//! struct Foo;              //~ ERROR message       error reported on this line
//! //~^ ERROR message                               ... on the line above (`^^`: two above)
//! //~| NOTE message                                ... on the same line as the previous one
//! struct Foo;              //~ ERROR @8 message    ... starting at column 8 (1-based)
//! ```
//!
//! The kinds are `ERROR`, `WARN`, and `NOTE` / `HELP` for the notes and help
//! rustc attaches to a diagnostic (a note without a place of its own sits
//! where its diagnostic does), and `LABEL` for the text rustc writes under a
//! span of a diagnostic or of its notes (at that span's place). The message
//! must equal rustc's; one that ends in `...` need only begin with the text
//! before it. Every error rustc reports must be expected; warnings, notes,
//! helps and labels are checked only where expected.
//!
//! A `fail/` case must expect at least one error. A `pass/` case must compile
//! and its program must exit with status 0.
//!
//! A line `//@ crate-type: lib` compiles the case as a library instead of a
//! program (a `pass/` library is not run), so that lints about public items
//! apply to it as to a user's crate.

#[path = "ui/json.rs"]
mod json;

use std::fmt;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;

use json::Json;

#[test]
fn ui() {
    let proc_macro = built_proc_macro();
    let root = Path::new(env!("CARGO_MANIFEST_DIR")).join("tests/ui");
    let mut cases = Vec::new();
    for mode in [Mode::Fail, Mode::Pass] {
        let dir = root.join(mode.dir());
        let entries =
            fs::read_dir(&dir).unwrap_or_else(|e| panic!("cannot read {}: {e}", dir.display()));
        let mut files: Vec<PathBuf> = entries
            .filter_map(|e| Some(e.ok()?.path()))
            .filter(|p| p.extension().is_some_and(|e| e == "rs"))
            .collect();
        files.sort();
        cases.extend(files.into_iter().map(|path| (mode, path)));
    }
    assert!(!cases.is_empty(), "no UI cases under {}", root.display());

    let next = AtomicUsize::new(0);
    let failures = Mutex::new(Vec::new());
    let jobs = thread::available_parallelism()
        .map_or(2, |n| n.get())
        .clamp(2, 4);
    thread::scope(|s| {
        for _ in 0..jobs {
            s.spawn(|| {
                while let Some((mode, path)) = cases.get(next.fetch_add(1, Ordering::Relaxed)) {
                    if let Err(report) = run_case(*mode, path, &proc_macro) {
                        let shown = path
                            .strip_prefix(env!("CARGO_MANIFEST_DIR"))
                            .unwrap_or(path);
                        failures
                            .lock()
                            .unwrap()
                            .push(format!("FAIL {}\n{report}", shown.display()));
                    }
                }
            });
        }
    });
    let mut failures = failures.into_inner().unwrap();
    failures.sort();
    if !failures.is_empty() {
        panic!(
            "{} of {} UI cases failed:\n\n{}",
            failures.len(),
            cases.len(),
            failures.join("\n")
        );
    }
}

#[derive(Clone, Copy, PartialEq)]
enum Mode {
    Fail,
    Pass,
}

impl Mode {
    fn dir(self) -> &'static str {
        match self {
            Mode::Fail => "fail",
            Mode::Pass => "pass",
        }
    }
}

/// The proc macro library cargo built for this test: the newest
/// `libstepforge-*.so` next to the test binary.
fn built_proc_macro() -> PathBuf {
    let exe = std::env::current_exe().expect("the test binary's path");
    let deps = exe.parent().expect("the test binary's directory");
    let (prefix, suffix) = (std::env::consts::DLL_PREFIX, std::env::consts::DLL_SUFFIX);
    let mut found: Vec<(std::time::SystemTime, PathBuf)> = fs::read_dir(deps)
        .expect("the deps directory")
        .filter_map(|e| {
            let path = e.ok()?.path();
            let name = path.file_name()?.to_str()?;
            let ours = name.starts_with(&format!("{prefix}stepforge-")) && name.ends_with(suffix);
            ours.then(|| Some((fs::metadata(&path).ok()?.modified().ok()?, path)))?
        })
        .collect();
    found.sort();
    found
        .pop()
        .map(|(_, path)| path)
        .unwrap_or_else(|| panic!("no {prefix}stepforge-*{suffix} in {}", deps.display()))
}

#[derive(Clone, Copy, PartialEq, Debug)]
enum Kind {
    Error,
    Warn,
    Note,
    Help,
    Label,
}

impl Kind {
    fn from_word(word: &str) -> Option<Kind> {
        Some(match word {
            "ERROR" => Kind::Error,
            "WARN" => Kind::Warn,
            "NOTE" => Kind::Note,
            "HELP" => Kind::Help,
            "LABEL" => Kind::Label,
            _ => return None,
        })
    }
    fn from_level(level: &str) -> Option<Kind> {
        Some(match level {
            "error" => Kind::Error,
            "warning" => Kind::Warn,
            "note" => Kind::Note,
            "help" => Kind::Help,
            _ => return None,
        })
    }
}

impl fmt::Display for Kind {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.write_str(match self {
            Kind::Error => "ERROR",
            Kind::Warn => "WARN",
            Kind::Note => "NOTE",
            Kind::Help => "HELP",
            Kind::Label => "LABEL",
        })
    }
}

struct Expected {
    kind: Kind,
    line: usize,
    column: Option<usize>,
    message: String,
}

impl Expected {
    fn matches(&self, d: &Reported) -> bool {
        let message = match self.message.strip_suffix("...") {
            Some(prefix) => d.message.starts_with(prefix),
            None => d.message == self.message,
        };
        self.kind == d.kind
            && self.line == d.line
            && self.column.is_none_or(|c| c == d.column)
            && message
    }
}

impl fmt::Display for Expected {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        match self.column {
            Some(c) => write!(f, "{}:{} {} {}", self.line, c, self.kind, self.message),
            None => write!(f, "{} {} {}", self.line, self.kind, self.message),
        }
    }
}

/// A diagnostic or child message as rustc reported it; line 0 when it is
/// not in the case file.
struct Reported {
    kind: Kind,
    line: usize,
    column: usize,
    message: String,
}

impl fmt::Display for Reported {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        write!(
            f,
            "{}:{} {} {}",
            self.line, self.column, self.kind, self.message
        )
    }
}

fn parse_expectations(source: &str) -> Result<Vec<Expected>, String> {
    let mut out: Vec<Expected> = Vec::new();
    for (i, line) in source.lines().enumerate() {
        let Some(at) = line.find("//~") else { continue };
        let rest = &line[at + 3..];
        let bad = |why: &str| format!("line {}: {why}: `{}`", i + 1, line.trim());
        let (target, rest) = if let Some(rest) = rest.strip_prefix('|') {
            (
                out.last()
                    .ok_or_else(|| bad("`//~|` with no expectation before it"))?
                    .line,
                rest,
            )
        } else {
            let carets = rest.bytes().take_while(|&c| c == b'^').count();
            let target = (i + 1)
                .checked_sub(carets)
                .filter(|&l| l > 0)
                .ok_or_else(|| bad("points above the file"))?;
            (target, &rest[carets..])
        };
        let rest = rest.trim_start();
        let (word, rest) = rest.split_once(' ').unwrap_or((rest, ""));
        let kind = Kind::from_word(word)
            .ok_or_else(|| bad("expected ERROR, WARN, NOTE, HELP or LABEL"))?;
        let mut message = rest.trim();
        let mut column = None;
        if let Some(col) = message.strip_prefix('@') {
            let (number, tail) = col.split_once(' ').unwrap_or((col, ""));
            column = Some(
                number
                    .parse()
                    .map_err(|_| bad("`@` needs a column number"))?,
            );
            message = tail.trim();
        }
        if message.is_empty() {
            return Err(bad("no message"));
        }
        out.push(Expected {
            kind,
            line: target,
            column,
            message: message.to_string(),
        });
    }
    Ok(out)
}

/// The diagnostics in rustc's JSON output, children included, and the
/// rendered text for the report. Lines that are not JSON are an error.
fn parse_diagnostics(stderr: &str, file: &str) -> Result<(Vec<Reported>, String), String> {
    let mut reported = Vec::new();
    let mut rendered = String::new();
    for line in stderr.lines().filter(|l| !l.trim().is_empty()) {
        let d = json::parse(line).map_err(|e| {
            format!("rustc printed something that is not a diagnostic ({e}):\n{line}")
        })?;
        let message = d.str("message").unwrap_or_default();
        let Some(kind) = Kind::from_level(d.str("level").unwrap_or_default()) else {
            continue;
        };
        if message.starts_with("aborting due to") {
            continue;
        }
        rendered += d.str("rendered").unwrap_or_default();
        let (line, column) = place(&d, file).unwrap_or((0, 0));
        reported.push(Reported {
            kind,
            line,
            column,
            message: message.to_string(),
        });
        push_labels(&d, file, &mut reported);
        for child in d.array("children") {
            let Some(kind) = Kind::from_level(child.str("level").unwrap_or_default()) else {
                continue;
            };
            let (line, column) = if child.array("spans").is_empty() {
                (line, column)
            } else {
                place(child, file).unwrap_or((0, 0))
            };
            reported.push(Reported {
                kind,
                line,
                column,
                message: child.str("message").unwrap_or_default().to_string(),
            });
            push_labels(child, file, &mut reported);
        }
    }
    Ok((reported, rendered))
}

/// The labels of a diagnostic's spans, each at its own span.
fn push_labels(d: &Json, file: &str, reported: &mut Vec<Reported>) {
    for span in d.array("spans") {
        let Some(label) = span.str("label") else {
            continue;
        };
        let (line, column) = span_place(span, file).unwrap_or((0, 0));
        reported.push(Reported {
            kind: Kind::Label,
            line,
            column,
            message: label.to_string(),
        });
    }
}

/// Line and column of the primary span, when it is in the case file.
fn place(d: &Json, file: &str) -> Option<(usize, usize)> {
    span_place(
        d.array("spans").iter().find(|s| s.bool("is_primary"))?,
        file,
    )
}

fn span_place(span: &Json, file: &str) -> Option<(usize, usize)> {
    (span.str("file_name")? == file).then_some(())?;
    Some((
        span.num("line_start")? as usize,
        span.num("column_start")? as usize,
    ))
}

fn run_case(mode: Mode, path: &Path, proc_macro: &Path) -> Result<(), String> {
    let source = fs::read_to_string(path).map_err(|e| e.to_string())?;
    let expected = parse_expectations(&source)?;
    let crate_type = crate_type(&source)?;
    if mode == Mode::Fail && !expected.iter().any(|e| e.kind == Kind::Error) {
        return Err("a fail case must expect at least one error".into());
    }
    let name = path.file_stem().unwrap().to_string_lossy();
    let out_dir = Path::new(env!("CARGO_TARGET_TMPDIR"))
        .join("ui")
        .join(mode.dir());
    fs::create_dir_all(&out_dir).map_err(|e| e.to_string())?;
    let binary = out_dir.join(name.as_ref());
    let file = path.to_string_lossy().into_owned();
    let rustc = std::env::var("RUSTC").unwrap_or_else(|_| "rustc".into());
    let output = Command::new(&rustc)
        .args([
            "--edition",
            "2021",
            "--error-format=json",
            "--crate-type",
            crate_type,
            "--crate-name",
        ])
        .arg(name.replace('-', "_"))
        .arg("--extern")
        .arg(format!("stepforge={}", proc_macro.display()))
        .arg("-o")
        .arg(&binary)
        .arg(&file)
        .output()
        .map_err(|e| format!("cannot run {rustc}: {e}"))?;
    let stderr = String::from_utf8_lossy(&output.stderr);
    let (mut reported, rendered) = parse_diagnostics(&stderr, &file)?;

    let mut missing = Vec::new();
    for e in &expected {
        match reported.iter().position(|d| e.matches(d)) {
            Some(i) => drop(reported.remove(i)),
            None => missing.push(e.to_string()),
        }
    }
    let unexpected: Vec<String> = reported
        .iter()
        .filter(|d| d.kind == Kind::Error)
        .map(|d| d.to_string())
        .collect();
    let mut problems = String::new();
    if !missing.is_empty() {
        problems += &format!(
            "  expected, not reported:\n    {}\n",
            missing.join("\n    ")
        );
    }
    if !unexpected.is_empty() {
        problems += &format!(
            "  reported, not expected:\n    {}\n",
            unexpected.join("\n    ")
        );
    }
    let errors = expected.iter().any(|e| e.kind == Kind::Error);
    if output.status.code().is_none() || output.status.success() == errors {
        problems += &format!("  rustc exited with {}\n", output.status);
    }
    if problems.is_empty() && mode == Mode::Pass && crate_type == "bin" {
        let run = Command::new(&binary)
            .output()
            .map_err(|e| format!("cannot run {}: {e}", binary.display()))?;
        if !run.status.success() {
            problems += &format!(
                "  the program exited with {}:\n{}",
                run.status,
                String::from_utf8_lossy(&run.stderr)
            );
        }
    }
    if problems.is_empty() {
        Ok(())
    } else {
        Err(format!("{problems}  rustc said:\n{}", indent(&rendered)))
    }
}

/// The `//@ crate-type: ...` directive's value, `bin` without one.
fn crate_type(source: &str) -> Result<&'static str, String> {
    let mut found = "bin";
    for (i, line) in source.lines().enumerate() {
        let Some(directive) = line.trim_start().strip_prefix("//@") else {
            continue;
        };
        found = match directive.trim().strip_prefix("crate-type:").map(str::trim) {
            Some("bin") => "bin",
            Some("lib") => "lib",
            _ => {
                return Err(format!(
                    "line {}: expected `//@ crate-type: bin` or `lib`: `{}`",
                    i + 1,
                    line.trim()
                ))
            }
        };
    }
    Ok(found)
}

fn indent(text: &str) -> String {
    text.lines().map(|l| format!("    {l}\n")).collect()
}

#!/usr/bin/env python3
"""End-to-end tests of stepforge-expand, one CTest test per case.

    run.py --bin PATH --work DIR [--proc-macro SO] CASE...
    run.py --list

Where the real derive is needed (to compare against rustc), it is taken from
--proc-macro or $STEPFORGE_PROC_MACRO, else built with `cargo build
--offline` (into the crate's target directory); without it the stored
expectations are used instead and the test says so.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
ARGS = None
FAILURES = []


def check(cond, what):
    if not cond:
        FAILURES.append(what)
    return cond


def expect_equal(got, want, what):
    if got != want:
        FAILURES.append(f"{what}:\n--- expected\n{want}\n--- got\n{got}")


def note(text):
    print(f"note: {text}")


def cli(*args, stdin=b"", env=None):
    r = subprocess.run([ARGS.bin, *args], input=stdin, capture_output=True, env=env, timeout=120)
    return r.returncode, r.stdout.decode("utf-8", "replace"), r.stderr.decode("utf-8", "replace"), r.stderr


def source(name):
    return os.path.join(HERE, name)


def read(name):
    with open(source(name), encoding="utf-8") as f:
        return f.read()


def comment_lines(stdout):
    return [line for line in stdout.splitlines() if line.startswith("// #[derive(Stepforge)]")]


_macro = []


def real_macro():
    """Path of the proc-macro library, or None when it cannot be had."""
    if _macro:
        return _macro[0]
    path = ARGS.proc_macro or os.environ.get("STEPFORGE_PROC_MACRO")
    if not path and shutil.which("cargo"):
        # The crate's own target directory, shared with `cargo test`.
        target = os.path.abspath(os.environ.get("CARGO_TARGET_DIR", os.path.join(ROOT, "target")))
        r = subprocess.run(["cargo", "build", "--offline", "--quiet", "--lib",
                            "--manifest-path", os.path.join(ROOT, "Cargo.toml")],
                           capture_output=True, text=True)
        if r.returncode == 0:
            path = os.path.join(target, "debug", "libstepforge.so")
        else:
            note("cargo could not build the derive:\n" + r.stderr)
    if path and not os.path.exists(path):
        note(f"no proc-macro library at {path}")
        path = None
    _macro.append(path)
    return path


def rustc(args, cwd):
    return subprocess.run(["rustc", "--edition", "2021", "-A", "warnings", *args], cwd=cwd,
                          capture_output=True, text=True, timeout=300)


def build_and_run(src_text, tmp, name, extern=None):
    path = os.path.join(tmp, name + ".rs")
    with open(path, "w", encoding="utf-8") as f:
        f.write(src_text)
    args = [path, "-o", os.path.join(tmp, name)]
    if extern:
        args += ["--extern", "stepforge=" + extern]
    r = rustc(args, tmp)
    if not check(r.returncode == 0, f"{name} does not compile:\n{r.stderr}\n--- source\n{src_text}"):
        return None
    run = subprocess.run([os.path.join(tmp, name)], capture_output=True, text=True, timeout=60)
    check(run.returncode == 0, f"{name} failed: {run.stderr}")
    return run.stdout


DIAGNOSTIC = re.compile(r"^error: (.*)\n\s*--> (.*?):(\d+):(\d+)$", re.M)


def diagnostics(stderr):
    return sorted((m.group(1), m.group(3), m.group(4)) for m in DIAGNOSTIC.finditer(stderr))


# ---- cases -------------------------------------------------------------

def case_rustc_errors():
    """Rejected items print rustc's errors at rustc's positions; accepted
    items still expand; the status is 1."""
    status, out, err, _ = cli(source("errors.rs"))
    check(status == 1, f"status {status}, expected 1")
    expect_equal(comment_lines(out), ["// #[derive(Stepforge)] struct Fine"], "expanded items")
    expect_equal(err, read("errors.stderr").replace("@FILE@", source("errors.rs")), "stderr")
    macro = real_macro()
    if not macro:
        note("real derive unavailable: positions checked against errors.stderr only")
        return
    r = rustc(["--crate-type", "lib", "--extern", "stepforge=" + macro, source("errors.rs"),
               "-o", os.path.join(ARGS.work, "liberrors.rlib")], ARGS.work)
    expect_equal(diagnostics(err), diagnostics(r.stderr), "messages and positions against rustc")


def case_locate():
    """Which items expand, and the order of their comment lines."""
    table = [
        ("nested.rs", ["struct First", "struct InMod", "struct InFn", "struct Last"]),
        ("two_structs.rs", ["struct Built"]),
    ]
    for name, items in table:
        status, out, err, _ = cli(source(name))
        check(status == 0 and err == "", f"{name}: status {status}, stderr {err!r}")
        expect_equal(comment_lines(out), ["// #[derive(Stepforge)] " + i for i in items], name)
    _, out, _, _ = cli(source("two_structs.rs"))
    check("PlainBuilder" not in out, "two_structs.rs: Plain was expanded")
    # The same text from standard input, named or implied.
    _, from_file, _, _ = cli(source("nested.rs"))
    data = read("nested.rs").encode()
    for args in (["-"], []):
        _, from_stdin, _, _ = cli(*args, stdin=data)
        expect_equal(from_stdin, from_file, f"stdin with args {args}")


def case_bad_input():
    """Input that does not lex, or cannot be read, is one rustc-style error."""
    missing = os.path.join(ARGS.work, "no-such-file.rs")
    table = [
        (["-"], b'struct A;\nconst S: &str = "abc;\n',
         "error: unterminated double quote string\n"
         " --> <stdin>:2:17\n  |\n2 | const S: &str = \"abc;\n  |                 ^^^^^\n\n"),
        (["-"], b"fn f() {\n    let x = (1, 2];\n}\n",
         "error: mismatched closing delimiter: `]`\n"
         " --> <stdin>:2:18\n  |\n2 |     let x = (1, 2];\n  |                  ^\n\n"),
        # Columns count characters; bytes that are not UTF-8 print as U+FFFD.
        (["-"], b"struct A;\n// caf\xc3\xa9 \xff\xfe\n",
         "error: stream did not contain valid UTF-8\n"
         " --> <stdin>:2:9\n  |\n2 | // caf\u00e9 \ufffd\ufffd\n  |         ^\n\n"),
        # A byte that leads no scalar (past F4) does not take the
        # continuation bytes after it: each prints as U+FFFD of its own.
        (["-"], b"struct A;\n// \xf5\x80\x80 x\n",
         "error: stream did not contain valid UTF-8\n"
         " --> <stdin>:2:4\n  |\n2 | // \ufffd\ufffd\ufffd x\n  |    ^^^\n\n"),
        # rustc reads the file without its byte order mark; a NUL in a line
        # is printed as it stands, not where the line ends.
        (["-"], b'\xef\xbb\xbfconst S: &str = "abc;\n',
         "error: unterminated double quote string\n"
         " --> <stdin>:1:17\n  |\n1 | const S: &str = \"abc;\n  |                 ^^^^^\n\n"),
        (["-"], b'/* \x00 */ const S: &str = "abc;\n',
         "error: unterminated double quote string\n"
         " --> <stdin>:1:25\n  |\n1 | /* \x00 */ const S: &str = \"abc;\n  | " + " " * 24 + "^^^^^\n\n"),
        ([missing], b"", f"error: couldn't read {missing}: No such file or directory (os error 2)\n"),
        ([HERE], b"", f"error: couldn't read {HERE}: Is a directory (os error 21)\n"),
        (["--bogus"], b"", None),
        (["a.rs", "b.rs"], b"", None),
    ]
    for args, stdin, want in table:
        status, out, err, raw = cli(*args, stdin=stdin)
        check(status == 1 and out == "", f"{args}: status {status}, stdout {out!r}")
        try:
            raw.decode("utf-8", "strict")
        except UnicodeDecodeError:
            check(False, f"{args}: stderr is not UTF-8")
        if want is None:
            check(err.startswith("error: unexpected argument"), f"{args}: stderr {err!r}")
        else:
            expect_equal(err, want, f"stderr for {args} {stdin[:30]!r}")
    # Output that cannot be written fails, rather than passing for done.
    if os.path.exists("/dev/full"):
        with open("/dev/full", "wb") as full:
            r = subprocess.run([ARGS.bin, source("two_structs.rs")], stdout=full, stderr=subprocess.PIPE, timeout=120)
        check(r.returncode == 1 and b"error: couldn't write the output" in r.stderr,
              f"/dev/full: status {r.returncode}, stderr {r.stderr!r}")


def paste_expansion(original, expansion):
    """The program with the derive replaced by its printed expansion: no
    import of the derive, no derive attribute, no helper attributes."""
    kept = [line for line in original.splitlines()
            if line.strip() not in ("use stepforge::Stepforge;", "#[derive(Stepforge)]")
            and not re.fullmatch(r"\s*#\[builder\(.*\)\]\s*", line)]
    return "\n".join(kept) + "\n\n" + expansion


def case_roundtrip():
    """The printed expansion, pasted in place of the derive, compiles and
    runs like the program built with the real derive, whichever formatter
    printed it."""
    original = read("roundtrip.rs")
    with tempfile.TemporaryDirectory(dir=ARGS.work) as tmp:
        no_rustfmt = os.path.join(tmp, "empty-path")
        failing = os.path.join(tmp, "failing-rustfmt")
        os.makedirs(no_rustfmt)
        os.makedirs(failing)
        fake = os.path.join(failing, "rustfmt")
        with open(fake, "w") as f:
            f.write("#!/bin/sh\ncat >/dev/null\necho 'not rust'\nexit 1\n")
        os.chmod(fake, 0o755)
        variants = {
            "rustfmt": ([], None),
            "own": (["--no-rustfmt"], None),
            "without_rustfmt": ([], dict(os.environ, PATH=no_rustfmt)),
            "failing_rustfmt": ([], dict(os.environ, PATH=failing + os.pathsep + os.environ.get("PATH", ""))),
        }
        printed = {}
        for name, (args, env) in variants.items():
            status, out, err, _ = cli(*args, source("roundtrip.rs"), env=env)
            check(status == 0 and err == "", f"{name}: status {status}, stderr {err}")
            printed[name] = out
        for name in ("without_rustfmt", "failing_rustfmt"):
            expect_equal(printed[name], printed["own"], f"{name} falls back to the own formatter")
        if shutil.which("rustfmt"):
            check(printed["rustfmt"] != printed["own"], "rustfmt was not used")

        macro = real_macro()
        if macro:
            want = build_and_run(original, tmp, "real", extern=macro)
        else:
            note("real derive unavailable: compared with roundtrip.expected")
            want = read("roundtrip.expected")
        check(want == read("roundtrip.expected"), f"roundtrip.expected is out of date: the program prints\n{want}")
        for name in ("rustfmt", "own"):
            got = build_and_run(paste_expansion(original, printed[name]), tmp, "expanded_" + name)
            if got is not None:
                expect_equal(got, want, f"output of the {name}-formatted expansion")


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}


def main():
    global ARGS
    p = argparse.ArgumentParser()
    p.add_argument("--bin")
    p.add_argument("--work", default=None)
    p.add_argument("--proc-macro", default=None)
    p.add_argument("--list", action="store_true")
    p.add_argument("cases", nargs="*")
    ARGS = p.parse_args()
    if ARGS.list:
        print(";".join(CASES))
        return 0
    if not ARGS.bin:
        p.error("--bin is required")
    ARGS.work = os.path.abspath(ARGS.work or tempfile.mkdtemp())
    os.makedirs(ARGS.work, exist_ok=True)
    for name in ARGS.cases or CASES:
        if name not in CASES:
            p.error(f"unknown case {name}")
        CASES[name]()
    for f in FAILURES:
        print("FAIL: " + f, file=sys.stderr)
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())

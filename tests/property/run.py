#!/usr/bin/env python3
"""Compiles the generated structs with rustc against the built proc macro,
runs their tests, and checks the diagnostics of the programs that must not
compile. Usage: run.py [--count N] [--seed N] [--misuse N] [--jobs N].

A struct whose crate does not compile, or whose test fails, is written with
its test to a file of its own under the work directory (printed at the end),
so that it can be compiled alone; the seed replays the whole run.
"""
import argparse
import concurrent.futures
import json
import os
import random
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen  # noqa: E402

REPO = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def build_proc_macro(repo):
    """Builds the crate and returns the path of the proc-macro library."""
    cmd = ["cargo", "build", "--offline", "--quiet", "--manifest-path", os.path.join(repo, "Cargo.toml"),
           "--message-format=json"]
    out = subprocess.run(cmd, stdout=subprocess.PIPE, text=True)
    found = None
    for line in out.stdout.splitlines():
        try:
            msg = json.loads(line)
        except ValueError:
            continue
        if msg.get("reason") == "compiler-artifact" and "proc-macro" in msg.get("target", {}).get("kind", []):
            found = msg["filenames"][0]
    if out.returncode != 0 or not found:
        sys.exit("cannot build the proc macro (cargo exit %d)" % out.returncode)
    return found


def rustc(args, so):
    cmd = ["rustc", "--edition", "2021", "--error-format=json", "-C", "debuginfo=0",
           "--extern", "stepforge=" + so] + args
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    diags = []
    for line in p.stderr.splitlines():
        try:
            diags.append(json.loads(line))
        except ValueError:
            diags.append({"level": "error", "message": line, "spans": [], "children": [], "rendered": line})
    return p.returncode, diags


def errors_of(diags):
    return [d for d in diags if d.get("level") == "error" and not d["message"].startswith("aborting due to")]


def primary(d):
    for s in d.get("spans", []):
        if s.get("is_primary"):
            return s
    return None


def rendered(diags):
    return "".join(d.get("rendered") or (d["message"] + "\n") for d in diags)


# ---------------------------------------------------------------------------
# Valid structs.


def chunk_crate(chunks):
    """Crate source, and each chunk's first and last line."""
    text = gen.HEADER
    ranges = []
    for c in chunks:
        first = text.count("\n") + 1
        text += c.text
        ranges.append((first, text.count("\n")))
    return text, ranges


def compile_and_run(workdir, name, chunks, so):
    """Returns (failed chunk indices with reasons, compile ok)."""
    src, ranges = chunk_crate(chunks)
    path = os.path.join(workdir, name + ".rs")
    binary = os.path.join(workdir, name)
    with open(path, "w") as fh:
        fh.write(src)
    code, diags = rustc(["--test", "--crate-name", name, path, "-o", binary], so)
    if code != 0:
        blamed = {}
        for d in errors_of(diags):
            s = primary(d)
            line = s["line_start"] if s and s.get("file_name") == path else None
            hit = [i for i, (a, b) in enumerate(ranges) if line is not None and a <= line <= b]
            for i in hit or range(len(chunks)):
                blamed.setdefault(i, []).append(d)
        return {i: "does not compile:\n" + rendered(ds) for i, ds in blamed.items()}, False
    try:
        p = subprocess.run([binary, "--test-threads=2"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           text=True, timeout=120)
        out = p.stdout
    except subprocess.TimeoutExpired as e:
        out = (e.stdout or b"").decode() if isinstance(e.stdout, bytes) else (e.stdout or "")
        out += "\n(timed out)"
    failed = {}
    by_name = {c.struct.name.lower(): i for i, c in enumerate(chunks)}
    for line in out.splitlines():
        if line.startswith("test ") and line.rstrip().endswith("FAILED"):
            test = line.split()[1]
            if test in by_name:
                failed[by_name[test]] = "test fails"
    if "test result: ok." not in out and not failed:
        failed = {i: "test binary failed:\n" + out for i in range(len(chunks))}
    ran = re.search(r"test result: \w+\. (\d+) passed; (\d+) failed", out)
    if not failed and (not ran or int(ran.group(1)) != len(chunks)):
        failed = {i: "expected %d tests to pass:\n%s" % (len(chunks), out[-2000:]) for i in range(len(chunks))}
    for i in failed:
        if failed[i] == "test fails":
            failed[i] = "test fails:\n" + section(out, chunks[i].struct.name.lower())
    return failed, True


def section(out, test):
    """The panic message of one test in the harness output."""
    marker = "---- %s stdout ----" % test
    if marker not in out:
        return out[-2000:]
    rest = out.split(marker, 1)[1]
    return rest.split("\n---- ", 1)[0].split("\nfailures:\n", 1)[0].strip() + "\n"


def run_structs(chunks, workdir, so, per_crate, jobs):
    batches = [chunks[i:i + per_crate] for i in range(0, len(chunks), per_crate)]
    failures = {}  # struct name -> reason

    def one(k, batch):
        found, compiled = compile_and_run(workdir, "structs_%d" % k, batch, so)
        if compiled or not found:
            return {batch[i].struct.name: r for i, r in found.items()}
        # Confirm the blamed structs alone, then run the rest without them.
        out = {}
        suspects = sorted(found)
        for i in suspects:
            alone, _ = compile_and_run(workdir, "alone_%s" % batch[i].struct.name.lower(), [batch[i]], so)
            if alone:
                out[batch[i].struct.name] = next(iter(alone.values()))
        rest = [c for i, c in enumerate(batch) if batch[i].struct.name not in out]
        if len(rest) < len(batch):
            again, compiled = compile_and_run(workdir, "structs_%d_rest" % k, rest, so) if rest else ({}, True)
            if compiled:
                out.update({rest[i].struct.name: r for i, r in again.items()})
                return out
        # Could not narrow it down: every struct on its own.
        for c in batch:
            alone, _ = compile_and_run(workdir, "alone_%s" % c.struct.name.lower(), [c], so)
            if alone:
                out[c.struct.name] = next(iter(alone.values()))
        return out

    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for result in pool.map(lambda kb: one(*kb), enumerate(batches)):
            failures.update(result)
    for c in chunks:
        if c.struct.name in failures:
            with open(os.path.join(workdir, "fail_%s.rs" % c.struct.name.lower()), "w") as fh:
                fh.write(gen.HEADER + c.text)
    return failures


def run_found(workdir, so):
    """The minimised cases kept in found/: each a test crate that must pass."""
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "found")
    failures = {}
    names = sorted(n for n in os.listdir(here) if n.endswith(".rs")) if os.path.isdir(here) else []
    for n in names:
        binary = os.path.join(workdir, "found_" + n[:-3])
        code, diags = rustc(["--test", "--crate-name", "found_" + n[:-3], os.path.join(here, n), "-o", binary], so)
        if code != 0:
            failures[n] = "does not compile:\n" + rendered(errors_of(diags))
            continue
        p = subprocess.run([binary], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=60)
        if p.returncode != 0:
            failures[n] = "test fails:\n" + p.stdout[-3000:]
    return names, failures


# ---------------------------------------------------------------------------
# Programs that must not compile.


def check_misuse(case, workdir, so):
    path = os.path.join(workdir, case["name"] + ".rs")
    with open(path, "w") as fh:
        fh.write(case["source"])
    code, diags = rustc(["--crate-type", "bin", "--emit=metadata", "--crate-name", case["name"], path,
                         "--out-dir", os.path.join(workdir, "meta")], so)
    errs = errors_of(diags)
    problems = []
    if code == 0:
        problems.append("compiled, but must not")
    if "markers" in case:
        text = json.dumps(errs, ensure_ascii=False)
        for m in case["markers"]:
            if m not in text:
                problems.append("no error mentions %s" % m)
        if len(errs) != 1:
            problems.append("expected one error, got %d" % len(errs))
        for e in errs:
            s = primary(e)
            if s and s["byte_start"] < case["errors_after"]:
                problems.append("error inside the struct definition: %s" % e["message"])
        if case["warning"]:
            warns = [d["message"] for d in diags if d.get("level") == "warning"]
            if not any(case["warning"] in w for w in warns):
                problems.append("no warning says %r" % case["warning"])
    else:
        main = [e for e in errs if e["message"] == case["message"]]
        if not main:
            problems.append("no error %r" % case["message"])
        else:
            s = primary(main[0])
            got = [s["byte_start"], s["byte_end"]] if s else None
            if got != case["span"]:
                shown = case["source"].encode()[got[0]:got[1]].decode(errors="replace") if got else None
                problems.append("error at %s (%r), expected %s (%r)" % (got, shown, case["span"], case["snippet"]))
        allowed = [m for m, _ in case["companions"]]
        others = [e["message"] for e in errs if e["message"] != case["message"] and e["message"] not in allowed]
        for m, want in case["companions"]:
            spans = [[s["byte_start"], s["byte_end"]] for e in errs if e["message"] == m for s in [primary(e)] if s]
            if not spans:
                problems.append("no error %r" % m)
            elif want and want not in spans:
                problems.append("%r at %s, expected %s" % (m, spans, want))
        if others:
            problems.append("other errors: %s" % others)
        if len(main) > 1:
            problems.append("the error is reported %d times" % len(main))
    if problems:
        with open(os.path.join(workdir, case["name"] + ".expected.json"), "w") as fh:
            json.dump({k: v for k, v in case.items() if k != "source"}, fh, indent=1)
        return "%s (%s):\n  %s\n%s" % (case["name"], path, "\n  ".join(problems), rendered(diags))
    return None


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--seed", type=int, default=None, help="replay this seed")
    ap.add_argument("--count", type=int, default=40, help="structs to generate")
    ap.add_argument("--misuse", type=int, default=None, help="programs that must not compile (default: count/8, 15..40)")
    ap.add_argument("--per-crate", type=int, default=50, help="structs per compiled crate")
    ap.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 2))
    ap.add_argument("--repo", default=REPO)
    ap.add_argument("--proc-macro", default=None, help="use this built library instead of running cargo")
    ap.add_argument("--workdir", default=None)
    ap.add_argument("--keep", action="store_true", help="keep the work directory after a run that passed")
    a = ap.parse_args()
    seed = a.seed if a.seed is not None else random.SystemRandom().randrange(1 << 32)
    misuse = a.misuse if a.misuse is not None else max(15, min(40, a.count // 8))
    print("property: seed %d, %d structs, %d misuse cases" % (seed, a.count, misuse), flush=True)
    started = time.time()
    so = a.proc_macro or build_proc_macro(a.repo)
    if a.workdir:
        workdir = a.workdir
    else:  # only the latest run's files are kept
        shutil.rmtree(os.path.join(a.repo, "target", "property"), ignore_errors=True)
        workdir = os.path.join(a.repo, "target", "property", "seed-%d" % seed)
    shutil.rmtree(workdir, ignore_errors=True)
    os.makedirs(os.path.join(workdir, "meta"))

    found, found_failures = run_found(workdir, so)
    g, chunks = gen.generate(seed, a.count)
    cases = gen.misuse_cases(g, chunks, misuse)
    struct_failures = run_structs(chunks, workdir, so, a.per_crate, a.jobs)
    # A misuse case of a struct that already failed would only repeat it.
    skipped = [c for c in cases if c["struct"] in struct_failures]
    cases = [c for c in cases if c["struct"] not in struct_failures]
    with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
        misuse_failures = [r for r in pool.map(lambda c: check_misuse(c, workdir, so), cases) if r]

    for name in found:
        if name in found_failures:
            print("FAIL found/%s: %s" % (name, found_failures[name]))
    for name in sorted(struct_failures, key=lambda n: int(n[1:])):
        print("FAIL struct %s: %s" % (name, struct_failures[name]))
        print("  alone: %s" % os.path.join(workdir, "fail_%s.rs" % name.lower()))
    for r in misuse_failures:
        print("FAIL misuse %s" % r)
    failed = len(struct_failures) + len(misuse_failures) + len(found_failures)
    print("property: %d kept cases from found/ (%d failed)" % (len(found), len(found_failures)))
    print("property: %d structs compiled and run (%d failed), %d misuse cases checked (%d failed, %d skipped"
          " with their failed struct), seed %d, %.0f s"
          % (len(chunks), len(struct_failures), len(cases), len(misuse_failures), len(skipped), seed,
             time.time() - started))
    if failed:
        print("property: replay with tests/property/run.sh --seed %d --count %d; files in %s" % (seed, a.count, workdir))
    if not failed and not a.keep:
        shutil.rmtree(workdir, ignore_errors=True)
    print("property: %d passed, %d failed" % (len(found) + len(chunks) + len(cases) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

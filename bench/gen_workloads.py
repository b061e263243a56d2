#!/usr/bin/env python3
"""Writes the compile-time workloads: a cargo workspace of 16 crates.

Usage: bench/gen_workloads.py OUT_DIR [--expand PATH_TO_stepforge-expand]

Three shapes (10 structs of 50 fields, 100 structs of 10 fields, one struct
of 200 fields; mixed field types, every fourth field `#[builder(default)]`,
every fourth `#[builder(setter(into))]`), each in four variants:
  derive          #[derive(Stepforge)]
  pasted          the same structs without the derive, each followed by what
                  `stepforge-expand --no-rustfmt` prints for it
  derive_builder  derive_builder's #[derive(Builder)] with the same options
  plain           the structs alone, no derive
  floor           the derive crate's source, with `stepforge` renamed to
                  wl_floor_derive: a proc macro that finds the struct's name
                  and returns the pasted expansion, stored in it as text, from
                  one `TokenStream::from_str`. That is the least any derive
                  emitting this code can cost (all its spans are the call
                  site's), so `floor` against `pasted` is what rustc itself
                  spends on taking the code from a macro.
Every crate also builds each struct once through its builder (a struct
literal in `plain`), so the generated code is used as callers use it.
The workspace carries its own `.cargo/config.toml` that points crates.io at
Debian's crate directory (/usr/share/cargo/registry), so derive_builder and
its dependencies build offline. The expander defaults to
build/release/stepforge-expand of this repository.
"""

import argparse
import os
import subprocess
import sys

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

SHAPES = {"10x50": (10, 50), "100x10": (100, 10), "1x200": (1, 200)}
VARIANTS = ("derive", "pasted", "derive_builder", "plain", "floor")

FLOOR_MACRO = """//! The least a derive emitting the workloads' code can cost (see
//! bench/gen_workloads.py): the expansions are stored here as text.
extern crate proc_macro;
use proc_macro::{TokenStream, TokenTree};

mod expansions;

#[proc_macro_derive(Stepforge, attributes(builder))]
pub fn derive(input: TokenStream) -> TokenStream {
    let package = std::env::var("CARGO_PKG_NAME").unwrap_or_default();
    let mut name = String::new();
    let mut after_struct = false;
    for tree in input {
        if let TokenTree::Ident(ident) = tree {
            let text = ident.to_string();
            if after_struct {
                name = text;
                break;
            }
            after_struct = text == "struct";
        }
    }
    for (shape, struct_name, text) in expansions::EXPANSIONS {
        if *struct_name == name && package.contains(shape) {
            return text.parse().unwrap();
        }
    }
    panic!("no stored expansion for {name} in {package}");
}
"""

TYPES = ("u32", "String", "Option<Vec<u8>>", "bool", "std::collections::HashMap<String, i64>")
VALUES = {
    "u32": "7u32",
    "String": "String::from(\"x\")",
    "Option<Vec<u8>>": "Some(vec![1, 2])",
    "bool": "true",
    "std::collections::HashMap<String, i64>": "std::collections::HashMap::new()",
}


def fields(n):
    """(name, type, option) per field; option is None, 'default' or 'into'."""
    out = []
    for i in range(n):
        option = {1: "default", 2: "into"}.get(i % 4)
        out.append((f"field_{i}", TYPES[i % len(TYPES)], option))
    return out


def struct_text(name, fs, derive, with_options):
    lines = ["/// A benchmark struct."]
    if derive:
        lines.append(f"#[derive({derive})]")
    lines.append(f"pub struct {name} {{")
    for fname, ty, option in fs:
        if with_options and option == "default":
            lines.append("    #[builder(default)]")
        elif with_options and option == "into":
            lines.append("    #[builder(setter(into))]")
        lines.append(f"    pub {fname}: {ty},")
    lines.append("}")
    return "\n".join(lines) + "\n"


def setter_calls(fs):
    """The setters a caller writes: every required field, every other optional one."""
    calls = []
    for i, (fname, ty, option) in enumerate(fs):
        if option == "default" and i % 8 == 5:
            continue
        value = '"x"' if option == "into" and ty == "String" else VALUES[ty]
        calls.append(f".{fname}({value})")
    return calls


def use_text(name, fs, variant):
    fn = f"pub fn make_{name.lower()}() -> {name} {{\n"
    if variant == "plain":
        body = "".join(f"        {f}: {VALUES[t]},\n" for f, t, _ in fs)
        return fn + f"    {name} {{\n{body}    }}\n}}\n"
    chain = "\n        ".join(setter_calls(fs))
    if variant == "derive_builder":
        return fn + f"    {name}Builder::default()\n        {chain}\n        .build()\n        .unwrap()\n}}\n"
    return fn + f"    {name}::builder()\n        {chain}\n        .build()\n}}\n"


def expand(expander, source):
    result = subprocess.run([expander, "--no-rustfmt", "-"], input=source.encode(),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.returncode != 0 or not result.stdout.strip():
        sys.exit(f"{expander} failed:\n{result.stderr.decode()}")
    return result.stdout.decode()


def struct_names(shape):
    count = SHAPES[shape][0]
    return ["Wide"] if count == 1 else [f"S{k}" for k in range(count)]


def crate_source(shape, variant, expansions):
    fs = fields(SHAPES[shape][1])
    head = {
        "derive": "use stepforge::Stepforge;\n",
        "floor": "use stepforge::Stepforge;\n",
        "pasted": "",
        "derive_builder": "use derive_builder::Builder;\n",
        "plain": "",
    }[variant]
    parts = [f"//! Workload {shape}, variant {variant} (generated by bench/gen_workloads.py).\n", head]
    for name in struct_names(shape):
        if variant in ("derive", "floor"):
            parts.append(struct_text(name, fs, "Stepforge", True))
        elif variant == "pasted":
            parts.append(struct_text(name, fs, None, False))
            parts.append(expansions[shape, name])
        elif variant == "derive_builder":
            parts.append(struct_text(name, fs, "Builder", True))
        else:
            parts.append(struct_text(name, fs, None, False))
        parts.append(use_text(name, fs, variant))
    return "\n".join(parts)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--expand", default=os.path.join(REPO, "build/release/stepforge-expand"))
    args = parser.parse_args()
    if not os.access(args.expand, os.X_OK):
        sys.exit(f"{args.expand} not found: cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release && "
                 "cmake --build build/release -j8 --target stepforge-expand")
    out = os.path.abspath(args.out)
    expansions = {}
    for shape in SHAPES:
        fs = fields(SHAPES[shape][1])
        for name in struct_names(shape):
            expansions[shape, name] = expand(args.expand, struct_text(name, fs, "Stepforge", True))
    members = ["wl_floor_derive"]
    write(os.path.join(out, "wl_floor_derive", "Cargo.toml"),
          '[package]\nname = "wl_floor_derive"\nversion = "0.0.0"\nedition = "2021"\npublish = false\n\n'
          "[lib]\nproc-macro = true\n")
    write(os.path.join(out, "wl_floor_derive", "src/lib.rs"), FLOOR_MACRO)
    table = "".join(f'    ("{shape}", "{name}", r#####"{text}"#####),\n' for (shape, name), text in expansions.items())
    write(os.path.join(out, "wl_floor_derive", "src/expansions.rs"),
          f"pub const EXPANSIONS: &[(&str, &str, &str)] = &[\n{table}];\n")
    for shape in SHAPES:
        for variant in VARIANTS:
            crate = f"wl_{shape}_{variant}"
            members.append(crate)
            deps = {
                "derive": f'stepforge = {{ path = "{REPO}" }}\n',
                "pasted": f'stepforge = {{ path = "{REPO}" }}\n',
                "derive_builder": 'derive_builder = "0.9"\n',
                "plain": "",
                "floor": 'stepforge = { package = "wl_floor_derive", path = "../wl_floor_derive" }\n',
            }[variant]
            write(os.path.join(out, crate, "Cargo.toml"),
                  f'[package]\nname = "{crate}"\nversion = "0.0.0"\nedition = "2021"\npublish = false\n\n'
                  f"[dependencies]\n{deps}")
            write(os.path.join(out, crate, "src/lib.rs"), crate_source(shape, variant, expansions))
    write(os.path.join(out, "Cargo.toml"),
          '[workspace]\nresolver = "2"\nmembers = [\n' + "".join(f'    "{m}",\n' for m in members) + "]\n")
    write(os.path.join(out, ".cargo/config.toml"),
          '[source.crates-io]\nreplace-with = "debian"\n\n'
          '[source.debian]\ndirectory = "/usr/share/cargo/registry"\n')
    print(out)


if __name__ == "__main__":
    main()

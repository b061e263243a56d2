//! The compile units core/units.txt declares (see its header), each
//! written as a unity file of `#include`s.

use std::fs;
use std::path::{Path, PathBuf};

pub struct Unit {
    pub name: String,
    pub exceptions: bool,
    /// The optimisation flags, `gcc:` ones as written.
    pub level: Vec<String>,
    /// Paths relative to the package root, where the compiler looks for
    /// quoted includes: a unity file holds no path of this machine.
    pub sources: Vec<String>,
}

impl Unit {
    /// The unit's own flags, for GCC (`gnu`) or another compiler.
    pub fn flags(&self, gnu: bool) -> Vec<String> {
        let mut flags = Vec::new();
        for flag in &self.level {
            match flag.strip_prefix("gcc:") {
                Some(gcc_only) if gnu => flags.push(gcc_only.to_string()),
                Some(_) => {}
                None => flags.push(flag.clone()),
            }
        }
        if !self.exceptions {
            flags.push("-fno-exceptions".to_string());
        }
        flags
    }

    /// Writes the unity file into `dir` unless it holds this text already
    /// (so that a fresh object stays fresh).
    pub fn write_unity_file(&self, dir: &Path) -> Result<PathBuf, String> {
        let path = dir.join(format!("{}.cpp", self.name));
        let mut text = String::new();
        for source in &self.sources {
            text += &format!("#include \"{source}\"\n");
        }
        if fs::read_to_string(&path).ok().as_ref() != Some(&text) {
            fs::write(&path, text).map_err(|e| format!("cannot write {}: {e}", path.display()))?;
        }
        Ok(path)
    }
}

/// The units of `root/core/units.txt`, which must hold every source under
/// core/.
pub fn declared(root: &Path) -> Result<Vec<Unit>, String> {
    let text = fs::read_to_string(root.join("core/units.txt"));
    let text = text.map_err(|e| format!("cannot read core/units.txt: {e}"))?;
    let mut units: Vec<Unit> = Vec::new();
    for (line, number) in text.lines().zip(1..) {
        if line.trim_start().starts_with('#') {
            continue;
        }
        let words: Vec<&str> = line.split_whitespace().collect();
        match (words.as_slice(), units.last_mut()) {
            ([], _) => {}
            (["unit", name, exceptions @ ("exceptions" | "no-exceptions"), level @ ..], _) => {
                let level = level.iter().map(|flag| flag.to_string()).collect();
                let exceptions = *exceptions == "exceptions";
                let (name, sources) = (name.to_string(), Vec::new());
                units.push(Unit {
                    name,
                    exceptions,
                    level,
                    sources,
                })
            }
            ([source], Some(unit)) if *source != "unit" => {
                unit.sources.push(format!("core/{source}"))
            }
            _ => return Err(format!("core/units.txt:{number}: not a unit or a source")),
        }
    }
    // A source left out would fail the link, far from the cause.
    let mut found = Vec::new();
    find_sources(&root.join("core"), "core", &mut found);
    let listed = |source: &String| units.iter().any(|unit| unit.sources.contains(source));
    match found.iter().find(|source| !listed(source)) {
        Some(unlisted) => Err(format!("{unlisted} is in no unit of core/units.txt")),
        None => Ok(units),
    }
}

/// Appends every `.cpp` under `dir` (`rel` from the package root).
fn find_sources(dir: &Path, rel: &str, found: &mut Vec<String>) {
    for entry in fs::read_dir(dir).into_iter().flatten().flatten() {
        let path = format!("{rel}/{}", entry.file_name().to_string_lossy());
        if entry.path().is_dir() {
            find_sources(&entry.path(), &path, found)
        } else if path.ends_with(".cpp") {
            found.push(path)
        }
    }
}

/// With fewer than three jobs the units would queue for them: neighbouring
/// units of the same flags then compile as one file, which parses the
/// headers once less.
pub fn joined(units: Vec<Unit>, jobs: usize) -> Vec<Unit> {
    if jobs >= 3 {
        return units;
    }
    let mut joined: Vec<Unit> = Vec::new();
    for unit in units {
        match joined.last_mut() {
            Some(last) if last.exceptions == unit.exceptions && last.level == unit.level => {
                last.sources.extend(unit.sources)
            }
            _ => joined.push(unit),
        }
    }
    joined
}

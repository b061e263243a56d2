//! The compile units core/units.txt declares (see its header), each
//! written as a unity file of `#include`s.

use std::{fs, io, path::Path};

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
    /// (so that a fresh object stays fresh), and returns its path.
    pub fn write_unity_file(&self, dir: &str) -> Result<String, String> {
        let path = format!("{dir}/{}.cpp", self.name);
        let mut text = String::new();
        for source in &self.sources {
            text += &format!("#include \"{source}\"\n");
        }
        if fs::read_to_string(&path).map_or(true, |written| written != text) {
            fs::write(&path, &text).map_err(|e| format!("cannot write {path}: {e}"))?;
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
    for (index, line) in text.lines().enumerate() {
        let number = index + 1;
        let mut words = line.split_whitespace();
        match (words.next(), words.next(), words.next(), units.last_mut()) {
            (None, ..) => {}
            (Some(first), ..) if first.starts_with('#') => {}
            (Some("unit"), Some(name), Some(exceptions @ ("exceptions" | "no-exceptions")), _) => {
                units.push(Unit {
                    name: name.to_string(),
                    exceptions: exceptions == "exceptions",
                    level: words.map(String::from).collect(),
                    sources: Vec::new(),
                })
            }
            (Some(source), None, _, Some(unit)) if source != "unit" => {
                unit.sources.push(format!("core/{source}"))
            }
            _ => return Err(format!("core/units.txt:{number}: not a unit or a source")),
        }
    }
    check_listed(&units, &root.join("core"), "core")?;
    Ok(units)
}

/// Fails on a `.cpp` under `dir` (`rel` from the package root) that no unit
/// lists: left out, it would fail the link, far from the cause.
fn check_listed(units: &[Unit], dir: &Path, rel: &str) -> Result<(), String> {
    let unreadable = |e: io::Error| format!("cannot list {rel}: {e}");
    for entry in fs::read_dir(dir).map_err(unreadable)? {
        let entry = entry.map_err(unreadable)?;
        let name = format!("{rel}/{}", entry.file_name().to_string_lossy());
        if entry.path().is_dir() {
            check_listed(units, &entry.path(), &name)?;
        } else if name.ends_with(".cpp") && !units.iter().any(|unit| unit.sources.contains(&name)) {
            return Err(format!("{name} is in no unit of core/units.txt"));
        }
    }
    Ok(())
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

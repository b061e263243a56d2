//! The environment cargo and the user give the build script.

use std::{env, env::VarError, path::Path};

/// The variable's value, or "" when it is unset or not Unicode.
pub fn var(name: &str) -> String {
    env::var(name).unwrap_or_default()
}

/// A variable cargo always sets.
pub fn required(name: &str) -> String {
    env::var(name).unwrap_or_else(|e| panic!("{name}: {e} (build scripts run under cargo)"))
}

/// A tool setting as C++-building crates look it up: `CXX_<target>` (with
/// dashes, then underscores), `HOST_CXX`, `CXX`. A proc macro's target is
/// the host: a cross build can name the host's compiler with `HOST_CXX`.
pub fn host_var(base: &str) -> Result<Option<String>, String> {
    let target = var("TARGET");
    let mut underscored = String::new();
    for c in target.chars() {
        underscored.push(if c == '-' { '_' } else { c });
    }
    let names = [
        format!("{base}_{target}"),
        format!("{base}_{underscored}"),
        format!("HOST_{base}"),
        base.to_string(),
    ];
    for name in &names {
        println!("cargo:rerun-if-env-changed={name}");
    }
    for name in &names {
        match env::var(name) {
            Ok(value) => return Ok(Some(value)),
            Err(VarError::NotPresent) => {}
            Err(VarError::NotUnicode(_)) => return Err(format!("{name} is not valid UTF-8")),
        }
    }
    Ok(None)
}

/// A program with its leading arguments (`CXX="ccache g++"`), or `default`
/// when the setting is unset or blank. A value that names an existing file
/// as a whole is the program, spaces and all.
pub fn tool(base: &str, default: &str) -> Result<Vec<String>, String> {
    let value = host_var(base)?.unwrap_or_default();
    if Path::new(&value).is_file() {
        return Ok(vec![value]);
    }
    match words(&value) {
        blank if blank.is_empty() => Ok(words(default)),
        program => Ok(program),
    }
}

pub fn words(text: &str) -> Vec<String> {
    text.split_whitespace().map(String::from).collect()
}

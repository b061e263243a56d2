//! The archive of the objects, and cargo's directives to link it.

use super::compile::{command, shell_line, Compiler};
use super::env;
use std::{fs, path::Path};

/// Writes `out/libstepforge_core.a` anew (objects of removed units must not
/// linger), with the symbol index (`s`) that the linkers of macOS and the
/// BSDs require.
pub fn archive(out: &str, objects: &[String]) -> Result<(), String> {
    let library = format!("{out}/libstepforge_core.a");
    let _ = fs::remove_file(&library);
    let ar = env::tool("AR", "ar")?;
    let shown = format!("{} crs {library}", shell_line(&ar));
    let output = command(&ar).arg("crs").arg(&library).args(objects).output();
    match output {
        Ok(output) if output.status.success() => Ok(()),
        Ok(output) => Err(format!(
            "`{shown}` failed:\n{}",
            String::from_utf8_lossy(&output.stderr)
        )),
        Err(e) => Err(format!(
            "could not run the archiver `{shown}`: {e} (set AR to an `ar`)"
        )),
    }
}

pub fn directives(out: &str, compiler: &Compiler, sanitize: bool) -> Result<(), String> {
    println!("cargo:rustc-link-search=native={out}");
    println!("cargo:rustc-link-lib=static=stepforge_core");
    if sanitize {
        // The static UBSan runtime, linked whole into the proc macro.
        let mut query = command(&compiler.program);
        let output = query.arg("-print-file-name=libubsan.a").output();
        let printed = output.map(|o| String::from_utf8_lossy(&o.stdout).into_owned());
        let printed = printed.unwrap_or_default();
        match Path::new(printed.lines().next().unwrap_or_default()).parent() {
            Some(dir) if dir.join("libubsan.a").is_file() => {
                println!("cargo:rustc-link-search=native={}", dir.display());
                println!("cargo:rustc-link-lib=static:+whole-archive=ubsan");
            }
            _ => return Err("STEPFORGE_SANITIZE=1 needs the static UBSan runtime (libubsan.a), which the C++ compiler does not provide".to_string()),
        }
    }
    // The C++ runtime the compiler links by default there, unless a
    // CXXSTDLIB that is not empty names another.
    let target_os = env::var("CARGO_CFG_TARGET_OS");
    let named = env::host_var("CXXSTDLIB")?.unwrap_or_default();
    let stdlib = match (named.as_str(), target_os.as_str()) {
        ("", "macos" | "ios" | "freebsd" | "openbsd") => "c++".to_string(),
        ("", "android") => "c++_shared".to_string(),
        ("", _) => "stdc++".to_string(),
        (named, _) => named.to_string(),
    };
    println!("cargo:rustc-link-lib={stdlib}");
    if target_os == "linux" {
        // A shared object may link with undefined symbols, and rustc then
        // fails to load the macro with only "can't find crate": fail the
        // link instead, naming the symbol.
        println!("cargo:rustc-link-arg=-Wl,-z,defs");
    }
    Ok(())
}

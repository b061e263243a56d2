//! The C++ compiler: which one, its flags, and running it on the units.

use super::{env, env::words, fresh, jobserver, units::Unit};
use std::{fs, io::ErrorKind, path::Path, process::Command, process::Stdio};

// UBSan only: ASan cannot be loaded into an uninstrumented rustc with
// dlopen, while UBSan's runtime links statically into the proc macro.
// Every finding aborts, so a test run cannot miss one.
const SANITIZE: &str = "-fsanitize=undefined -fno-sanitize-recover=all -fno-omit-frame-pointer";

pub struct Compiler {
    /// The program and its own leading arguments (`ccache g++`).
    pub program: Vec<String>,
    /// Whether it is GCC, which takes the units' `gcc:` flags.
    gnu: bool,
    /// Before each unit's flags, and after them the user's.
    flags: Vec<String>,
    user_flags: Vec<String>,
}

impl Compiler {
    pub fn from_env(root: &Path, sanitize: bool) -> Result<Compiler, String> {
        let program = env::tool("CXX", "c++")?;
        let gnu = is_gcc(&program)?;
        // -pipe: the assembler reads the compiler's output as it comes.
        let mut flags = words("-std=c++17 -DNDEBUG -pipe");
        flags.push(format!("-iquote{}", root.display()));
        flags.push(format!("-iquote{}", root.join("core").display()));
        // Windows code is position-independent unasked (MinGW warns).
        if env::var("CARGO_CFG_TARGET_OS") != "windows" {
            flags.push("-fPIC".to_string());
        }
        if sanitize {
            flags.append(&mut words(SANITIZE));
        }
        // After the user's flags, so that these win: rustc's linker reads no
        // -flto objects (distributions set it) and links no sanitizer runtime
        // unless asked; under -flto clang would also drop the C ABI entry's
        // catch. Unwind tables let a failed allocation pass through the units
        // compiled without exceptions.
        let mut user_flags = words(&env::host_var("CXXFLAGS")?.unwrap_or_default());
        user_flags.append(&mut words("-fno-lto -funwind-tables"));
        if !sanitize {
            user_flags.push("-fno-sanitize=all".to_string());
        }
        Ok(Compiler {
            program,
            gnu,
            flags,
            user_flags,
        })
    }

    /// Compiles the units that are not fresh into `dir`, `jobs` at a time,
    /// and returns every unit's object, in the units' order.
    pub fn compile(&self, units: &[Unit], dir: &str, jobs: usize) -> Result<Vec<String>, String> {
        let mut objects = Vec::new();
        // The largest units first, so that the small ones fill in beside them.
        let (mut pending, mut sizes) = (Vec::new(), Vec::new());
        for unit in units {
            let source = unit.write_unity_file(dir)?;
            let stem = format!("{dir}/{}", unit.name);
            let object = format!("{stem}.o");
            let mut args = self.program.clone();
            args.extend_from_slice(&self.flags);
            args.extend(unit.flags(self.gnu));
            args.extend_from_slice(&self.user_flags);
            let line = shell_line(&args);
            if !fresh::is_fresh(&stem, &line) {
                // A compiler killed midway leaves an object that must not
                // pass for fresh: the stamp goes until it is written again.
                let _ = fs::remove_file(format!("{stem}.flags"));
                let mut command = command(&args);
                command.arg("-MMD").arg("-MF").arg(&format!("{stem}.d"));
                command.arg("-c").arg(&source).arg("-o").arg(&object);
                let job = jobserver::Job {
                    stem,
                    line,
                    command,
                };
                let at = sizes.partition_point(|&size| size >= unit.sources.len());
                sizes.insert(at, unit.sources.len());
                pending.insert(at, job);
            }
            objects.push(object);
        }
        jobserver::run(pending, jobs)?;
        Ok(objects)
    }
}

/// Whether the compiler is GCC, by what it says of itself (`--version`).
/// MSVC's `cl` (and `clang-cl`) speak another command line: they are
/// refused before they are asked to compile, with what to use instead.
fn is_gcc(program: &[String]) -> Result<bool, String> {
    let refusal = format!(
        "`{}` is MSVC's compiler (or speaks its command line), which this build cannot drive. \
         Install a GNU-style C++ compiler, MinGW-w64's g++ or LLVM's clang++, and set CXX to it \
         (for example CXX=clang++), building for Rust's *-pc-windows-gnu target.",
        shell_line(program)
    );
    for word in program {
        let stem = Path::new(word)
            .file_stem()
            .unwrap_or_default()
            .to_ascii_lowercase();
        if stem == "cl" || stem == "clang-cl" {
            return Err(refusal);
        }
    }
    let mut version = command(program);
    let output = version.arg("--version").stdin(Stdio::null()).output();
    let output = output.map_err(|e| match e.kind() {
        ErrorKind::NotFound => format!(
            "no C++ compiler: `{}` was not found. Stepforge's core is C++17: install g++ (12 or \
             newer) or clang (14 or newer), or set CXX to such a compiler (HOST_CXX and \
             CXX_<target>, when set, come first).",
            program[0]
        ),
        _ => format!("`{}` could not run: {e}", shell_line(program)),
    })?;
    let mut text = output.stdout;
    text.extend_from_slice(&output.stderr);
    let mentions = |phrase: &str| text.windows(phrase.len()).any(|w| w == phrase.as_bytes());
    if mentions("Microsoft (R) C/C++") {
        return Err(refusal);
    }
    Ok(mentions("Free Software Foundation"))
}

pub fn command(words: &[String]) -> Command {
    let mut command = Command::new(&words[0]);
    command.args(&words[1..]);
    command
}

/// A command line as shown in messages and kept in stamps.
pub fn shell_line(words: &[String]) -> String {
    words.join(" ")
}

//! Runs the compilers, at most NUM_JOBS at a time, and on Linux each past
//! the first on a token of cargo's jobserver. A token is only tried, never
//! waited for (the script's own compilers may hold the others), through a
//! non-blocking description of its own that Linux opens through /proc (the
//! shared one's flags belong to every process using it).

use std::fs::{self, File};
use std::io::{Read, Write};
use std::process::{Child, Command, Stdio};

pub struct Job {
    /// The object's path without `.o`, as fresh.rs takes it.
    pub stem: String,
    /// The command line, as shown in messages and kept in `stem.flags`.
    pub line: String,
    pub command: Command,
}

/// Runs the jobs in order, `max` at a time: the first on the build script's
/// own job, each other one on a token when there is a jobserver.
pub fn run(mut jobs: Vec<Job>, max: usize) -> Result<(), String> {
    let mut tokens = jobserver();
    // The compilers of jobs[done..], oldest first, and the tokens taken for
    // all of them but one.
    let mut children: Vec<Child> = Vec::new();
    let mut held = Vec::new();
    let mut failures = String::new();
    for done in 0..jobs.len() {
        while children.len() < max && done + children.len() < jobs.len() {
            if let (Some((read, _)), false) = (tokens.as_mut(), children.is_empty()) {
                let mut byte = [0u8];
                match read.read(&mut byte) {
                    Ok(1) => held.push(byte[0]),
                    _ => break,
                }
            }
            let job = &mut jobs[done + children.len()];
            let command = job.command.stdout(Stdio::null()).stderr(Stdio::piped());
            let child = command.spawn();
            children.push(child.map_err(|e| format!("`{}` could not run: {e}", job.line))?);
        }
        // Waiting for the oldest cannot deadlock: a child whose error pipe
        // is full waits for its turn, the others run on.
        let output = children.remove(0).wait_with_output();
        if let (Some((_, write)), Some(token)) = (tokens.as_mut(), held.pop()) {
            // One byte into a pipe is written whole or not at all.
            let _ = write.write(&[token]);
        }
        let job = &jobs[done];
        match output {
            // Unwritten, the stamp only costs a rebuild.
            Ok(output) if output.status.success() => {
                let _ = fs::write(format!("{}.flags", job.stem), &job.line);
            }
            Ok(output) => {
                let errors = String::from_utf8_lossy(&output.stderr);
                failures += &format!("`{}` failed ({}):\n{errors}\n", job.line, output.status);
            }
            Err(e) => failures += &format!("`{}` could not run: {e}\n", job.line),
        }
    }
    if !failures.is_empty() {
        return Err(failures);
    }
    Ok(())
}

/// The jobserver's read and write ends, from `CARGO_MAKEFLAGS`.
fn jobserver() -> Option<(File, File)> {
    let flags = std::env::var("CARGO_MAKEFLAGS").ok()?;
    let mut auth = None;
    for word in flags.split_whitespace() {
        let fds = word.strip_prefix("--jobserver-fds=");
        if let Some(value) = word.strip_prefix("--jobserver-auth=").or(fds) {
            auth = Some(value);
        }
    }
    open(auth?)
}

#[cfg(target_os = "linux")]
fn open(auth: &str) -> Option<(File, File)> {
    use std::os::unix::fs::{FileTypeExt, OpenOptionsExt};
    // O_NONBLOCK is 0o4000 on these architectures; mips, sparc and a few
    // others go without the jobserver.
    let arches = "x86 x86_64 arm aarch64 riscv64 powerpc64 s390x loongarch64";
    let arch = std::env::consts::ARCH;
    if !arches.split_whitespace().any(|known| known == arch) {
        return None;
    }
    let fd = |n: &str| Some(format!("/proc/self/fd/{}", n.parse::<usize>().ok()?));
    let (read, write) = match auth.strip_prefix("fifo:") {
        Some(path) => (path.to_string(), path.to_string()),
        None => {
            let (read, write) = auth.split_once(',')?;
            (fd(read)?, fd(write)?)
        }
    };
    let open = |path: &str, write: bool| {
        let mut options = File::options();
        let file = options.read(!write).write(write).custom_flags(0o4000);
        let file = file.open(path).ok()?;
        let fifo = file.metadata().ok()?.file_type().is_fifo();
        fifo.then_some(file)
    };
    Some((open(&read, false)?, open(&write, true)?))
}

#[cfg(not(target_os = "linux"))]
fn open(_: &str) -> Option<(File, File)> {
    None
}

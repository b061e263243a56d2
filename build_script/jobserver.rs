//! Runs the compilers, at most NUM_JOBS at a time, and on Linux each past
//! the first on a token of cargo's jobserver. A token is only tried, never
//! waited for (the script's own compilers may hold the others), through a
//! non-blocking description of its own that Linux opens through /proc (the
//! shared one's flags belong to every process using it).

use std::fs::{self, File};
use std::io::{Read, Write};
use std::process::{Child, Command, Stdio};
use std::{thread, time::Duration};

pub struct Job {
    /// The object's path without `.o`, as fresh.rs takes it.
    pub stem: String,
    /// The command line, as shown in messages and kept in `stem.flags`.
    pub line: String,
    pub command: Command,
}

/// Runs the jobs in order, `max` at a time, the next as soon as one ends.
pub fn run(jobs: Vec<Job>, max: usize) -> Result<(), String> {
    let mut tokens = jobserver();
    let mut pending = jobs.into_iter();
    // The compilers running, and the tokens taken for all of them but one.
    let (mut running, mut held) = (Vec::new(), Vec::new());
    let mut failures = String::new();
    while pending.len() > 0 || !running.is_empty() {
        while running.len() < max && pending.len() > 0 {
            if let (Some((read, _)), false) = (tokens.as_mut(), running.is_empty()) {
                let mut byte = [0u8];
                match read.read(&mut byte) {
                    Ok(1) => held.push(byte[0]),
                    _ => break,
                }
            }
            let mut job = pending.next().expect("a pending job");
            // A file, not a pipe, which a talkative compiler could fill.
            let errors = format!("{}.stderr", job.stem);
            let errors = File::create(&errors).map_err(|e| format!("{errors}: {e}"))?;
            let child = job.command.stdout(Stdio::null()).stderr(errors).spawn();
            let child = child.map_err(|e| format!("`{}` could not run: {e}", job.line))?;
            running.push((child, job));
        }
        let (mut child, job) = loop {
            let done = |(child, _): &mut (Child, Job)| !matches!(child.try_wait(), Ok(None));
            match running.iter_mut().position(done) {
                Some(i) => break running.remove(i),
                None => thread::sleep(Duration::from_millis(2)),
            }
        };
        let status = child.wait();
        if let (Some((_, write)), Some(token)) = (tokens.as_mut(), held.pop()) {
            // One byte into a pipe is written whole or not at all.
            let _ = write.write(&[token]);
        }
        match status {
            // Unwritten, the stamp only costs a rebuild.
            Ok(status) if status.success() => {
                let _ = fs::write(format!("{}.flags", job.stem), &job.line);
            }
            Ok(status) => {
                let errors = fs::read(format!("{}.stderr", job.stem)).unwrap_or_default();
                let errors = String::from_utf8_lossy(&errors);
                failures += &format!("`{}` failed ({status}):\n{errors}\n", job.line);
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
    let (read, write) = match (auth.strip_prefix("fifo:"), auth.split_once(',')) {
        (Some(path), _) => (path.to_string(), path.to_string()),
        (None, Some((read, write))) => (fd(read)?, fd(write)?),
        (None, None) => return None,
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

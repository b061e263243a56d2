//! Runs the compilers, at most NUM_JOBS at a time, and on Linux each past
//! the first on a token of cargo's jobserver. A token is only tried, never
//! waited for (the script's own compilers may hold the others), through a
//! non-blocking description of its own that Linux opens through /proc (the
//! shared one's flags belong to every process using it).

use std::fs::{self, File};
use std::io::{Read, Write};
use std::path::PathBuf;
use std::process::{Child, Command, Stdio};
use std::{thread, time::Duration};

pub struct Job {
    /// The object's path without `.o`, as fresh.rs takes it.
    pub stem: PathBuf,
    /// The command line, as shown in messages and kept in `stem.flags`.
    pub line: String,
    pub command: Command,
}

/// Runs the jobs in order, `max` at a time, the next as soon as one ends:
/// the first on the script's own job, the others on jobserver tokens.
pub fn run(jobs: Vec<Job>, max: usize) -> Result<(), String> {
    let mut tokens = jobserver();
    let mut pending = jobs.into_iter().peekable();
    // With the token each holds (`None`: the script's own job, or none).
    let mut running: Vec<(Job, Child, Option<u8>)> = Vec::new();
    let mut failures = String::new();
    while pending.peek().is_some() || !running.is_empty() {
        while running.len() < max && pending.peek().is_some() {
            let own_job_free = running.iter().all(|(_, _, token)| token.is_some());
            let mut byte = [0u8];
            let token = match tokens.as_mut() {
                Some((read, _)) if !own_job_free => match read.read(&mut byte) {
                    Ok(1) => Some(byte[0]),
                    _ => break,
                },
                _ => None,
            };
            let mut job = pending.next().unwrap_or_else(|| unreachable!());
            // A file, not a pipe, which a talkative compiler could fill.
            let errors = job.stem.with_extension("stderr");
            let errors = File::create(&errors).map_err(|e| format!("{}: {e}", errors.display()))?;
            let child = job.command.stdout(Stdio::null()).stderr(errors).spawn();
            let child = child.map_err(|e| format!("`{}` could not run: {e}", job.line))?;
            running.push((job, child, token));
        }
        let (job, mut child, token) = loop {
            let done = |(_, child, _): &mut (Job, Child, _)| !matches!(child.try_wait(), Ok(None));
            match running.iter_mut().position(done) {
                Some(i) => break running.remove(i),
                None => thread::sleep(Duration::from_millis(2)),
            }
        };
        let status = child.wait();
        if let (Some((_, write)), Some(token)) = (tokens.as_mut(), token) {
            // One byte into a pipe is written whole or not at all.
            let _ = write.write(&[token]);
        }
        match status {
            // Unwritten, the stamp only costs a rebuild.
            Ok(status) if status.success() => {
                let _ = fs::write(job.stem.with_extension("flags"), &job.line);
            }
            Ok(status) => {
                let errors = fs::read(job.stem.with_extension("stderr")).unwrap_or_default();
                let errors = String::from_utf8_lossy(&errors);
                failures += &format!("`{}` failed ({status}):\n{errors}\n", job.line);
            }
            Err(e) => failures += &format!("`{}` could not run: {e}\n", job.line),
        }
    }
    if failures.is_empty() {
        Ok(())
    } else {
        Err(failures)
    }
}

/// The jobserver's read and write ends, from `CARGO_MAKEFLAGS`.
fn jobserver() -> Option<(File, File)> {
    let flags = std::env::var("CARGO_MAKEFLAGS").ok()?;
    let mut auth = flags.split_whitespace().filter_map(|word| {
        (word.strip_prefix("--jobserver-auth=")).or_else(|| word.strip_prefix("--jobserver-fds="))
    });
    open(auth.next_back()?)
}

#[cfg(target_os = "linux")]
fn open(auth: &str) -> Option<(File, File)> {
    use std::os::unix::fs::{FileTypeExt, OpenOptionsExt};
    // O_NONBLOCK is 0o4000 on these architectures; mips, sparc and a few
    // others go without the jobserver.
    let arches = "x86 x86_64 arm aarch64 riscv64 powerpc64 s390x loongarch64";
    if !arches.split(' ').any(|arch| arch == std::env::consts::ARCH) {
        return None;
    }
    let fd = |n: &str| Some(format!("/proc/self/fd/{}", n.parse::<usize>().ok()?));
    let (read, write) = match auth.strip_prefix("fifo:") {
        Some(path) => (path.to_string(), path.to_string()),
        None => auth
            .split_once(',')
            .and_then(|(read, write)| Some((fd(read)?, fd(write)?)))?,
    };
    let open = |path: &str, write: bool| {
        let file = File::options()
            .read(!write)
            .write(write)
            .custom_flags(0o4000)
            .open(path);
        file.ok()
            .filter(|f| f.metadata().map_or(false, |m| m.file_type().is_fifo()))
    };
    Some((open(&read, false)?, open(&write, true)?))
}

#[cfg(not(target_os = "linux"))]
fn open(_: &str) -> Option<(File, File)> {
    None
}

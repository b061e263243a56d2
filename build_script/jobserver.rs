//! Runs the compilers, at most NUM_JOBS at a time, and on Linux each past
//! the first on a token of cargo's jobserver. A token is only tried, never
//! waited for (the script's own compilers may hold the others), through a
//! non-blocking description of its own that Linux opens through /proc (the
//! shared one's flags belong to every process using it).

use super::fresh::Stamp;
use std::fs::File;
use std::io::{Read, Write};
use std::process::{Child, Command, Stdio};

pub struct Job {
    pub stamp: Stamp,
    /// The command line as shown in messages and kept in the stamp.
    pub line: String,
    pub command: Command,
}

/// Runs the jobs in order, `jobs` at a time: the first on the build
/// script's own job, each other one on a token when there is a jobserver.
pub fn run(jobs: Vec<Job>, max: usize) -> Result<(), String> {
    let mut tokens = Jobserver::from_env();
    let mut pending = jobs.into_iter().peekable();
    // Oldest first, each with the token it holds (`None`: the script's own
    // job, or no jobserver).
    let mut running: Vec<(Job, Child, Option<u8>)> = Vec::new();
    let mut failures = String::new();
    while pending.peek().is_some() || !running.is_empty() {
        while running.len() < max && pending.peek().is_some() {
            let own_job_free = running.iter().all(|(_, _, token)| token.is_some());
            let token = match tokens.as_mut() {
                Some(server) if !own_job_free => match server.try_acquire() {
                    Some(token) => Some(token),
                    None => break,
                },
                _ => None,
            };
            let mut job = pending.next().unwrap_or_else(|| unreachable!());
            let child = job.command.stdout(Stdio::null()).stderr(Stdio::piped()).spawn();
            let child = child.map_err(|e| format!("`{}` could not run: {e}", job.line))?;
            running.push((job, child, token));
        }
        // Waiting for the oldest cannot deadlock: a child whose error pipe
        // is full waits for its turn, the others run on.
        let (job, child, token) = running.remove(0);
        let output = child.wait_with_output();
        if let (Some(server), Some(token)) = (tokens.as_mut(), token) {
            server.release(token);
        }
        match output {
            Ok(output) if output.status.success() => job.stamp.record(&job.line),
            Ok(output) => {
                let errors = String::from_utf8_lossy(&output.stderr);
                failures += &format!("`{}` failed ({}):\n{errors}\n", job.line, output.status);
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

struct Jobserver {
    read: File,
    write: File,
}

impl Jobserver {
    fn from_env() -> Option<Jobserver> {
        let flags = std::env::var("CARGO_MAKEFLAGS").ok()?;
        let mut auth = flags.split_whitespace().filter_map(|word| {
            (word.strip_prefix("--jobserver-auth="))
                .or_else(|| word.strip_prefix("--jobserver-fds="))
        });
        open(auth.next_back()?)
    }

    fn try_acquire(&mut self) -> Option<u8> {
        let mut byte = [0u8];
        match self.read.read(&mut byte) {
            Ok(1) => Some(byte[0]),
            _ => None,
        }
    }

    fn release(&mut self, token: u8) {
        // One byte into a pipe is written whole or not at all.
        let _ = self.write.write(&[token]);
    }
}

#[cfg(target_os = "linux")]
fn open(auth: &str) -> Option<Jobserver> {
    use std::os::unix::fs::{FileTypeExt, OpenOptionsExt};
    // O_NONBLOCK is 0o4000 on these architectures; mips, sparc and a few
    // others go without the jobserver.
    let arches =
        ["x86", "x86_64", "arm", "aarch64", "riscv64", "powerpc64", "s390x", "loongarch64"];
    if !arches.contains(&std::env::consts::ARCH) {
        return None;
    }
    let fd = |n: &str| n.parse::<usize>().ok().map(|n| format!("/proc/self/fd/{n}"));
    let (read, write) = match auth.strip_prefix("fifo:") {
        Some(path) => (path.to_string(), path.to_string()),
        None => auth.split_once(',').and_then(|(read, write)| Some((fd(read)?, fd(write)?)))?,
    };
    let open = |path: &str, write: bool| {
        let file = File::options().read(!write).write(write).custom_flags(0o4000).open(path);
        file.ok().filter(|f| f.metadata().map_or(false, |m| m.file_type().is_fifo()))
    };
    Some(Jobserver { read: open(&read, false)?, write: open(&write, true)? })
}

#[cfg(not(target_os = "linux"))]
fn open(_: &str) -> Option<Jobserver> {
    None
}

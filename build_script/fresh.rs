//! Whether an object is up to date: built by the same command line, and
//! newer than every file the compiler read for it. A rebuild with nothing
//! changed compiles nothing.

use std::fs;
use std::path::{Path, PathBuf};
use std::time::SystemTime;

/// The object `stem.o`, the compiler's list of what it read (`stem.d`),
/// and the command line that built it (`stem.flags`).
pub struct Stamp {
    pub object: PathBuf,
    pub depfile: PathBuf,
    command_file: PathBuf,
}

impl Stamp {
    pub fn new(stem: &Path) -> Stamp {
        let with = |extension| stem.with_extension(extension);
        Stamp { object: with("o"), depfile: with("d"), command_file: with("flags") }
    }

    pub fn is_fresh(&self, command_line: &str) -> bool {
        let check = || -> Option<bool> {
            let built = modified(&self.object)?;
            let depfile = fs::read_to_string(&self.depfile).ok()?;
            // "object: inputs...": the target is the first word to end in
            // a colon (a drive letter's colon ends none).
            let words = make_words(&depfile);
            let colon = words.iter().position(|word| word.ends_with(':'))?;
            let newer = |input: &String| modified(Path::new(input)).map_or(false, |t| t <= built);
            Some(
                fs::read_to_string(&self.command_file).ok()? == command_line
                    && words[colon + 1..].iter().all(newer),
            )
        };
        check().unwrap_or(false)
    }

    /// Before compiling: a compiler killed midway leaves an object that
    /// must not pass for fresh.
    pub fn clear(&self) {
        let _ = fs::remove_file(&self.command_file);
    }

    /// After compiling. Unwritten, the stamp only costs a rebuild.
    pub fn record(&self, command_line: &str) {
        let _ = fs::write(&self.command_file, command_line);
    }
}

fn modified(path: &Path) -> Option<SystemTime> {
    fs::metadata(path).ok()?.modified().ok()
}

/// The file names of a make rule: `\ `, `\#` and `$$` are a space, `#` and
/// `$` in a name; a backslash before a newline continues the line.
fn make_words(text: &str) -> Vec<String> {
    let mut words = vec![String::new()];
    let mut chars = text.chars().peekable();
    while let Some(c) = chars.next() {
        match (c, chars.peek()) {
            ('\\', Some(' ' | '#')) | ('$', Some('$')) => {
                words.last_mut().unwrap().extend(chars.next())
            }
            ('\\', Some('\n')) | (' ' | '\t' | '\r' | '\n', _) => words.push(String::new()),
            _ => words.last_mut().unwrap().push(c),
        }
    }
    words.retain(|word| !word.is_empty());
    words
}

//! Whether an object is up to date: built by the same command line, and
//! newer than every file the compiler read for it. A rebuild with nothing
//! changed compiles nothing.

use std::fs;
use std::path::Path;
use std::time::SystemTime;

/// Whether `stem.o` is fresh: `stem.flags` holds `command_line` (written
/// once the object is), and the object is newer than every input that the
/// compiler's dependency list `stem.d` names.
pub fn is_fresh(stem: &Path, command_line: &str) -> bool {
    let check = || -> Option<bool> {
        let built = modified(&stem.with_extension("o"))?;
        let depfile = fs::read_to_string(stem.with_extension("d")).ok()?;
        // "object: inputs...": the target is the first word to end in a
        // colon (a drive letter's colon ends none).
        let words = make_words(&depfile);
        let colon = words.iter().position(|word| word.ends_with(':'))?;
        let newer = |input: &String| modified(Path::new(input)).map_or(false, |t| t <= built);
        let used = fs::read_to_string(stem.with_extension("flags")).ok()?;
        Some(used == command_line && words[colon + 1..].iter().all(newer))
    };
    check().unwrap_or(false)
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
        let word = words.last_mut().unwrap();
        match (c, chars.peek()) {
            ('\\', Some(' ' | '#')) | ('$', Some('$')) => word.extend(chars.next()),
            ('\\', Some('\n')) | (' ' | '\t' | '\r' | '\n', _) => words.push(String::new()),
            _ => word.push(c),
        }
    }
    words.retain(|word| !word.is_empty());
    words
}

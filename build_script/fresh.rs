//! Whether an object is up to date: built by the same command line, and
//! newer than every file the compiler read for it. A rebuild with nothing
//! changed compiles nothing.

use std::fs;

/// Whether `stem.o` is fresh: `stem.flags` holds `command_line` (written
/// once the object is), and the object is newer than every input that the
/// compiler's dependency list `stem.d` names.
pub fn is_fresh(stem: &str, command_line: &str) -> bool {
    let modified = |path: &str| fs::metadata(path).ok()?.modified().ok();
    let check = || -> Option<bool> {
        let built = modified(&format!("{stem}.o"))?;
        if fs::read_to_string(format!("{stem}.flags")).ok()? != command_line {
            return Some(false);
        }
        // "object: inputs...": the target is the first word to end in a
        // colon (a drive letter's colon ends none), the inputs follow it.
        let mut past_target = false;
        for word in make_words(&fs::read_to_string(format!("{stem}.d")).ok()?) {
            if !past_target {
                past_target = word.ends_with(':');
            } else if modified(&word)? > built {
                return Some(false);
            }
        }
        Some(past_target)
    };
    check().unwrap_or(false)
}

/// The file names of a make rule: `\ `, `\#` and `$$` are a space, `#` and
/// `$` in a name; a backslash before a newline continues the line.
fn make_words(text: &str) -> Vec<String> {
    let mut words = vec![String::new()];
    let mut chars = text.chars();
    while let Some(c) = chars.next() {
        let word = words.last_mut().unwrap();
        match (c, chars.clone().next()) {
            ('\\', Some(escaped @ (' ' | '#'))) | ('$', Some(escaped @ '$')) => {
                word.push(escaped);
                chars.next();
            }
            ('\\', Some('\n')) | (' ' | '\t' | '\r' | '\n', _) => words.push(String::new()),
            _ => word.push(c),
        }
    }
    words.retain(|word| !word.is_empty());
    words
}

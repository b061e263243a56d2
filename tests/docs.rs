//! The crate documentation quotes the derive's error messages: each one
//! quoted in the table of host/errors.md must be a message that a UI case
//! expects from rustc, so that the reference cannot drift from what users
//! see.

use std::collections::BTreeSet;
use std::fs;
use std::path::Path;

/// The messages of every `//~` expectation under tests/ui/fail.
fn expected_messages(root: &Path) -> BTreeSet<String> {
    let mut messages = BTreeSet::new();
    for entry in fs::read_dir(root.join("tests/ui/fail")).unwrap() {
        let text = fs::read_to_string(entry.unwrap().path()).unwrap();
        for line in text.lines() {
            let after = match line.find("//~") {
                Some(at) => &line[at + 3..],
                None => continue,
            };
            let after = after.trim_start_matches(|c| c == '^' || c == '|').trim_start();
            let after = after.split_once(' ').map_or("", |(_kind, rest)| rest);
            let message = match after.strip_prefix('@') {
                Some(column) => column.split_once(' ').map_or("", |(_, rest)| rest),
                None => after,
            };
            messages.insert(message.trim().to_string());
        }
    }
    messages
}

/// The first cell of each table row that starts with a code span.
fn quoted_messages(doc: &str) -> Vec<String> {
    doc.lines()
        .filter_map(|line| line.strip_prefix("| `"))
        .filter_map(|row| row.split(" | ").next())
        .map(|cell| cell.trim_start_matches('`').trim_end_matches('`').trim().to_string())
        .collect()
}

#[test]
fn quoted_errors_are_those_rustc_shows() {
    let root = Path::new(env!("CARGO_MANIFEST_DIR"));
    let expected = expected_messages(root);
    let quoted = quoted_messages(&fs::read_to_string(root.join("host/errors.md")).unwrap());
    assert!(!quoted.is_empty(), "the error table of host/errors.md was not found");
    let unknown: Vec<&String> = quoted.iter().filter(|m| !expected.contains(*m)).collect();
    assert!(unknown.is_empty(), "quoted in host/errors.md but expected by no UI case: {:#?}", unknown);
}

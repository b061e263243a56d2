//! The C ABI under malformed records, and the identifier checks that keep
//! `Ident::new` from panicking. (The proc_macro API only works inside rustc;
//! the conversions themselves are covered by the UI tests.)

use super::*;

fn record(kind: u8, flag: u8, span: u32, len: u32, text: &'static [u8]) -> SfToken {
    SfToken {
        kind,
        flag,
        span,
        len,
        kept: 0,
        text: text.as_ptr(),
        text_len: text.len(),
    }
}

/// What `rebuild` makes of a punctuation record of these bytes.
fn punct_of(bytes: &[u8]) -> Option<char> {
    let mut r = record(PUNCT, 0, 0, 0, b"");
    r.text = bytes.as_ptr();
    r.text_len = bytes.len();
    punct_char(&r)
}

/// The output of the core as (kind, flag, span, len or kept, text) tuples.
fn derive(records: &[SfToken]) -> Vec<(u8, u8, u32, u32, String)> {
    let output = Output(unsafe { stepforge_derive(records.as_ptr(), records.len()) });
    output
        .records()
        .iter()
        .map(|r| {
            (
                r.kind,
                r.flag,
                r.span,
                if r.kind == REPEAT { r.kept } else { r.len },
                output_text(r).expect("UTF-8 output").to_string(),
            )
        })
        .collect()
}

#[test]
fn malformed_records_become_one_internal_error_at_the_call_site() {
    let ident = |span| record(IDENT, 0, span, 0, b"x");
    let group = |len| record(GROUP, 0, 1, len, b"");
    #[rustfmt::skip]
    let cases: Vec<(&str, Vec<SfToken>, &str)> = vec![
        ("kind", vec![record(7, 0, 1, 0, b"x")], "token record 0: unknown kind"),
        ("span", vec![ident(1), ident(3)], "token record 1: span id out of range"),
        ("group past end", vec![group(2), ident(2)], "token record 0: group length past its enclosing group"),
        ("nested group past parent", vec![group(1), group(1), ident(3)], "token record 1: group length past its enclosing group"),
        ("len on leaf", vec![record(IDENT, 0, 1, 1, b"x"), ident(2)], "token record 0: length on a token that is not a group"),
        ("delimiter", vec![record(GROUP, 4, 1, 0, b"")], "token record 0: delimiter out of range"),
        ("spacing", vec![record(PUNCT, 2, 1, 0, b"+")], "token record 0: spacing out of range"),
        ("two-char punct", vec![record(PUNCT, 0, 1, 0, b"::")], "token record 0: not a punctuation character"),
        ("letter as punct", vec![record(PUNCT, 0, 1, 0, b"a")], "token record 0: not a punctuation character"),
        ("empty ident", vec![record(IDENT, 0, 1, 0, b"")], "token record 0: empty text"),
        ("flag on literal", vec![record(LITERAL, 1, 1, 0, b"1")], "token record 0: flag on an identifier or literal"),
        ("bad UTF-8", vec![record(LITERAL, 0, 1, 0, b"\"\xff\"")], "token record 0: text is not UTF-8"),
        ("surrogate", vec![record(IDENT, 0, 1, 0, b"\xed\xa0\x80")], "token record 0: text is not UTF-8"),
        ("overlong", vec![record(IDENT, 0, 1, 0, b"\xc0\xaf")], "token record 0: text is not UTF-8"),
        ("null text", vec![SfToken { text: std::ptr::null(), ..ident(1) }], "token record 0: null text"),
    ];
    for (name, records, what) in cases {
        let expected = vec![
            (IDENT, 0, 0, 0, "compile_error".to_string()),
            (PUNCT, 0, 0, 0, "!".to_string()),
            (GROUP, 1, 0, 1, String::new()),
            (
                LITERAL,
                0,
                0,
                0,
                format!("\"internal error in Stepforge: {what}\""),
            ),
        ];
        assert_eq!(derive(&records), expected, "case `{name}`");
    }
}

#[test]
fn a_null_array_is_only_valid_when_empty() {
    let out = unsafe { Output(stepforge_derive(std::ptr::null(), 3)) };
    let texts: Vec<_> = out
        .records()
        .iter()
        .map(|r| output_text(r).unwrap().to_string())
        .collect();
    assert_eq!(
        texts.last().map(String::as_str),
        Some("\"internal error in Stepforge: token record 0: null token array\"")
    );
    // Empty input reaches the parser, whatever it answers.
    let out = unsafe { Output(stepforge_derive(std::ptr::null(), 0)) };
    assert!(out
        .records()
        .iter()
        .all(|r| !output_text(r).unwrap().contains("internal error")));
}

#[test]
fn well_formed_nesting_reaches_the_derive() {
    // `struct S { a: (u8) }` with groups that end together.
    let records = [
        record(IDENT, 0, 1, 0, b"struct"),
        record(IDENT, 0, 2, 0, b"S"),
        record(GROUP, 1, 3, 4, b""),
        record(IDENT, 0, 4, 0, b"a"),
        record(PUNCT, 0, 5, 0, b":"),
        record(GROUP, 0, 6, 1, b""),
        record(IDENT, 0, 7, 0, b"u8"),
    ];
    for (_, _, span, _, text) in derive(&records) {
        assert!(!text.contains("internal error"), "{text}");
        assert!(span as usize <= records.len());
    }
}

#[test]
fn identifier_checks_match_what_proc_macro_accepts() {
    for ok in ["a", "_", "_0", "Self", "fn", "größe", "変数", "a1_b"] {
        assert!(is_ident(ok), "{ok}");
    }
    for bad in ["", "1a", "a-b", "a b", "'a", "$crate", "r#a"] {
        assert!(!is_ident(bad), "{bad}");
    }
    for ok in ["fn", "type", "match", "a"] {
        assert!(can_be_raw(ok), "{ok}");
    }
    for bad in ["_", "crate", "self", "super", "Self", "", "1"] {
        assert!(!can_be_raw(bad), "{bad}");
    }
    assert_eq!(punct_of(b"+"), Some('+'));
    assert_eq!(punct_of(b"'"), Some('\''));
    for bad in [&b""[..], b"++", b"a", b"(", b"\\", "é".as_bytes()] {
        assert_eq!(punct_of(bad), None, "{bad:?}");
    }
}

/// The core's table of punctuation and keywords, and of record kinds,
/// which the host's matches and constants must agree with.
const TOKENS_DEF: &str = include_str!("../../core/syntax/tokens.def");
const RECORD_KINDS_DEF: &str = include_str!("../../core/abi/record_kinds.def");

/// The entries of a table file as (macro, argument) pairs, in order: every
/// line of the form `NAME(ARGUMENT)`.
fn table_entries(table: &str) -> Vec<(&str, &str)> {
    let is_name =
        |name: &str| !name.is_empty() && name.bytes().all(|b| b.is_ascii_uppercase() || b == b'_');
    table
        .lines()
        .filter_map(|line| {
            let (name, rest) = line.trim().split_once('(')?;
            let argument = rest.strip_suffix(')')?;
            is_name(name).then_some((name, argument))
        })
        .collect()
}

/// The value of a C character or string literal without escapes other
/// than `\'` and `\\`.
fn unquote(literal: &str) -> String {
    let body = &literal[1..literal.len() - 1];
    body.replace("\\'", "'").replace("\\\\", "\\")
}

#[test]
fn the_host_agrees_with_the_token_table() {
    let mut punct = Vec::new();
    let mut keywords = Vec::new();
    for (name, argument) in table_entries(TOKENS_DEF) {
        match name {
            "SYNTAX_OPERATOR" | "SYNTAX_LIFETIME_QUOTE" => {
                let c = unquote(argument);
                assert_eq!(c.len(), 1, "{argument}");
                punct.push(c.as_bytes()[0]);
            }
            "SYNTAX_KEYWORD" => keywords.push((unquote(argument), true)),
            "SYNTAX_UNRAW_KEYWORD" | "SYNTAX_PATH_KEYWORD" => {
                keywords.push((unquote(argument), false))
            }
            _ => panic!("tokens.def: unknown entry {name}({argument})"),
        }
    }
    assert!(punct.contains(&b'\'') && punct.contains(&b'='), "{punct:?}");
    for b in 0..=255u8 {
        let expected = punct.contains(&b).then_some(b as char);
        assert_eq!(punct_of(&[b]), expected, "byte {b:#04x}");
    }
    assert!(keywords.len() > 50, "{keywords:?}");
    for (word, raw) in &keywords {
        assert_eq!(can_be_raw(word), *raw, "`{word}`");
    }
}

#[test]
fn record_kinds_are_numbered_as_in_the_core() {
    let core: Vec<(String, u8)> = table_entries(RECORD_KINDS_DEF)
        .into_iter()
        .map(|(name, argument)| {
            assert_eq!(name, "SF_RECORD_KIND");
            let (kind, number) = argument.split_once(", ").expect("kind, number");
            (kind.to_string(), number.parse().expect("number"))
        })
        .collect();
    let host: Vec<(String, u8)> = [
        ("SF_IDENT", IDENT),
        ("SF_PUNCT", PUNCT),
        ("SF_LITERAL", LITERAL),
        ("SF_GROUP", GROUP),
        ("SF_TEXT", TEXT),
        ("SF_REPEAT", REPEAT),
    ]
    .into_iter()
    .map(|(kind, number)| (kind.to_string(), number))
    .collect();
    assert_eq!(host, core);
}

#[test]
fn literal_shape_rejects_text_that_would_not_lex() {
    #[rustfmt::skip]
    let ok = [
        "1", "-1", "1_000u64", "0x1F", "1.5e-3", "1e+9_f64", "\"\"", "\"a\\\"b\"", "\"\\\\\"", "'x'", "'\\''", "b'\\\\'",
        "b\"x\"", "c\"x\"", "r\"x\"", "r#\"a\"b\"#", "br##\"x\"#\"##", "cr\"x\"", "\"x\"suffix", "'\u{1F600}'",
        "1größe", "\"x\"größe",
    ];
    for text in ok {
        assert!(literal_shaped(text), "{text}");
    }
    #[rustfmt::skip]
    let bad = [
        "", "-", "\"", "\"abc", "\"a\\\"", "'", "'a", "b'", "r#\"x\"", "r#\"x\"#x#", "x\"a\"", "rb\"x\"", "r#x\"a\"#",
        "true", "\"a\" \"b\"", "\"a\"-", "1 ", "1/2",
    ];
    for text in bad {
        assert!(!literal_shaped(text), "{text}");
    }
}

#[test]
fn repeats_name_finished_groups_and_copies_match_their_input() {
    // Several setters write the same tuple of field types and names, which
    // the core sends once and then as repeats.
    let words: [&[u8]; 14] = [
        b"struct", b"S", b"a", b":", b"u8", b",", b"b", b":", b"u8", b",", b"c", b":", b"u8", b",",
    ];
    let mut records: Vec<SfToken> = Vec::new();
    for (k, w) in words.iter().enumerate() {
        let kind = if *w == b":" || *w == b"," {
            PUNCT
        } else {
            IDENT
        };
        records.push(record(kind, 0, k as u32 + 1, 0, w));
        if k == 1 {
            records.push(record(GROUP, 1, 3, 12, b""));
        }
    }
    for (k, r) in records.iter_mut().enumerate() {
        r.span = k as u32 + 1;
    }
    let out = derive(&records);
    let mut kept_ends = Vec::new(); // per kept group, the record index past it
    let mut repeats = 0;
    for (i, (kind, flag, span, len, text)) in out.iter().enumerate() {
        assert!(!text.contains("internal error"), "{text}");
        match *kind {
            GROUP if flag & 4 != 0 => kept_ends.push(i + 1 + *len as usize),
            REPEAT => {
                let end = kept_ends.get(*len as usize);
                assert!(
                    end.is_some_and(|e| *e <= i),
                    "record {i} names kept group {len} before it ends"
                );
                repeats += 1;
            }
            IDENT | LITERAL if *flag == 1 => {
                let input = &records[*span as usize - 1];
                assert_eq!(output_text(input), Some(text.as_str()), "record {i}");
            }
            _ => {}
        }
    }
    assert!(repeats > 0, "no repeats in {out:?}");
}

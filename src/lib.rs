#![doc = include_str!("guide.md")]

// The expansion is done by the C++ core behind `src/ffi.h`; this file only
// converts token streams between rustc and the core.
//
// Tokens cross as flat records: a group is a header record followed by
// its `len` inner records, and span id `k` names the span of the `k`-th
// input record (1-based), 0 the call site.

extern crate proc_macro;

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};
use std::ffi::c_void;
use std::fmt::Write;
use std::panic::{catch_unwind, AssertUnwindSafe};

/// Derives a builder for a struct with named fields.
///
/// ```
/// use stepforge::Stepforge;
///
/// #[derive(Stepforge)]
/// struct Point {
///     x: i32,
///     y: i32,
/// }
///
/// let point = Point::builder().x(1).y(2).build();
/// assert_eq!((point.x, point.y), (1, 2));
/// ```
///
/// Setting a field twice, or building with a field unset, does not compile:
///
/// ```compile_fail
/// # use stepforge::Stepforge;
/// # #[derive(Stepforge)]
/// # struct Point { x: i32, y: i32 }
/// let point = Point::builder().x(1).build();
/// ```
#[proc_macro_derive(Stepforge, attributes(builder))]
pub fn derive_stepforge(input: TokenStream) -> TokenStream {
    match catch_unwind(AssertUnwindSafe(|| expand(input))) {
        Ok(Ok(output)) => output,
        Ok(Err(message)) => internal_error(&message),
        Err(panic) => {
            let message = panic
                .downcast_ref::<&str>()
                .copied()
                .or(panic.downcast_ref::<String>().map(String::as_str));
            internal_error(message.unwrap_or("panic in the host"))
        }
    }
}

fn expand(input: TokenStream) -> Result<TokenStream, String> {
    let input = Input::flatten(input)?;
    // SAFETY: the records and the texts they point to live in `input`,
    // which outlives the call; the core keeps no pointer into them.
    let output = Output(unsafe { stepforge_derive(input.records.as_ptr(), input.records.len()) });
    input.rebuild(output.records())
}

#[repr(C)]
#[derive(Clone, Copy)]
struct SfToken {
    kind: u8,
    flag: u8,
    span: u32,
    len: u32,
    text: *const u8,
    text_len: usize,
}

const IDENT: u8 = 0;
const PUNCT: u8 = 1;
const LITERAL: u8 = 2;
const GROUP: u8 = 3;
const TEXT: u8 = 4;
const REPEAT: u8 = 5;
const DELIMITERS: [Delimiter; 4] = [
    Delimiter::Parenthesis,
    Delimiter::Brace,
    Delimiter::Bracket,
    Delimiter::None,
];

#[repr(C)]
#[derive(Clone, Copy)]
struct SfOutput {
    tokens: *const SfToken,
    count: usize,
    owner: *mut c_void,
}

extern "C" {
    fn stepforge_derive(input: *const SfToken, count: usize) -> SfOutput;
    fn stepforge_free(output: SfOutput);
}

/// The core's output, released on drop.
struct Output(SfOutput);

impl Output {
    fn records(&self) -> &[SfToken] {
        if self.0.count == 0 || self.0.tokens.is_null() {
            return &[];
        }
        // SAFETY: the core hands out `count` records that stay valid until
        // stepforge_free, which only `drop` calls.
        unsafe { std::slice::from_raw_parts(self.0.tokens, self.0.count) }
    }
}

impl Drop for Output {
    fn drop(&mut self) {
        // SAFETY: called once, on what stepforge_derive returned.
        unsafe { stepforge_free(self.0) }
    }
}

/// What rustc's tokens leave behind for rebuilding the output: per input
/// record its span, or the token itself where reusing it beats rebuilding
/// (literals keep their exact form, `$crate` cannot be rebuilt).
enum Kept {
    Span,
    Ident(Ident),
    Literal(Literal),
}

#[derive(Default)]
struct Input {
    records: Vec<SfToken>,
    kept: Vec<Kept>,
    spans: Vec<Span>,
    text: String,
    starts: Vec<usize>,
}

/// A group being rebuilt. Its trees are the end of `Trees::trees` from
/// `trees` on, its streams parsed from SF_TEXT records (with the trees
/// before them made a stream) the end of `Trees::pieces` from `pieces` on.
struct Open {
    end: usize,
    delimiter: Delimiter,
    span: Option<Span>,
    trees: usize,
    pieces: usize,
    /// Its place in `Rebuilt::kept` if an SF_REPEAT names it.
    slot: Option<usize>,
}

/// The trees of all open groups, innermost last, in two shared vectors.
struct Trees {
    trees: Vec<TokenTree>,
    pieces: Vec<TokenStream>,
}

impl Trees {
    /// Makes a stream of the trees and pieces from the given starts on.
    fn take(&mut self, trees: usize, pieces: usize) -> TokenStream {
        if self.pieces.len() == pieces {
            return self.trees.drain(trees..).collect();
        }
        self.flush(trees);
        self.pieces.drain(pieces..).collect()
    }

    /// Moves the trees from `trees` on into one piece.
    fn flush(&mut self, trees: usize) {
        if self.trees.len() > trees {
            let stream: TokenStream = self.trees.drain(trees..).collect();
            self.pieces.push(stream);
        }
    }
}

impl Input {
    fn flatten(stream: TokenStream) -> Result<Input, String> {
        let mut input = Input::default();
        // Open groups: the rest of their trees and the index of their header.
        let mut stack = vec![(stream.into_iter(), usize::MAX)];
        while let Some((trees, header)) = stack.last_mut() {
            let Some(tree) = trees.next() else {
                let header = *header;
                stack.pop();
                if header != usize::MAX {
                    input.records[header].len = (input.records.len() - header - 1) as u32;
                }
                continue;
            };
            if input.records.len() >= u32::MAX as usize {
                return Err("input has too many tokens".into());
            }
            let start = input.text.len();
            let (kind, flag, span, kept) = match tree {
                TokenTree::Ident(ident) => {
                    let _ = write!(input.text, "{ident}");
                    (IDENT, 0, ident.span(), Kept::Ident(ident))
                }
                TokenTree::Punct(punct) => {
                    input.text.push(punct.as_char());
                    (
                        PUNCT,
                        (punct.spacing() == Spacing::Joint) as u8,
                        punct.span(),
                        Kept::Span,
                    )
                }
                TokenTree::Literal(literal) => {
                    let _ = write!(input.text, "{literal}");
                    (LITERAL, 0, literal.span(), Kept::Literal(literal))
                }
                TokenTree::Group(group) => {
                    let flag = DELIMITERS
                        .iter()
                        .position(|d| *d == group.delimiter())
                        .unwrap_or(3) as u8;
                    stack.push((group.stream().into_iter(), input.records.len()));
                    (GROUP, flag, group.span(), Kept::Span)
                }
            };
            let text_len = input.text.len() - start;
            input.records.push(SfToken {
                kind,
                flag,
                span: input.records.len() as u32 + 1,
                len: 0,
                text: std::ptr::null(),
                text_len,
            });
            input.kept.push(kept);
            input.spans.push(span);
            input.starts.push(start);
        }
        for (record, start) in input.records.iter_mut().zip(&input.starts) {
            // SAFETY: `start` is within `text`, which no longer changes.
            record.text = unsafe { input.text.as_ptr().add(*start) };
        }
        Ok(input)
    }

    /// The output stream from the core's records, checking each record.
    ///
    /// Written as plain loops over slices, with no closures or combinators:
    /// cargo builds proc macros without optimisation, so every such helper
    /// would be a real call per token.
    fn rebuild(&self, records: &[SfToken]) -> Result<TokenStream, String> {
        let spans: &[Span] = &self.spans;
        let kept: &[Kept] = &self.kept;
        let mut out = Trees {
            trees: Vec::with_capacity(256),
            pieces: Vec::new(),
        };
        // The groups an SF_REPEAT may name, once built.
        let mut shared: Vec<Option<Group>> = Vec::new();
        let mut stack: Vec<Open> = Vec::with_capacity(32);
        let count = records.len();
        let mut end = count; // of the innermost open group
        let mut i = 0;
        loop {
            while end == i {
                let Some(open) = stack.pop() else { break };
                let mut group = Group::new(open.delimiter, out.take(open.trees, open.pieces));
                if let Some(span) = open.span {
                    group.set_span(span);
                }
                if let Some(slot) = open.slot {
                    shared[slot] = Some(group.clone());
                }
                out.trees.push(TokenTree::Group(group));
                end = match stack.last() {
                    Some(outer) => outer.end,
                    None => count,
                };
            }
            if i == count {
                break;
            }
            let r = &records[i];
            let id = r.span as usize;
            if id > spans.len() {
                return Err(format!("output token {i}: span id {id} out of range"));
            }
            // None: the call site, which new tokens have already.
            let span = if id == 0 { None } else { Some(spans[id - 1]) };
            let tree = match (r.kind, r.flag) {
                (IDENT, 1) | (LITERAL, 1) => match (id, r.kind) {
                    (0, _) => None,
                    (_, IDENT) => match &kept[id - 1] {
                        Kept::Ident(ident) => Some(TokenTree::Ident(ident.clone())),
                        _ => None,
                    },
                    _ => match &kept[id - 1] {
                        Kept::Literal(literal) => Some(TokenTree::Literal(literal.clone())),
                        _ => None,
                    },
                },
                (IDENT, 0) => match output_text(r) {
                    Some(text) => new_ident(text, span),
                    None => return Err(format!("output token {i}: text is not UTF-8")),
                },
                (PUNCT, 0 | 1) => match punct_char(record_bytes(r)) {
                    Some(c) => {
                        let spacing = if r.flag == 1 {
                            Spacing::Joint
                        } else {
                            Spacing::Alone
                        };
                        let mut punct = Punct::new(c, spacing);
                        if let Some(span) = span {
                            punct.set_span(span);
                        }
                        Some(TokenTree::Punct(punct))
                    }
                    None => None,
                },
                (LITERAL, 0) => match output_text(r) {
                    Some(text) => new_literal(text, span),
                    None => return Err(format!("output token {i}: text is not UTF-8")),
                },
                (GROUP, 0..=7) => {
                    let group_end = i + 1 + r.len as usize;
                    if group_end > end {
                        return Err(format!(
                            "output token {i}: group length past its enclosing group"
                        ));
                    }
                    let slot = if r.flag & 4 != 0 {
                        shared.push(None);
                        Some(shared.len() - 1)
                    } else {
                        None
                    };
                    stack.push(Open {
                        end: group_end,
                        delimiter: DELIMITERS[(r.flag & 3) as usize],
                        span,
                        trees: out.trees.len(),
                        pieces: out.pieces.len(),
                        slot,
                    });
                    end = group_end;
                    i += 1;
                    continue;
                }
                (TEXT, 0) => {
                    let Some(text) = output_text(r) else {
                        return Err(format!("output token {i}: text is not UTF-8"));
                    };
                    // The core prints these with its own lexer's rules, so
                    // they always lex; an error here is the core's fault.
                    let Ok(stream) = text.parse::<TokenStream>() else {
                        return Err(format!("output token {i}: text does not lex"));
                    };
                    let trees = match stack.last() {
                        Some(open) => open.trees,
                        None => 0,
                    };
                    out.flush(trees);
                    out.pieces.push(stream);
                    i += 1;
                    continue;
                }
                (REPEAT, 0) => match shared.get(r.len as usize) {
                    Some(Some(group)) => Some(TokenTree::Group(group.clone())),
                    _ => return Err(format!("output token {i}: repeat of no finished group")),
                },
                (kind, flag) => {
                    return Err(format!("output token {i}: kind {kind} with flag {flag}"))
                }
            };
            match tree {
                Some(tree) => out.trees.push(tree),
                None => return Err(format!("output token {i}: invalid token")),
            }
            i += 1;
        }
        Ok(out.take(0, 0))
    }
}

/// An identifier (`r#` for raw), given a span unless at the call site; None
/// where `Ident::new` would panic.
fn new_ident(text: &str, span: Option<Span>) -> Option<TokenTree> {
    let bytes = text.as_bytes();
    let span = match span {
        Some(span) => span,
        None => Span::call_site(),
    };
    if bytes.len() >= 2 && bytes[0] == b'r' && bytes[1] == b'#' {
        let name = &text[2..];
        if can_be_raw(name) {
            return Some(TokenTree::Ident(Ident::new_raw(name, span)));
        }
        return None;
    }
    if is_ident(text) {
        return Some(TokenTree::Ident(Ident::new(text, span)));
    }
    None
}

/// A literal from its text; None where parsing it would fail.
fn new_literal(text: &str, span: Option<Span>) -> Option<TokenTree> {
    if !literal_shaped(text) {
        return None;
    }
    let mut literal = text.parse::<Literal>().ok()?;
    if let Some(span) = span {
        literal.set_span(span);
    }
    Some(TokenTree::Literal(literal))
}

fn record_bytes(r: &SfToken) -> &[u8] {
    if r.text_len == 0 || r.text.is_null() {
        return &[];
    }
    // SAFETY: the core's texts are (pointer, length) pairs valid until
    // stepforge_free.
    unsafe { std::slice::from_raw_parts(r.text, r.text_len) }
}

fn output_text(r: &SfToken) -> Option<&str> {
    std::str::from_utf8(record_bytes(r)).ok()
}

/// Whether `text` looks like one literal token: a number, or a quoted
/// literal that is closed. Parsing text that does not lex makes rustc
/// report its own error before failing, so such text must not get there.
/// (Byte loops rather than string searches: this crate is compiled in every
/// clean build, and each searcher would be compiled into it.)
fn literal_shaped(text: &str) -> bool {
    let mut bytes = text.as_bytes();
    if let [b'-', rest @ ..] = bytes {
        bytes = rest;
    }
    let Some(&first) = bytes.first() else {
        return false;
    };
    if first.is_ascii_digit() {
        for &c in bytes {
            if !(c.is_ascii_alphanumeric() || c >= 0x80 || matches!(c, b'_' | b'.' | b'+' | b'-')) {
                return false;
            }
        }
        return true;
    }
    let mut open = 0;
    while open < bytes.len() && bytes[open] != b'"' && bytes[open] != b'\'' {
        open += 1;
    }
    if open == bytes.len() {
        return false;
    }
    let (prefix, body) = bytes.split_at(open);
    if matches!(prefix, b"" | b"b" | b"c") {
        let quote = body[0];
        let mut i = 1;
        while i < body.len() {
            if body[i] == b'\\' {
                i += 1;
            } else if body[i] == quote {
                return suffix_shaped(&body[i + 1..]);
            }
            i += 1;
        }
        return false;
    }
    // Raw: `r`, `br` or `cr`, then hashes, closed by a quote and as many.
    let hashes = match prefix {
        [b'r', rest @ ..] | [b'b' | b'c', b'r', rest @ ..] => rest,
        _ => return false,
    };
    if body[0] != b'"' || hashes.iter().any(|c| *c != b'#') {
        return false;
    }
    let n = hashes.len();
    let mut i = 1;
    while i + n < body.len() {
        if body[i] == b'"' && body[i + 1..i + 1 + n] == *hashes {
            return suffix_shaped(&body[i + 1 + n..]);
        }
        i += 1;
    }
    false
}

/// A literal's suffix: an identifier's characters, or nothing. Beyond ASCII
/// the core has checked them against Unicode's identifier rules, as it has
/// every literal it returns.
fn suffix_shaped(bytes: &[u8]) -> bool {
    for &c in bytes {
        if !(c.is_ascii_alphanumeric() || c == b'_' || c >= 0x80) {
            return false;
        }
    }
    true
}

/// `Punct::new` panics on any other character.
fn punct_char(text: &[u8]) -> Option<char> {
    if text.len() != 1 {
        return None;
    }
    match text[0] {
        c @ (b'=' | b'<' | b'>' | b'!' | b'~' | b'+' | b'-' | b'*' | b'/' | b'%' | b'^' | b'&'
        | b'|' | b'@' | b'.' | b',' | b';' | b':' | b'#' | b'$' | b'?' | b'\'') => Some(c as char),
        _ => None,
    }
}

/// Whether `Ident::new` accepts `text` (it panics otherwise). ASCII is
/// checked here; beyond it the core has applied Unicode's identifier rules
/// (src/ffi.cpp), and the panic guard covers the rest.
fn is_ident(text: &str) -> bool {
    let bytes = text.as_bytes();
    if bytes.is_empty() {
        return false;
    }
    let first = bytes[0];
    if !(first == b'_' || first.is_ascii_alphabetic() || first >= 0x80) {
        return false;
    }
    let mut k = 1;
    while k < bytes.len() {
        let c = bytes[k];
        if !(c == b'_' || c.is_ascii_alphanumeric() || c >= 0x80) {
            return false;
        }
        k += 1;
    }
    true
}

/// Whether `Ident::new_raw` accepts `name` (it panics otherwise).
fn can_be_raw(name: &str) -> bool {
    is_ident(name) && !matches!(name, "_" | "crate" | "self" | "super" | "Self")
}

/// `compile_error! { "internal error in Stepforge: <message>" }` at the call site.
fn internal_error(message: &str) -> TokenStream {
    let text = Literal::string(&format!("internal error in Stepforge: {message}"));
    let tokens: [TokenTree; 3] = [
        Ident::new("compile_error", Span::call_site()).into(),
        Punct::new('!', Spacing::Alone).into(),
        Group::new(Delimiter::Brace, TokenTree::from(text).into()).into(),
    ];
    tokens.into_iter().collect()
}

#[cfg(test)]
mod tests;

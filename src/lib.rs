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
    Span(Span),
    Ident(Ident),
    Literal(Literal),
}

#[derive(Default)]
struct Input {
    records: Vec<SfToken>,
    kept: Vec<Kept>,
    text: String,
    starts: Vec<usize>,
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
            let (kind, flag, kept) = match tree {
                TokenTree::Ident(ident) => {
                    let _ = write!(input.text, "{ident}");
                    (IDENT, 0, Kept::Ident(ident))
                }
                TokenTree::Punct(punct) => {
                    input.text.push(punct.as_char());
                    (
                        PUNCT,
                        (punct.spacing() == Spacing::Joint) as u8,
                        Kept::Span(punct.span()),
                    )
                }
                TokenTree::Literal(literal) => {
                    let _ = write!(input.text, "{literal}");
                    (LITERAL, 0, Kept::Literal(literal))
                }
                TokenTree::Group(group) => {
                    let flag = DELIMITERS
                        .iter()
                        .position(|d| *d == group.delimiter())
                        .unwrap_or(3) as u8;
                    stack.push((group.stream().into_iter(), input.records.len()));
                    (GROUP, flag, Kept::Span(group.span()))
                }
            };
            let span = input.records.len() as u32 + 1;
            let text_len = input.text.len() - start;
            input.records.push(SfToken {
                kind,
                flag,
                span,
                len: 0,
                text: std::ptr::null(),
                text_len,
            });
            input.kept.push(kept);
            input.starts.push(start);
        }
        for (record, start) in input.records.iter_mut().zip(&input.starts) {
            // SAFETY: `start` is within `text`, which no longer changes.
            record.text = unsafe { input.text.as_ptr().add(*start) };
        }
        Ok(input)
    }

    fn rebuild(&self, records: &[SfToken]) -> Result<TokenStream, String> {
        // A group being built: the trees so far, and before them the
        // streams parsed from SF_TEXT records and the trees they follow.
        struct Open {
            end: usize,
            delimiter: Delimiter,
            span: Span,
            trees: Vec<TokenTree>,
            pieces: Vec<TokenStream>,
        }
        impl Open {
            fn new(end: usize, delimiter: Delimiter, span: Span) -> Open {
                Open {
                    end,
                    delimiter,
                    span,
                    trees: Vec::new(),
                    pieces: Vec::new(),
                }
            }
            fn push_text(&mut self, stream: TokenStream) {
                if !self.trees.is_empty() {
                    self.pieces.push(self.trees.drain(..).collect());
                }
                self.pieces.push(stream);
            }
            fn into_stream(mut self) -> TokenStream {
                if self.pieces.is_empty() {
                    return self.trees.into_iter().collect();
                }
                if !self.trees.is_empty() {
                    self.pieces.push(self.trees.into_iter().collect());
                }
                self.pieces.into_iter().collect()
            }
        }
        fn close(stack: &mut Vec<Open>, at: usize) {
            while stack.len() > 1 && stack.last().is_some_and(|g| g.end == at) {
                let open = stack.pop().unwrap();
                let span = open.span;
                let mut group = Group::new(open.delimiter, open.into_stream());
                group.set_span(span);
                stack.last_mut().unwrap().trees.push(group.into());
            }
        }
        let mut stack = vec![Open::new(records.len(), Delimiter::None, Span::call_site())];
        for (i, r) in records.iter().enumerate() {
            close(&mut stack, i);
            let span = self
                .span(r.span)
                .ok_or_else(|| format!("output token {i}: span id {} out of range", r.span))?;
            let text =
                output_text(r).ok_or_else(|| format!("output token {i}: text is not UTF-8"))?;
            let tree: TokenTree = match (r.kind, r.flag) {
                (IDENT, 0) => self
                    .ident(r.span, text, span)
                    .ok_or_else(|| format!("invalid identifier `{text}`"))?
                    .into(),
                (PUNCT, 0 | 1) => {
                    let spacing = if r.flag == 1 {
                        Spacing::Joint
                    } else {
                        Spacing::Alone
                    };
                    let mut punct = Punct::new(
                        punct_char(text).ok_or_else(|| format!("invalid punctuation `{text}`"))?,
                        spacing,
                    );
                    punct.set_span(span);
                    punct.into()
                }
                (LITERAL, 0) => self
                    .literal(r.span, text, span)
                    .ok_or_else(|| format!("invalid literal `{text}`"))?
                    .into(),
                (GROUP, 0..=3) => {
                    let end = i + 1 + r.len as usize;
                    if end > stack.last().map_or(0, |g| g.end) {
                        return Err(format!(
                            "output token {i}: group length past its enclosing group"
                        ));
                    }
                    stack.push(Open::new(end, DELIMITERS[r.flag as usize], span));
                    continue;
                }
                (TEXT, 0) => {
                    // The core prints these with its own lexer's rules, so
                    // they always lex; an error here is the core's fault.
                    let stream = text
                        .parse::<TokenStream>()
                        .map_err(|_| format!("output token {i}: text does not lex"))?;
                    stack.last_mut().unwrap().push_text(stream);
                    continue;
                }
                (kind, flag) => {
                    return Err(format!("output token {i}: kind {kind} with flag {flag}"))
                }
            };
            stack.last_mut().unwrap().trees.push(tree);
        }
        close(&mut stack, records.len());
        Ok(stack.pop().map(Open::into_stream).unwrap_or_default())
    }

    fn span(&self, id: u32) -> Option<Span> {
        if id == 0 {
            return Some(Span::call_site());
        }
        Some(match self.kept.get(id as usize - 1)? {
            Kept::Span(span) => *span,
            Kept::Ident(ident) => ident.span(),
            Kept::Literal(literal) => literal.span(),
        })
    }

    /// The input text of the record that span id `id` names.
    fn text_of(&self, id: u32) -> &str {
        let i = id as usize - 1;
        &self.text[self.starts[i]..self.starts[i] + self.records[i].text_len]
    }

    fn ident(&self, id: u32, text: &str, span: Span) -> Option<Ident> {
        if let Some(Kept::Ident(ident)) = self.kept.get((id as usize).wrapping_sub(1)) {
            if self.text_of(id) == text {
                return Some(ident.clone());
            }
        }
        match text.strip_prefix("r#") {
            Some(name) if can_be_raw(name) => Some(Ident::new_raw(name, span)),
            None if is_ident(text) => Some(Ident::new(text, span)),
            _ => None,
        }
    }

    fn literal(&self, id: u32, text: &str, span: Span) -> Option<Literal> {
        if let Some(Kept::Literal(literal)) = self.kept.get((id as usize).wrapping_sub(1)) {
            if self.text_of(id) == text {
                return Some(literal.clone());
            }
        }
        if !literal_shaped(text) {
            return None;
        }
        let mut literal = text.parse::<Literal>().ok()?;
        literal.set_span(span);
        Some(literal)
    }
}

fn output_text(r: &SfToken) -> Option<&str> {
    if r.text_len == 0 || r.text.is_null() {
        return Some("");
    }
    // SAFETY: the core's texts are (pointer, length) pairs valid until
    // stepforge_free.
    std::str::from_utf8(unsafe { std::slice::from_raw_parts(r.text, r.text_len) }).ok()
}

/// Whether `text` looks like one literal token: a number, or a quoted
/// literal that is closed. Parsing text that does not lex makes rustc
/// report its own error before failing, so such text must not get there.
fn literal_shaped(text: &str) -> bool {
    let text = text.strip_prefix('-').unwrap_or(text);
    let suffix = |s: &str| s.bytes().all(|c| c.is_ascii_alphanumeric() || c == b'_');
    if text.starts_with(|c: char| c.is_ascii_digit()) {
        return text
            .bytes()
            .all(|c| c.is_ascii_alphanumeric() || b"_.+-".contains(&c));
    }
    let Some(open) = text.find(['"', '\'']) else {
        return false;
    };
    let (prefix, body) = text.split_at(open);
    let raw_hashes = ["r", "br", "cr"]
        .iter()
        .find_map(|p| prefix.strip_prefix(p))
        .filter(|h| h.bytes().all(|c| c == b'#'));
    match (prefix, raw_hashes) {
        ("" | "b" | "c", _) => {
            let quote = body.as_bytes()[0];
            let mut bytes = body.bytes().enumerate().skip(1);
            while let Some((i, c)) = bytes.next() {
                if c == b'\\' {
                    bytes.next();
                } else if c == quote {
                    return suffix(&body[i + 1..]);
                }
            }
            false
        }
        (_, Some(hashes)) if body.starts_with('"') => {
            let close = format!("\"{hashes}");
            body[1..]
                .find(&close)
                .is_some_and(|i| suffix(&body[1 + i + close.len()..]))
        }
        _ => false,
    }
}

/// `Punct::new` panics on any other character.
fn punct_char(text: &str) -> Option<char> {
    let mut chars = text.chars();
    let c = chars
        .next()
        .filter(|c| "=<>!~+-*/%^&|@.,;:#$?'".contains(*c))?;
    chars.next().is_none().then_some(c)
}

/// Whether `Ident::new` accepts `text` (it panics otherwise). ASCII is
/// checked here; beyond it the core has applied Unicode's identifier rules
/// (src/ffi.cpp), and the panic guard covers the rest.
fn is_ident(text: &str) -> bool {
    let mut chars = text.chars();
    let start = |c: char| c == '_' || c.is_ascii_alphabetic() || !c.is_ascii();
    let rest = |c: char| c == '_' || c.is_ascii_alphanumeric() || !c.is_ascii();
    chars.next().is_some_and(start) && chars.all(rest)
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

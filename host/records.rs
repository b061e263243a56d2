// Conversion between rustc's token streams and the C++ core's records
// (`core/abi/ffi.h`), and the call into the core.
//
// Tokens cross as flat records: a group is a header record followed by
// its `len` inner records, and span id `k` names the span of the `k`-th
// input record (1-based), 0 the call site.
//
// Every user compiles this crate in every clean build, and cargo builds and
// runs proc macros unoptimised. So what runs per token (`flatten`, `rebuild`,
// the checks they call and the `Tail` iterator that feeds
// `TokenStream::from_iter`) is lean: plain loops and slice patterns, no
// closures or combinators, each of which would be a call per token there.
// `internal_error` builds its stream the same way, since any other way of
// collecting tokens is compiled in anew. The rest is ordinary Rust.

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};
use std::ffi::c_void;
use std::fmt::Write;
use std::str::FromStr;

/// The derive's expansion of `input`, through the core.
pub(crate) fn expand(input: TokenStream) -> TokenStream {
    through_core(input).unwrap_or_else(|message| internal_error(&message))
}

fn through_core(input: TokenStream) -> Result<TokenStream, String> {
    let input = Input::flatten(input)?;
    // SAFETY: the records and the texts they point to live in `input`,
    // which outlives the call; the core keeps no pointer into them.
    let output = Output(unsafe { stepforge_derive(input.records.as_ptr(), input.records.len()) });
    input.rebuild(output.records())
}

#[repr(C)]
struct SfToken {
    kind: u8,
    flag: u8,
    span: u32,
    /// GROUP: the records inside it.
    len: u32,
    /// REPEAT: the kept group it repeats, counting kept groups from 0.
    kept: u32,
    text: *const u8,
    text_len: usize,
}

// The record kinds of core/abi/record_kinds.def, as the tests check.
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

/// What rustc's tokens leave behind for rebuilding the output, per input
/// record: its span, and the token itself, which the output reuses where
/// that beats rebuilding it (literals keep their exact form, `$crate`
/// cannot be rebuilt).
struct Input {
    records: Vec<SfToken>,
    trees: Vec<TokenTree>,
    spans: Vec<Span>,
    text: String,
}

/// A group being rebuilt. Its trees are the end of `Trees::trees` from
/// `trees` on, its streams (parsed from SF_TEXT records, with the trees
/// before them made a stream) the end of `Trees::pieces` from `pieces` on.
struct Open {
    end: usize,
    delimiter: Delimiter,
    span: Option<Span>,
    trees: usize,
    pieces: usize,
    /// Its place in `shared` if an SF_REPEAT may name it, else usize::MAX.
    slot: usize,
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
            return stream_of(&mut self.trees, trees);
        }
        self.flush(trees);
        stream_of(&mut self.pieces, pieces)
    }

    /// Moves the trees from `trees` on into one piece.
    fn flush(&mut self, trees: usize) {
        if self.trees.len() > trees {
            let stream = stream_of(&mut self.trees, trees);
            self.pieces.push(stream);
        }
    }
}

/// The trees or streams of `items` from `start` on, moved into one stream;
/// `items` keeps those before. (`drain` would compile in its range checks
/// and its moving of a tail, which is never there.)
fn stream_of<T>(items: &mut Vec<T>, start: usize) -> TokenStream
where
    TokenStream: FromIterator<T>,
{
    let len = items.len();
    let start = if start < len { start } else { len };
    // SAFETY: the items from `start` on are moved out by `Tail` and no
    // longer counted by `items`, which does not change until they are.
    unsafe {
        items.set_len(start);
        let next = items.as_ptr().add(start);
        TokenStream::from_iter(Tail {
            next,
            left: len - start,
        })
    }
}

/// Moves out the `left` items from `next` on, which nothing else owns.
struct Tail<T> {
    next: *const T,
    left: usize,
}

impl<T> Iterator for Tail<T> {
    type Item = T;

    fn next(&mut self) -> Option<T> {
        if self.left == 0 {
            return None;
        }
        self.left -= 1;
        // SAFETY: see `stream_of`; each item is read once.
        unsafe {
            let item = std::ptr::read(self.next);
            self.next = self.next.add(1);
            Some(item)
        }
    }

    fn size_hint(&self) -> (usize, Option<usize>) {
        (self.left, Some(self.left))
    }

    // `from_iter` feeds its builder through `for_each`, which is `fold`:
    // one loop here spares the default fold its call of `next` and its
    // Option per item, at opt-level 0.
    fn fold<B, F: FnMut(B, T) -> B>(self, init: B, mut f: F) -> B {
        let mut acc = init;
        let mut next = self.next;
        let mut left = self.left;
        while left != 0 {
            left -= 1;
            // SAFETY: see `next`.
            unsafe {
                acc = f(acc, std::ptr::read(next));
                next = next.add(1);
            }
        }
        acc
    }
}

impl Input {
    fn flatten(stream: TokenStream) -> Result<Input, &'static str> {
        let mut input = Input {
            records: Vec::new(),
            trees: Vec::with_capacity(64),
            spans: Vec::new(),
            text: String::new(),
        };
        // The innermost open group: the rest of its trees and the index of
        // its header (usize::MAX at the top level); the others, suspended.
        let mut trees = stream.into_iter();
        let mut header = usize::MAX;
        let mut outer = Vec::new();
        loop {
            let tree = if let Some(tree) = trees.next() {
                tree
            } else {
                if header == usize::MAX {
                    break;
                }
                let records: &mut [SfToken] = &mut input.records;
                records[header].len = (records.len() - header - 1) as u32;
                match outer.pop() {
                    Some((rest, its_header)) => {
                        trees = rest;
                        header = its_header;
                    }
                    None => break,
                }
                continue;
            };
            let index = input.records.len();
            if index >= u32::MAX as usize {
                return Err("input has too many tokens");
            }
            let start = input.text.len();
            let (kind, flag) = match &tree {
                TokenTree::Ident(ident) => {
                    let _ = write!(input.text, "{ident}");
                    (IDENT, 0)
                }
                TokenTree::Punct(punct) => {
                    input.text.push(punct.as_char());
                    let joint = matches!(punct.spacing(), Spacing::Joint);
                    (PUNCT, joint as u8)
                }
                TokenTree::Literal(literal) => {
                    let _ = write!(input.text, "{literal}");
                    (LITERAL, 0)
                }
                TokenTree::Group(group) => {
                    let flag = match group.delimiter() {
                        Delimiter::Parenthesis => 0,
                        Delimiter::Brace => 1,
                        Delimiter::Bracket => 2,
                        Delimiter::None => 3,
                    };
                    let inner = group.stream().into_iter();
                    outer.push((trees, header));
                    trees = inner;
                    header = index;
                    (GROUP, flag)
                }
            };
            input.records.push(SfToken {
                kind,
                flag,
                span: index as u32 + 1,
                len: 0,
                kept: 0,
                text: std::ptr::null(),
                text_len: input.text.len() - start,
            });
            input.spans.push(tree.span());
            input.trees.push(tree);
        }
        // Each record's text follows the one before it.
        let mut text = input.text.as_ptr();
        let mut records: &mut [SfToken] = &mut input.records;
        while let [record, rest @ ..] = records {
            record.text = text;
            // SAFETY: the texts add up to `text`, which no longer changes.
            text = unsafe { text.add(record.text_len) };
            records = rest;
        }
        Ok(input)
    }

    /// The output stream from the core's records, checking each record.
    fn rebuild(&self, records: &[SfToken]) -> Result<TokenStream, String> {
        let spans: &[Span] = &self.spans;
        let kept: &[TokenTree] = &self.trees;
        let mut out = Trees {
            trees: Vec::with_capacity(256),
            pieces: Vec::new(),
        };
        // The groups an SF_REPEAT may name, each a placeholder until built.
        let mut shared: Vec<TokenTree> = Vec::with_capacity(8);
        // The innermost open group, the top level if none; the others, outer
        // ones first.
        let count = records.len();
        let mut current = Open {
            end: count,
            delimiter: Delimiter::None,
            span: None,
            trees: 0,
            pieces: 0,
            slot: usize::MAX,
        };
        let mut outer: Vec<Open> = Vec::with_capacity(32);
        let mut i: usize = 0;
        // What is wrong with record `i`, if anything is.
        let fault = 'records: loop {
            while current.end == i {
                let around = if let Some(around) = outer.pop() { around } else { break };
                let open = current;
                current = around;
                let mut group = Group::new(open.delimiter, out.take(open.trees, open.pieces));
                if let Some(span) = open.span {
                    group.set_span(span);
                }
                if open.slot != usize::MAX {
                    let shared: &mut [TokenTree] = &mut shared;
                    shared[open.slot] = TokenTree::Group(group.clone());
                }
                out.trees.push(TokenTree::Group(group));
            }
            if i == count {
                return Ok(out.take(0, 0));
            }
            let r = &records[i];
            let id = r.span as usize;
            if id > spans.len() {
                return Err(token_error(i, &format!("span id {id} out of range")));
            }
            // The records of wide outputs are mostly these two, a copy of
            // an input token and a punctuation mark, which go straight in.
            if r.flag == 1 && id != 0 && (r.kind == IDENT || r.kind == LITERAL) {
                match (r.kind, &kept[id - 1]) {
                    (IDENT, TokenTree::Ident(ident)) => {
                        out.trees.push(TokenTree::Ident(ident.clone()))
                    }
                    (LITERAL, TokenTree::Literal(literal)) => {
                        out.trees.push(TokenTree::Literal(literal.clone()))
                    }
                    _ => break 'records "invalid token",
                }
                i += 1;
                continue;
            }
            if r.kind == PUNCT && r.flag <= 1 {
                let c = if let Some(c) = punct_char(r) { c } else {
                    break 'records "invalid token";
                };
                let spacing = if r.flag == 1 { Spacing::Joint } else { Spacing::Alone };
                let mut punct = Punct::new(c, spacing);
                if id != 0 {
                    punct.set_span(spans[id - 1]);
                }
                out.trees.push(TokenTree::Punct(punct));
                i += 1;
                continue;
            }
            // None: the call site, which new tokens have already.
            let span = if id == 0 { None } else { Some(spans[id - 1]) };
            let tree = match (r.kind, r.flag) {
                // A copy of the call site, which no input token has.
                (IDENT, 1) | (LITERAL, 1) => None,
                (IDENT, 0) => match output_text(r) {
                    Some(text) => new_ident(text, span),
                    None => break 'records "text is not UTF-8",
                },
                (LITERAL, 0) => match output_text(r) {
                    Some(text) => new_literal(text, span),
                    None => break 'records "text is not UTF-8",
                },
                (GROUP, 0..=7) => {
                    let group_end = i + 1 + r.len as usize;
                    if group_end > current.end {
                        break 'records "group length past its enclosing group";
                    }
                    let slot = if r.flag & 4 != 0 {
                        // Any tree but a group: a repeat of it is refused.
                        shared.push(TokenTree::Punct(Punct::new('#', Spacing::Alone)));
                        shared.len() - 1
                    } else {
                        usize::MAX
                    };
                    let inner = Open {
                        end: group_end,
                        delimiter: DELIMITERS[(r.flag & 3) as usize],
                        span,
                        trees: out.trees.len(),
                        pieces: out.pieces.len(),
                        slot,
                    };
                    outer.push(current);
                    current = inner;
                    i += 1;
                    continue;
                }
                (TEXT, 0) => {
                    let text = if let Some(text) = output_text(r) { text } else {
                        break 'records "text is not UTF-8";
                    };
                    // The core prints these with its own lexer's rules, so
                    // they always lex; an error here is the core's fault.
                    let stream = if let Ok(stream) = TokenStream::from_str(text) { stream } else {
                        break 'records "text does not lex";
                    };
                    out.flush(current.trees);
                    out.pieces.push(stream);
                    i += 1;
                    continue;
                }
                (REPEAT, 0) if (r.kept as usize) < shared.len() => {
                    match &(*shared)[r.kept as usize] {
                        TokenTree::Group(group) => Some(TokenTree::Group(group.clone())),
                        _ => break 'records "repeat of no finished group",
                    }
                }
                (REPEAT, 0) => break 'records "repeat of no finished group",
                (kind, flag) => {
                    return Err(token_error(i, &format!("kind {kind} with flag {flag}")));
                }
            };
            match tree {
                Some(tree) => out.trees.push(tree),
                None => break 'records "invalid token",
            }
            i += 1;
        };
        Err(token_error(i, fault))
    }
}

/// The message of every check on the core's records.
fn token_error(i: usize, what: &str) -> String {
    format!("output token {i}: {what}")
}

/// An identifier (`r#` for raw), given a span unless at the call site; None
/// where `Ident::new` would panic.
fn new_ident(text: &str, span: Option<Span>) -> Option<TokenTree> {
    let span = match span {
        Some(span) => span,
        None => Span::call_site(),
    };
    if let [b'r', b'#', name @ ..] = text.as_bytes() {
        // SAFETY: what follows the ASCII `r#` of a str is a str.
        let name = unsafe { std::str::from_utf8_unchecked(name) };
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
    let mut literal = if let Ok(literal) = Literal::from_str(text) { literal } else {
        return None;
    };
    if let Some(span) = span {
        literal.set_span(span);
    }
    Some(TokenTree::Literal(literal))
}

fn record_bytes(r: &SfToken) -> &[u8] {
    if r.text_len == 0 || r.text as usize == 0 {
        return &[];
    }
    // SAFETY: the core's texts are (pointer, length) pairs valid until
    // stepforge_free. (Made through a raw slice: `slice::from_raw_parts`
    // runs its debug checks at every record of an unoptimized build.)
    unsafe { &*std::ptr::slice_from_raw_parts(r.text, r.text_len) }
}

fn output_text(r: &SfToken) -> Option<&str> {
    match std::str::from_utf8(record_bytes(r)) {
        Ok(text) => Some(text),
        Err(_) => None,
    }
}

/// Whether `text` looks like one literal token: a number, or a quoted
/// literal that is closed. Parsing text that does not lex makes rustc
/// report its own error before failing, so such text must not get there.
/// (Slice patterns rather than indexing: each index would compile in a
/// bounds check.)
fn literal_shaped(text: &str) -> bool {
    let mut bytes = text.as_bytes();
    if let [b'-', rest @ ..] = bytes {
        bytes = rest;
    }
    // What follows the prefix (none, `b` or `c`; raw: `r`, `br` or `cr`).
    let (raw, mut rest) = match bytes {
        [b'0'..=b'9', ..] => return skip_word(bytes, true).len() == 0,
        [b'r', rest @ ..] | [b'b' | b'c', b'r', rest @ ..] => (true, rest),
        [b'b' | b'c', rest @ ..] => (false, rest),
        _ => (false, bytes),
    };
    // A raw literal's hashes; then the quote, and the first one after it
    // (not escaped, unless raw) followed by as many hashes closes it.
    let mut hashes: usize = 0;
    if raw {
        while let [b'#', tail @ ..] = rest {
            hashes += 1;
            rest = tail;
        }
    }
    let (quote, mut body) = match rest {
        [b'"', body @ ..] => (b'"', body),
        [b'\'', body @ ..] if !raw => (b'\'', body),
        _ => return false,
    };
    loop {
        let (c, tail) = if let [c, tail @ ..] = body { (c, tail) } else {
            return false;
        };
        body = tail;
        if *c == b'\\' && !raw {
            let tail = if let [_, tail @ ..] = body { tail } else {
                return false;
            };
            body = tail;
            continue;
        }
        if *c != quote {
            continue;
        }
        let mut after = body;
        let mut closing: usize = 0;
        while closing < hashes {
            after = if let [b'#', more @ ..] = after { more } else { break };
            closing += 1;
        }
        if closing == hashes {
            return skip_word(after, false).len() == 0;
        }
    }
}

/// `bytes` past the identifier characters at its start (in a number, `.`,
/// `+` and `-` too). Beyond ASCII the core has checked them against
/// Unicode's identifier rules, as it has every identifier and literal it
/// returns.
fn skip_word(mut bytes: &[u8], number: bool) -> &[u8] {
    while let [c, rest @ ..] = bytes {
        let word = matches!(c, b'a'..=b'z' | b'A'..=b'Z' | b'0'..=b'9' | b'_' | 0x80..=0xff);
        if !(word || number && matches!(c, b'.' | b'+' | b'-')) {
            break;
        }
        bytes = rest;
    }
    bytes
}

/// The characters `Punct::new` takes (it panics on any other): those of
/// core/syntax/tokens.def, which the tests compare.
const PUNCT_CHARS: &[u8] = b"=<>!~+-*/%^&|@.,;:#$?'";
static IS_PUNCT: [bool; 256] = {
    let mut table = [false; 256];
    let mut i = 0;
    while i < PUNCT_CHARS.len() {
        table[PUNCT_CHARS[i] as usize] = true;
        i += 1;
    }
    table
};

/// The record's one character, if `Punct::new` takes it. (Inlined even
/// at opt-level 0: nearly every other record of a wide output is one.)
#[inline(always)]
fn punct_char(r: &SfToken) -> Option<char> {
    if r.text_len != 1 || r.text.is_null() {
        return None;
    }
    // SAFETY: as for `record_bytes`; one byte.
    let c = unsafe { *r.text };
    if IS_PUNCT[c as usize] {
        Some(c as char)
    } else {
        None
    }
}

/// Whether `Ident::new` accepts `text` (it panics otherwise). ASCII is
/// checked here; beyond it the core has applied Unicode's identifier rules
/// (core/abi/ffi.cpp), and the panic guard covers the rest.
fn is_ident(text: &str) -> bool {
    match text.as_bytes() {
        [] | [b'0'..=b'9', ..] => false,
        bytes => skip_word(bytes, false).len() == 0,
    }
}

/// Whether `Ident::new_raw` accepts `name` (it panics otherwise): not one
/// of the keywords core/syntax/tokens.def marks as never raw.
fn can_be_raw(name: &str) -> bool {
    // Slice patterns: string patterns would compile in a comparison.
    let reserved = matches!(
        name.as_bytes(),
        [b'_']
            | [b'c', b'r', b'a', b't', b'e']
            | [b's', b'e', b'l', b'f']
            | [b's', b'u', b'p', b'e', b'r']
            | [b'S', b'e', b'l', b'f']
    );
    is_ident(name) && !reserved
}

/// `compile_error! { "internal error in Stepforge: <message>" }` at the call site.
pub(crate) fn internal_error(message: &str) -> TokenStream {
    let text = format!("internal error in Stepforge: {message}");
    let text = TokenStream::from(TokenTree::Literal(Literal::string(&text)));
    // Collected as `rebuild` collects trees (see the file's header).
    let mut trees: Vec<TokenTree> = Vec::with_capacity(3);
    trees.push(TokenTree::Ident(Ident::new(
        "compile_error",
        Span::call_site(),
    )));
    trees.push(TokenTree::Punct(Punct::new('!', Spacing::Alone)));
    trees.push(TokenTree::Group(Group::new(Delimiter::Brace, text)));
    stream_of(&mut trees, 0)
}

#[cfg(test)]
mod tests;

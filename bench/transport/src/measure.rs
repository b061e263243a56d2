// Included in `mod host` after host/records.rs, so it sees the host's private
// items (Input, Output, SfToken, stepforge_derive).

/// The median duration of `runs` calls, and the last call's value. Values
/// are dropped outside the timed part.
fn median_of<T>(runs: usize, mut f: impl FnMut() -> T) -> (std::time::Duration, T) {
    let mut times = Vec::with_capacity(runs);
    let mut last = None;
    for _ in 0..runs.max(1) {
        let start = std::time::Instant::now();
        let value = f();
        times.push(start.elapsed());
        last = Some(value);
    }
    times.sort();
    (times[times.len() / 2], last.unwrap())
}

fn struct_name(input: &TokenStream) -> String {
    let mut trees = input.clone().into_iter();
    while let Some(tree) = trees.next() {
        if matches!(&tree, TokenTree::Ident(i) if i.to_string() == "struct") {
            return trees.next().map_or_else(String::new, |t| t.to_string());
        }
    }
    String::new()
}

/// `stream` (parsed from the output's text) with each token given the span
/// its record names. The text must hold the records' tokens in order.
/// `user[k]` counts the records before `k` with a user span; when it is
/// given, tokens and whole groups that only hold call-site spans are kept
/// as parsed (the parse gave them the call-site span already).
fn respan(
    input: &Input,
    records: &[SfToken],
    user: Option<&[usize]>,
    stream: TokenStream,
) -> Result<TokenStream, String> {
    let mut next = 0;
    let out = respan_trees(input, records, user, stream, &mut next)?;
    if next != records.len() {
        return Err(format!(
            "text has {next} tokens, the records {}",
            records.len()
        ));
    }
    Ok(out)
}

fn respan_trees(
    input: &Input,
    records: &[SfToken],
    user: Option<&[usize]>,
    stream: TokenStream,
    next: &mut usize,
) -> Result<TokenStream, String> {
    stream
        .into_iter()
        .map(|tree| {
            let i = *next;
            let r = records
                .get(i)
                .ok_or("text has more tokens than the records")?;
            *next += 1;
            if let Some(user) = user {
                let end = i + 1 + if r.kind == GROUP { r.len as usize } else { 0 };
                if end <= records.len() && user[end] == user[i] {
                    *next = end;
                    return Ok(tree);
                }
            }
            let span = span_of(input, r.span).ok_or("span id out of range")?;
            let kind = match &tree {
                TokenTree::Ident(_) => IDENT,
                TokenTree::Punct(_) => PUNCT,
                TokenTree::Literal(_) => LITERAL,
                TokenTree::Group(_) => GROUP,
            };
            if kind != r.kind {
                return Err(format!("text and records differ at token {i}"));
            }
            Ok(match tree {
                TokenTree::Group(g) => {
                    let inner = respan_trees(input, records, user, g.stream(), next)?;
                    let mut group = Group::new(g.delimiter(), inner);
                    group.set_span(span);
                    group.into()
                }
                mut tree => {
                    tree.set_span(span);
                    tree
                }
            })
        })
        .collect()
}

fn span_of(input: &Input, id: u32) -> Option<Span> {
    if id == 0 {
        return Some(Span::call_site());
    }
    input.spans.get(id as usize - 1).copied()
}

/// Token trees in a stream, groups' contents included (a group counts one).
fn count_tokens(stream: &TokenStream) -> usize {
    stream
        .clone()
        .into_iter()
        .map(|tree| match tree {
            TokenTree::Group(g) => 1 + count_tokens(&g.stream()),
            _ => 1,
        })
        .sum()
}

pub fn measure(input: TokenStream) -> Result<(), String> {
    let runs = std::env::var("STEPFORGE_TRANSPORT_RUNS")
        .ok()
        .and_then(|v| v.parse().ok())
        .unwrap_or(11);
    let name = struct_name(&input);
    let (flatten, flat) = median_of(runs, || Input::flatten(input.clone()));
    let flat = flat?;
    // SAFETY: as in `expand`: the records live in `flat` for the call.
    let (core, output) = median_of(runs, || {
        Output(unsafe { stepforge_derive(flat.records.as_ptr(), flat.records.len()) })
    });
    let records = output.records();
    let (rebuild, stream) = median_of(runs, || flat.rebuild(records));
    let stream = stream?;
    let text = stream.to_string();
    let (parse, parsed) = median_of(runs, || text.parse::<TokenStream>());
    parsed.map_err(|e| format!("the output's text does not parse: {e}"))?;
    let mut user = vec![0; records.len() + 1];
    for (k, r) in records.iter().enumerate() {
        user[k + 1] = user[k] + (r.span != 0) as usize;
    }
    let respanned = |sparse: bool| {
        let (time, result) = median_of(runs, || {
            let parsed = text.parse::<TokenStream>().unwrap();
            respan(&flat, records, sparse.then_some(&user[..]), parsed)
        });
        match result {
            Ok(_) => format!("{:.1}", time.as_nanos() as f64 / records.len() as f64),
            Err(e) => {
                eprintln!("TRANSPORT note: parse+respan not timed: {e}");
                "-".into()
            }
        }
    };
    // The host sends long runs of call-site trees as text records (kind 4);
    // then records are no longer tokens and the respan variants, which
    // walk records and tokens side by side, do not apply.
    let has_text = records.iter().any(|r| r.kind == 4);
    let (respan_all, respan_sparse) = if has_text {
        ("-".to_string(), "-".to_string())
    } else {
        (respanned(false), respanned(true))
    };
    let tokens = count_tokens(&stream).max(1);
    // Records with a user span: tokens inside SF_REPEAT records are not
    // counted, so this is below the share of the output tokens.
    let user_spans = records.iter().filter(|r| r.span != 0).count();
    let per_token = |d: std::time::Duration| format!("{:.1}", d.as_nanos() as f64 / tokens as f64);
    // One line per struct, `key=value` words, for bench/transport.sh.
    eprintln!(
        "TRANSPORT struct={name} input_records={} records={} tokens={tokens} user_span_pct={:.1} runs={runs} \
         flatten_us={:.0} core_ms={:.2} rebuild_ms={:.2} parse_ms={:.2} \
         core_ns={} rebuild_ns={} parse_ns={} respan_ns={respan_all} sparse_ns={respan_sparse} \
         text_bytes={}",
        flat.records.len(),
        records.len(),
        100.0 * user_spans as f64 / tokens as f64,
        flatten.as_secs_f64() * 1e6,
        core.as_secs_f64() * 1e3,
        rebuild.as_secs_f64() * 1e3,
        parse.as_secs_f64() * 1e3,
        per_token(core),
        per_token(rebuild),
        per_token(parse),
        text.len(),
    );
    Ok(())
}

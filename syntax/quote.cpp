/*
 * Expands token templates in two stages. The first use lexes the template's text and compiles it
 * to a flat list of ops, which is published once and then shared by later renders. Each render
 * walks that list, copying fixed tokens, splicing in arguments by name and running repeated bodies
 * once per list element. Groups are flat Open/Close pairs, so only repetitions make the walk
 * recurse.
 */
#include "quote.h"

#include "lexer.h"

namespace syntax {

namespace {

using Op = Template::Op;

Op make_op(Op::Kind kind) {
    Op op;
    op.kind = kind;
    return op;
}

// Compiles tokens [i, end) into ops; groups become Open/Close pairs.
void compile(const Vec<Token>& t, size_t i, size_t end, Vec<Op>& ops) {
    while (i < end) {
        const Token& tok = t[i];
        // A `#` that starts neither a variable nor a repetition falls through to a fixed token, so
        // the `#` of `#[attr]` is kept.
        if (tok.is_punct('#') && i + 1 < end) {
            const Token& next = t[i + 1];
            if (next.is_ident()) {
                ops.push_back(make_op(Op::Var));
                ops.back().name = next.text;
                i += 2;
                continue;
            }
            if (next.is_group(Delimiter::Parenthesis)) {
                size_t after = next.tree_end(i + 1);
                bool star_now = after < end && t[after].is_punct('*');
                // In `#(#x),*` the token after the group is the separator and two tokens are
                // skipped; in `#(#x)*` only the star is. A star directly after the group always
                // ends the repetition, so `*` can't be a separator.
                bool sep_star = after + 1 < end && t[after].is_punct() && t[after + 1].is_punct('*');
                if (star_now || sep_star) {
                    // Kept as an index because the nested compile appends to ops, which may move
                    // its elements.
                    size_t rep = ops.size();
                    ops.push_back(make_op(Op::Repeat));
                    ops.back().has_sep = sep_star && !star_now;
                    if (ops[rep].has_sep) ops[rep].tok = t[after];
                    compile(t, i + 2, after, ops);
                    ops[rep].body_end = static_cast<uint32_t>(ops.size());
                    i = after + (ops[rep].has_sep ? 2 : 1);
                    continue;
                }
            }
        }
        if (tok.is_group()) {
            ops.push_back(make_op(Op::Open));
            ops.back().tok = tok;
            // The run reopens the group from its delimiter and span; its length depends on what
            // gets substituted.
            ops.back().tok.len = 0;
            size_t inner_end = tok.tree_end(i);
            compile(t, i + 1, inner_end, ops);
            ops.push_back(make_op(Op::Close));
            i = inner_end;
            continue;
        }
        ops.push_back(make_op(Op::Fixed));
        ops.back().tok = tok;
        ++i;
    }
}

// Compared as views, inline: most names differ in length.
const Arg* find(std::initializer_list<Arg> args, const Str& name) {
    std::string_view key(name.data(), name.size());
    for (const Arg& a : args)
        if (a.name.size() == key.size() && a.name == key) return &a;
    return nullptr;
}

// Runs ops [begin, end), reading list arguments at index iter. The open vector holds the handles
// of unclosed groups, innermost last. Outside a repetition iter is 0, so a list named there gives
// its first element.
void run(const Vec<Op>& ops, size_t begin, size_t end, std::initializer_list<Arg> args, size_t iter,
         TokenStream& out, Vec<size_t>& open) {
    for (size_t i = begin; i < end; ++i) {
        const Op& op = ops[i];
        switch (op.kind) {
        case Op::Fixed: out.toks.push_back(op.tok); break;
        case Op::Open: open.push_back(out.open_group(op.tok.delim, op.tok.span)); break;
        case Op::Close:
            out.close_group(open.back());
            open.pop_back();
            break;
        case Op::Var: {
            const Arg* a = find(args, op.name);
            // A name without a value renders nothing; the golden tests of
            // every generator would show it.
            if (!a) break;
            // A single value repeats on each pass, while a list shorter than the pass count
            // renders nothing once it runs out.
            if (a->one)
                out.append(*a->one);
            else if (iter < a->many->size())
                out.append((*a->many)[iter]);
            break;
        }
        case Op::Repeat: {
            // The repetition runs once per element of the lists it names.
            size_t count = 0;
            // Bodies lie flat, so this also sees variables of nested repetitions. The longest list
            // sets the count: lists of 2 and 3 elements give 3 passes, and a body naming no list
            // gives none.
            for (size_t k = i + 1; k < op.body_end; ++k) {
                if (ops[k].kind != Op::Var) continue;
                const Arg* a = find(args, ops[k].name);
                if (a && a->many) count = a->many->size() > count ? a->many->size() : count;
            }
            for (size_t n = 0; n < count; ++n) {
                if (n && op.has_sep) out.toks.push_back(op.tok);
                run(ops, i + 1, op.body_end, args, n, out, open);
            }
            // The loop's increment then lands on the first op after the body.
            i = op.body_end - 1;
            break;
        }
        }
    }
}

}  // namespace

const Template::Program& Template::program() const {
    // The acquire load pairs with the release in the exchange below, so a non-null pointer leads
    // to fully built ops.
    if (const Program* done = __atomic_load_n(&program_, __ATOMIC_ACQUIRE)) return *done;
    // Published only once whole. Of two threads compiling at once, the
    // first to publish wins and the other frees its own.
    auto* fresh = new Program;
    // Templates are the program's own text; the unit tests lex each one.
    if (auto lexed = lex(text_)) compile(lexed->toks, 0, lexed->toks.size(), fresh->ops);
    // The exchange succeeds only while the pointer is still null; on failure it stores the
    // winner's pointer here.
    const Program* published = nullptr;
    if (__atomic_compare_exchange_n(&program_, &published, fresh, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        return *fresh;
    delete fresh;
    return *published;
}

void Template::render(TokenStream& out, std::initializer_list<Arg> args) const {
    const Vec<Op>& ops = program().ops;
    Vec<size_t> open;
    run(ops, 0, ops.size(), args, 0, out, open);
}

}  // namespace syntax

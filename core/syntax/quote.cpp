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

// Whether the tokens at `i` start an interpolation: `#name`, or `#( ... )`
// then `*` or a separator and `*`.
bool interpolation_at(const Vec<Token>& t, size_t i, size_t end) {
    if (!t[i].is_punct('#') || i + 1 >= end) return false;
    const Token& next = t[i + 1];
    if (next.is_ident()) return true;
    if (!next.is_group(Delimiter::Parenthesis)) return false;
    size_t after = next.tree_end(i + 1);
    return (after < end && t[after].is_punct('*')) || (after + 1 < end && t[after].is_punct() && t[after + 1].is_punct('*'));
}

// Whether the tree at `i` holds no interpolation.
bool fixed_tree(const Vec<Token>& t, size_t i, size_t end) {
    if (interpolation_at(t, i, end)) return false;
    if (!t[i].is_group()) return true;
    for (size_t j = i + 1, e = t[i].tree_end(i); j < e; j = t[j].tree_end(j))
        if (!fixed_tree(t, j, e)) return false;
    return true;
}

// The end of the run of whole fixed trees from `i`.
size_t fixed_run_end(const Vec<Token>& t, size_t i, size_t end) {
    size_t run = i;
    while (run < end && fixed_tree(t, run, end)) run = t[run].tree_end(run);
    return run;
}

// A Fixed op's code while the program's blocks still grow: where its
// tokens and its text start in them.
struct PendingCode {
    size_t op, token, text;
};

// The program under construction.
struct Compiling {
    Vec<Op>& ops;
    Vec<Token>& fixed;
    Str& printed;
    Vec<PendingCode> pending;
};

// Compiles tokens [i, end) into ops: a run of fixed trees becomes one Fixed
// op, a group holding an interpolation an Open/Close pair.
void compile(const Vec<Token>& t, size_t i, size_t end, Compiling& c) {
    while (i < end) {
        const Token& tok = t[i];
        if (size_t run = fixed_run_end(t, i, end); run > i) {
            Op op = make_op(Op::Fixed);
            op.code.count = static_cast<uint32_t>(run - i);
            // The joint punctuation marks that end it: their spacing leans
            // on what comes after them.
            for (size_t k = run; k > i && t[k - 1].is_punct() && t[k - 1].joint(); --k) ++op.code.joint_tail;
            c.pending.push_back({c.ops.size(), c.fixed.size(), c.printed.size()});
            c.fixed.insert(c.fixed.end(), t.data() + i, t.data() + run);
            op.code.edge = append_code(c.printed, t.data() + i, t.data() + run);
            c.ops.push_back(std::move(op));
            i = run;
            continue;
        }
        const Token& next = t[i + 1];  // an interpolation, or a group holding one
        if (tok.is_punct('#') && next.is_ident()) {
            c.ops.push_back(make_op(Op::Var));
            c.ops.back().name = next.text;
            i += 2;
            continue;
        }
        if (tok.is_punct('#')) {
            // A repetition, `#( ... ) sep *` or `#( ... ) *`.
            size_t after = next.tree_end(i + 1);
            size_t rep = c.ops.size();
            c.ops.push_back(make_op(Op::Repeat));
            c.ops.back().has_sep = !t[after].is_punct('*');
            if (c.ops[rep].has_sep) c.ops[rep].tok = t[after];
            compile(t, i + 2, after, c);
            c.ops[rep].body_end = static_cast<uint32_t>(c.ops.size());
            i = after + (c.ops[rep].has_sep ? 2 : 1);
            continue;
        }
        c.ops.push_back(make_op(Op::Open));
        c.ops.back().tok = tok;
        c.ops.back().tok.len = 0;
        size_t inner_end = tok.tree_end(i);
        compile(t, i + 1, inner_end, c);
        c.ops.push_back(make_op(Op::Close));
        i = inner_end;
    }
}

// Compared as views, inline: most names differ in length.
const Arg* find(std::initializer_list<Arg> args, const Str& name) {
    syntax::StrView key(name.data(), name.size());
    for (const Arg& a : args)
        if (a.name.size() == key.size() && a.name == key) return &a;
    return nullptr;
}

// What differs between rendering into a token stream and into an Output.
void write_fixed(const Op& op, TokenStream& out) { out.append(op.code.tokens, op.code.tokens + op.code.count); }
void write_fixed(const Op& op, Output& out) { out.code(op.code); }
void write_token(const Token& t, TokenStream& out) { out.toks.push_back(t); }
void write_token(const Token& t, Output& out) { out.token(t.kind, t.text.view(), t.spacing, t.span); }
void write_written(const Arg&, TokenStream&) {}
void write_written(const Arg& a, Output& out) {
    if (a.written)
        out.append(*a.written);
    else
        (*a.writer)(out);
}

template <class Out>
void run(const Vec<Op>& ops, size_t begin, size_t end, std::initializer_list<Arg> args, size_t iter, Out& out,
         Vec<size_t>& open) {
    for (size_t i = begin; i < end; ++i) {
        const Op& op = ops[i];
        switch (op.kind) {
        case Op::Fixed: write_fixed(op, out); break;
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
            if (a->one)
                out.append(*a->one);
            else if (a->written || a->writer)
                write_written(*a, out);
            else if (iter < a->many->size())
                out.append((*a->many)[iter]);
            break;
        }
        case Op::Repeat: {
            // The repetition runs once per element of the lists it names.
            size_t count = 0;
            for (size_t k = i + 1; k < op.body_end; ++k) {
                if (ops[k].kind != Op::Var) continue;
                const Arg* a = find(args, ops[k].name);
                if (a && a->many) count = a->many->size() > count ? a->many->size() : count;
            }
            for (size_t n = 0; n < count; ++n) {
                if (n && op.has_sep) write_token(op.tok, out);
                run(ops, i + 1, op.body_end, args, n, out, open);
            }
            i = op.body_end - 1;
            break;
        }
        }
    }
}

}  // namespace

const Template::Program& Template::program() const {
    if (const Program* done = __atomic_load_n(&program_, __ATOMIC_ACQUIRE)) return *done;
    // Published only once whole. Of two threads compiling at once, the
    // first to publish wins and the other frees its own.
    auto* fresh = new Program;
    // Templates are the program's own text; the unit tests lex each one.
    if (auto lexed = lex(text_)) {
        Compiling c{fresh->ops, fresh->fixed, fresh->printed, {}};
        compile(lexed->toks, 0, lexed->toks.size(), c);
        // The blocks no longer grow: each op's code can point into them.
        for (size_t k = 0; k < c.pending.size(); ++k) {
            const PendingCode& p = c.pending[k];
            size_t text_end = k + 1 < c.pending.size() ? c.pending[k + 1].text : fresh->printed.size();
            Code& code = fresh->ops[p.op].code;
            code.tokens = fresh->fixed.data() + p.token;
            code.text = syntax::StrView(fresh->printed).substr(p.text, text_end - p.text);
        }
    }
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

void Template::render(Output& out, std::initializer_list<Arg> args) const {
    const Vec<Op>& ops = program().ops;
    Vec<size_t> open;
    run(ops, 0, ops.size(), args, 0, out, open);
}

}  // namespace syntax

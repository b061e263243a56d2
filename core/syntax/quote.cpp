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

// Texts of Text tokens waiting for the program's printed block to stop
// growing: the op, and where the text is in the block.
struct PendingText {
    size_t op, offset, size;
};

// The end of the run of whole fixed trees from `i`, without the joint
// punctuation at its end (whose spacing leans on what follows).
size_t fixed_run_end(const Vec<Token>& t, size_t i, size_t end) {
    size_t run = i, last_plain = i;
    while (run < end && fixed_tree(t, run, end)) {
        bool joint = t[run].is_punct() && t[run].joint();
        run = t[run].tree_end(run);
        if (!joint) last_plain = run;
    }
    return last_plain;
}

// Compiles tokens [i, end) into ops; groups become Open/Close pairs, and a
// long enough run of fixed trees one Fixed op holding a Text token.
void compile(const Vec<Token>& t, size_t i, size_t end, Vec<Op>& ops, Str& printed, Vec<PendingText>& pending) {
    while (i < end) {
        const Token& tok = t[i];
        if (size_t run = fixed_run_end(t, i, end); run - i >= kMinTextTokens) {
            size_t offset = printed.size();
            append_text(printed, t.data() + i, t.data() + run);
            ops.push_back(make_op(Op::Fixed));
            ops.back().tok.kind = TokenKind::Text;
            ops.back().tok.len = static_cast<uint32_t>(run - i);
            pending.push_back({ops.size() - 1, offset, printed.size() - offset});
            i = run;
            continue;
        }
        if (interpolation_at(t, i, end)) {
            const Token& next = t[i + 1];
            if (next.is_ident()) {
                ops.push_back(make_op(Op::Var));
                ops.back().name = next.text;
                i += 2;
                continue;
            }
            // A repetition, `#( ... ) sep *` or `#( ... ) *`.
            size_t after = next.tree_end(i + 1);
            size_t rep = ops.size();
            ops.push_back(make_op(Op::Repeat));
            ops.back().has_sep = !t[after].is_punct('*');
            if (ops[rep].has_sep) ops[rep].tok = t[after];
            compile(t, i + 2, after, ops, printed, pending);
            ops[rep].body_end = static_cast<uint32_t>(ops.size());
            i = after + (ops[rep].has_sep ? 2 : 1);
            continue;
        }
        if (tok.is_group()) {
            ops.push_back(make_op(Op::Open));
            ops.back().tok = tok;
            ops.back().tok.len = 0;
            size_t inner_end = tok.tree_end(i);
            compile(t, i + 1, inner_end, ops, printed, pending);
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
            if (a->one)
                out.append(*a->one);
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
                if (n && op.has_sep) out.toks.push_back(op.tok);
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
        Vec<PendingText> pending;
        compile(lexed->toks, 0, lexed->toks.size(), fresh->ops, fresh->printed, pending);
        std::string_view printed = fresh->printed;
        for (const PendingText& p : pending) fresh->ops[p.op].tok.text = TokenText::borrowed(printed.substr(p.offset, p.size));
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

}  // namespace syntax

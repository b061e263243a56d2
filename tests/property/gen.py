#!/usr/bin/env python3
"""Random structs deriving Stepforge, with the values their builders must give.

From a seed, `generate` writes structs with random field types (std types and
the struct's own lifetime, type and const parameters) and random valid option
combinations, each with a test function that builds values through the
builder in random setter orders and asserts every field against the value
predicted here. `misuse_cases` turns a sample of them into programs that must
not compile: a setter called twice, a required field left unset, or an
invalid option, each with the diagnostic rustc has to show.

The options that name the generated API (the builder method, type and build
method, setter prefixes and suffixes, fallback setters) are drawn from a
random stream of their own, so that a seed gives the same structs otherwise.

Run alone it writes the files for inspection:
    gen.py --seed 7 --count 20 --out /tmp/prop
"""
import argparse
import json
import os
import random

# ---------------------------------------------------------------------------
# Rust literals


def rs_char_escape(ch, quote):
    if ch == "\\":
        return "\\\\"
    if ch == quote:
        return "\\" + quote
    if ch == "\n":
        return "\\n"
    if ch == "\t":
        return "\\t"
    if ord(ch) < 0x20 or ord(ch) == 0x7F:
        return "\\u{%x}" % ord(ch)
    return ch


def rs_str(s):
    return '"' + "".join(rs_char_escape(c, '"') for c in s) + '"'


def rs_char(c):
    return "'" + rs_char_escape(c, "'") + "'"


def rs_code_string(g, code):
    """`code` as a string literal for `default_code`: raw when possible."""
    r = g.random()
    if r < 0.1:
        code = "/* from a string */ " + code
    elif r < 0.2:
        code = "\n    " + code + "\n"
    if g.random() < 0.3 and '"#' not in code and "\r" not in code:
        return 'r#"' + code + '"#'
    return rs_str(code)


INT_BITS = {"u8": 8, "u16": 16, "u32": 32, "u64": 64, "usize": 64, "i8": 8, "i16": 16, "i32": 32, "i64": 64}


def wrap(v, name):
    bits = INT_BITS[name]
    v &= (1 << bits) - 1
    if name.startswith("i") and v >= 1 << (bits - 1):
        v -= 1 << bits
    return v


class Some:
    """`Some(v)`; `None` is Python's None."""

    def __init__(self, v):
        self.v = v

    def __eq__(self, other):
        return isinstance(other, Some) and self.v == other.v

    def __repr__(self):
        return "Some(%r)" % (self.v,)


ALPHABET = "abcdefxyz_ 0123456789"
SPICE = ['"', "\\", "\n", "\t", "'", "{", "}", "#", "é", "✓", "𝄞", "\x01", "ß"]


def rand_string(g, maxlen=6):
    out = []
    for _ in range(g.randint(0, maxlen)):
        out.append(g.choice(SPICE) if g.random() < 0.15 else g.choice(ALPHABET))
    return "".join(out)


def rand_char(g):
    return g.choice(SPICE) if g.random() < 0.4 else g.choice("abcxyz09")


# ---------------------------------------------------------------------------
# Types. `text` is the type as written in the struct (it may name the
# struct's parameters); values are Python values of the concrete type.


class Ty:
    copy = False  # usable by value twice in generated code
    option = False
    is_bool = False
    kind = "?"

    def has_default(self):
        return False

    def default_value(self):
        raise NotImplementedError

    def into_arg(self, g, v):
        """An argument for an `impl Into<Self>` setter that converts to v."""
        return self.lit(v)

    def literal_default(self, g):
        """(expression, value) usable as `default = ...`, or None."""
        v = self.rand(g)
        return self.lit(v), v

    def uses(self):
        return set()


class IntTy(Ty):
    copy = True

    def __init__(self, name, spelling=None):
        self.name = name
        self.kind = "int"
        self.ctext = name
        self.text = spelling or name

    def rand(self, g):
        bits = INT_BITS[self.name]
        if self.name.startswith("i"):
            lim = min(1 << (bits - 1), 10**12)
            return g.choice([0, 1, -1, g.randint(-lim, lim - 1), g.randint(-100, 100)])
        lim = min(1 << bits, 10**12)
        return g.choice([0, 1, lim - 1, g.randint(0, lim - 1), g.randint(0, 100)])

    def lit(self, v):
        spelled = str(abs(v))
        if abs(v) > 9999 and v % 7 == 0:
            spelled = "{:_}".format(abs(v))
        elif abs(v) > 15 and v % 5 == 0:
            spelled = "0x%X" % abs(v)
        return ("-" if v < 0 else "") + spelled + self.name

    def has_default(self):
        return True

    def default_value(self):
        return 0

    def into_arg(self, g, v):
        smaller = {"i64": ["i32", "u8", "i16"], "u16": ["u8"], "u32": ["u16", "u8"], "i32": ["i16", "u8"]}
        opts = [self.lit(v)]
        for s in smaller.get(self.name, []):
            if wrap(v, s) == v:
                opts.append(IntTy(s).lit(v))
        if v in (0, 1) and self.name != "usize":
            opts.append("true" if v else "false")
        return g.choice(opts)


class StringTy(Ty):
    kind = "string"
    ctext = "String"

    def __init__(self, spelling="String"):
        self.text = spelling

    def rand(self, g):
        return rand_string(g)

    def lit(self, v):
        return "String::from(%s)" % rs_str(v)

    def has_default(self):
        return True

    def default_value(self):
        return ""

    def into_arg(self, g, v):
        opts = [rs_str(v), self.lit(v), rs_str(v) + ".to_string()"]
        if len(v) == 1:
            opts.append(rs_char(v))
        return g.choice(opts)

    def literal_default(self, g):
        v = rand_string(g)
        return g.choice(["%s.to_string()", "String::from(%s)", "%s.into()"]) % rs_str(v), v


class CharTy(Ty):
    kind = "char"
    copy = True
    text = ctext = "char"

    def rand(self, g):
        return rand_char(g)

    def lit(self, v):
        return rs_char(v)

    def has_default(self):
        return True

    def default_value(self):
        return "\0"


class BoolTy(Ty):
    kind = "bool"
    copy = True
    is_bool = True
    text = ctext = "bool"

    def rand(self, g):
        return g.random() < 0.5

    def lit(self, v):
        return "true" if v else "false"

    def has_default(self):
        return True

    def default_value(self):
        return False


class VecTy(Ty):
    kind = "vec"

    def __init__(self, elem):
        self.elem = elem
        self.text = "Vec<%s>" % elem.text
        self.ctext = "Vec<%s>" % elem.ctext

    def uses(self):
        return self.elem.uses()

    def rand(self, g):
        return [self.elem.rand(g) for _ in range(g.randint(0, 3))]

    def lit(self, v):
        if not v:
            return "Vec::<%s>::new()" % self.elem.ctext
        return "vec![%s]" % ", ".join(self.elem.lit(x) for x in v)

    def has_default(self):
        return True

    def default_value(self):
        return []

    def literal_default(self, g):
        if isinstance(self.elem, ParamTy):
            return "Vec::new()", []
        return Ty.literal_default(self, g)

    def into_arg(self, g, v):
        if isinstance(self.elem, IntTy) and v:
            items = ", ".join(self.elem.lit(x) for x in v)
            return g.choice(["[%s]" % items, "&[%s][..]" % items, self.lit(v)])
        return self.lit(v)


class OptionTy(Ty):
    kind = "option"
    option = True
    SPELLINGS = ["Option<%s>", "Option<%s>", "std::option::Option<%s>", "::core::option::Option<%s>"]

    def __init__(self, inner, spelling="Option<%s>"):
        self.inner = inner
        self.text = spelling % inner.text
        self.ctext = "Option<%s>" % inner.ctext
        self.copy = inner.copy

    def uses(self):
        return self.inner.uses()

    def rand(self, g):
        return None if g.random() < 0.3 else Some(self.inner.rand(g))

    def lit(self, v):
        if v is None:
            return "None::<%s>" % self.inner.ctext
        return "Some(%s)" % self.inner.lit(v.v)

    def has_default(self):
        return True

    def default_value(self):
        return None

    def literal_default(self, g):
        if isinstance(self.inner, ParamTy):
            return "None", None
        return Ty.literal_default(self, g)

    def into_arg(self, g, v):
        if v is not None and g.random() < 0.7:
            return self.inner.lit(v.v)  # T: Into<Option<T>>
        return self.lit(v)


class TupleTy(Ty):
    kind = "tuple"
    copy = True
    text = ctext = "(u8, char)"

    def rand(self, g):
        return (IntTy("u8").rand(g), rand_char(g))

    def lit(self, v):
        return "(%s, %s)" % (IntTy("u8").lit(v[0]), rs_char(v[1]))

    def has_default(self):
        return True

    def default_value(self):
        return (0, "\0")


class ArrayTy(Ty):
    kind = "array"
    copy = True
    ctext = "[i32; 3]"

    def __init__(self, spelling="[i32; 3]"):
        self.text = spelling

    def rand(self, g):
        return [g.randint(-1000, 1000) for _ in range(3)]

    def lit(self, v):
        return "[%s]" % ", ".join(IntTy("i32").lit(x) for x in v)

    def has_default(self):
        return True

    def default_value(self):
        return [0, 0, 0]


class UnitTy(Ty):
    kind = "unit"
    copy = True
    text = ctext = "()"

    def rand(self, g):
        return ()

    def lit(self, v):
        return "()"

    def has_default(self):
        return True

    def default_value(self):
        return ()


class OneTupleTy(Ty):
    """`(u8,)`: the comma is what makes it a tuple."""

    kind = "onetuple"
    copy = True
    text = ctext = "(u8,)"

    def rand(self, g):
        return (g.randint(0, 255),)

    def lit(self, v):
        return "(%du8,)" % v[0]

    def has_default(self):
        return True

    def default_value(self):
        return (0,)


class SelfBoxTy(Ty):
    """`Option<Box<Self>>`, always None here: `Self` must name the struct
    wherever the derive copies the type."""

    kind = "selfbox"
    text = "Option<Box<Self>>"
    ctext = None

    def rand(self, g):
        return None

    def lit(self, v):
        return "None"

    def has_default(self):
        return True

    def default_value(self):
        return None


class MapTy(Ty):
    kind = "map"

    def __init__(self, spelling):
        self.path = spelling
        self.text = self.ctext = spelling + "<String, u8>"

    def rand(self, g):
        return {rand_string(g, 3): g.randint(0, 255) for _ in range(g.randint(0, 3))}

    def lit(self, v):
        if not v:
            return "%s::<String, u8>::new()" % self.path
        pairs = ", ".join("(String::from(%s), %s)" % (rs_str(k), IntTy("u8").lit(x)) for k, x in sorted(v.items()))
        return "%s::from([%s])" % (self.path, pairs)

    def has_default(self):
        return True

    def default_value(self):
        return {}


class RefStrTy(Ty):
    kind = "refstr"
    copy = True

    def __init__(self, lt):
        self.lt = lt
        self.text = "&%s str" % lt
        self.ctext = "&str"

    def uses(self):
        return {self.lt}

    def rand(self, g):
        return rand_string(g)

    def lit(self, v):
        return rs_str(v)

    def has_default(self):
        return True

    def default_value(self):
        return ""


class RefSliceTy(Ty):
    kind = "refslice"
    copy = True

    def __init__(self, lt):
        self.lt = lt
        self.text = "&%s [u8]" % lt
        self.ctext = "&[u8]"

    def uses(self):
        return {self.lt}

    def rand(self, g):
        return [g.randint(0, 255) for _ in range(g.randint(0, 4))]

    def lit(self, v):
        return "&[%s][..]" % ", ".join("%du8" % x for x in v)

    def has_default(self):
        return True

    def default_value(self):
        return []


class ParamTy(Ty):
    """A type parameter of the struct, instantiated with `inst` at use sites."""

    kind = "param"

    def __init__(self, name, inst, default_bound):
        self.name = name
        self.inst = inst
        self.default_bound = default_bound
        self.lt_bound = None
        self.text = name
        self.ctext = inst.ctext

    def uses(self):
        return {self.name}

    def rand(self, g):
        return self.inst.rand(g)

    def lit(self, v):
        return self.inst.lit(v)

    def has_default(self):
        return self.default_bound

    def default_value(self):
        return self.inst.default_value()

    def literal_default(self, g):
        if self.default_bound and g.random() < 0.5:
            return "%s::default()" % self.name, self.inst.default_value()
        return None


class ConstArrayTy(Ty):
    """`[u8; N]` with the struct's const parameter N."""

    kind = "constarray"
    copy = True

    def __init__(self, param, n):
        self.param = param
        self.n = n
        self.text = "[u8; %s]" % param
        self.ctext = "[u8; %d]" % n

    def uses(self):
        return {self.param}

    def rand(self, g):
        return [g.randint(0, 255) for _ in range(self.n)]

    def lit(self, v):
        return "[%s]" % ", ".join("%du8" % x for x in v)

    def literal_default(self, g):
        b = g.randint(0, 255)
        return "[%du8; %s]" % (b, self.param), [b] * self.n


# ---------------------------------------------------------------------------
# Default expressions built from an earlier field's final value `{a}`.
# Each recipe: (source test, target test, template, value function).


def utf8_len(s):
    return len(s.encode("utf-8"))


RECIPES = [
    (lambda s: s.kind == "int", lambda d: d.kind == "int" and d.name == "u8",
     "({a} as u8).wrapping_add(3)", lambda v, d: wrap(wrap(v, "u8") + 3, "u8")),
    (lambda s: s.kind == "int", lambda d: d.kind == "int" and d.name == "i64",
     "{a} as i64 * 3 - 1", lambda v, d: v * 3 - 1),
    (lambda s: s.kind == "int", lambda d: d.kind == "string",
     "{a}.to_string()", lambda v, d: str(v)),
    (lambda s: s.kind == "int", lambda d: d.kind == "bool",
     "{a} % 2 == 0", lambda v, d: v % 2 == 0),
    (lambda s: s.kind == "int", lambda d: d.kind == "vec" and d.elem.kind == "int" and d.elem.name == "u32",
     "vec![{a} as u32; 2]", lambda v, d: [wrap(v, "u32")] * 2),
    (lambda s: s.kind == "int", lambda d: d.kind == "option" and d.inner.kind == "int" and d.inner.name == "u16",
     "Some({a} as u16)", lambda v, d: Some(wrap(v, "u16"))),
    (lambda s: s.kind == "int", lambda d: d.kind == "constarray",
     "[{a} as u8; %(N)s]", lambda v, d: [wrap(v, "u8")] * d.n),
    (lambda s: s.kind == "string", lambda d: d.kind == "int" and d.name == "u8",
     "{a}.len() as u8", lambda v, d: wrap(utf8_len(v), "u8")),
    (lambda s: s.kind == "string", lambda d: d.kind == "string",
     "format!(\"{}<{}>\", {a}, {a}.chars().count())", lambda v, d: "%s<%d>" % (v, len(v))),
    (lambda s: s.kind == "string", lambda d: d.kind == "string",
     "{a}.chars().rev().collect::<String>()", lambda v, d: v[::-1]),
    (lambda s: s.kind == "string", lambda d: d.kind == "bool",
     "{a}.is_empty()", lambda v, d: v == ""),
    (lambda s: s.kind == "refstr", lambda d: d.kind == "string",
     "{a}.to_string() + \"!\"", lambda v, d: v + "!"),
    (lambda s: s.kind == "refstr", lambda d: d.kind == "refstr",
     "if {a}.is_empty() { \"empty\" } else { {a} }", lambda v, d: v if v else "empty"),
    (lambda s: s.kind == "char", lambda d: d.kind == "string",
     "{a}.to_string().repeat(2)", lambda v, d: v * 2),
    (lambda s: s.kind == "char", lambda d: d.kind == "int" and d.name == "u8",
     "{a} as u8", lambda v, d: ord(v) & 0xFF),
    (lambda s: s.kind == "bool", lambda d: d.kind == "bool",
     "!{a}", lambda v, d: not v),
    (lambda s: s.kind == "bool", lambda d: d.kind == "string",
     "{a}.to_string()", lambda v, d: "true" if v else "false"),
    (lambda s: s.kind == "vec", lambda d: d.kind == "int" and d.name == "u8",
     "{a}.len() as u8", lambda v, d: len(v)),
    (lambda s: s.kind == "vec" and s.elem.kind == "int", lambda d: d.kind == "vec" and d.elem.kind == "int" and d.elem.name == "u32",
     "{a}.iter().map(|x| (*x as u32).wrapping_add(1)).collect()", lambda v, d: [wrap(wrap(x, "u32") + 1, "u32") for x in v]),
    (lambda s: s.kind == "option" and s.inner.kind == "int", lambda d: d.kind == "bool",
     "{a}.is_some()", lambda v, d: v is not None),
    (lambda s: s.kind == "option" and s.inner.kind == "int" and s.inner.name == "u16",
     lambda d: d.kind == "option" and d.inner.kind == "int" and d.inner.name == "u16",
     "{a}.map(|x| x / 2)", lambda v, d: None if v is None else Some(v.v // 2)),
    (lambda s: s.kind == "tuple", lambda d: d.kind == "int" and d.name == "u8",
     "{a}.0", lambda v, d: v[0]),
    (lambda s: s.kind == "tuple", lambda d: d.kind == "string",
     "{a}.1.to_string()", lambda v, d: v[1]),
    (lambda s: s.kind == "array", lambda d: d.kind == "int" and d.name == "i64",
     "{a}.iter().map(|&x| x as i64).sum::<i64>()", lambda v, d: sum(v)),
    (lambda s: s.kind == "array", lambda d: d.kind == "array",
     "{a}.map(|x| x - 1)", lambda v, d: [x - 1 for x in v]),
    (lambda s: s.kind == "map", lambda d: d.kind == "int" and d.name == "u8",
     "{a}.len() as u8", lambda v, d: len(v)),
    (lambda s: s.kind == "map", lambda d: d.kind == "bool",
     "{a}.contains_key(\"a\")", lambda v, d: "a" in v),
    (lambda s: s.kind == "refslice", lambda d: d.kind == "int" and d.name == "u8",
     "{a}.len() as u8", lambda v, d: len(v)),
    (lambda s: s.kind == "refslice", lambda d: d.kind == "vec" and d.elem.kind == "int" and d.elem.name == "u32",
     "{a}.iter().map(|&b| b as u32).collect()", lambda v, d: list(v)),
    (lambda s: s.kind == "constarray", lambda d: d.kind == "constarray",
     "{a}.map(|b| b.wrapping_mul(2))", lambda v, d: [wrap(x * 2, "u8") for x in v]),
    (lambda s: s.kind == "constarray", lambda d: d.kind == "int" and d.name == "u8",
     "{a}[0]", lambda v, d: v[0]),
    (lambda s: s.kind == "param", lambda d: d.kind == "param",
     "{a}.clone()", lambda v, d: v),
    (lambda s: s.kind == "param", lambda d: d.kind == "vec" and d.elem.kind == "param",
     "vec![{a}.clone(); 2]", lambda v, d: [v, v]),
    (lambda s: s.kind == "param", lambda d: d.kind == "option" and d.inner.kind == "param",
     "Some({a}.clone())", lambda v, d: Some(v)),
]


def recipes_between(src, dst):
    """The recipes that turn a value of `src` into one of `dst`."""

    def same_names(a, b):
        # A recipe over type parameters keeps to one parameter, and one
        # over references to one lifetime.
        if a.kind == "param":
            target = b if b.kind == "param" else getattr(b, "elem", getattr(b, "inner", None))
            return isinstance(target, ParamTy) and target.name == a.name
        if b.kind == "refstr" and a.kind == "refstr":
            return a.lt == b.lt
        return True

    return [(tpl, fn) for sp, dp, tpl, fn in RECIPES if sp(src) and dp(dst) and same_names(src, dst)]


# ---------------------------------------------------------------------------
# Transform closures per target type: (params, body, argument maker). The
# argument maker returns (argument expressions, resulting value).


def transforms_for(ty, names):
    """Closures producing `ty`; `names` are identifiers to use as parameter
    names (they include the struct's field names on purpose)."""
    p = names
    out = []
    k = ty.kind
    if k == "int" and ty.name == "u8":
        out.append(([(p[0], "u8")], "%s.wrapping_add(7)" % p[0],
                    lambda g: (lambda a: (["%du8" % a], wrap(a + 7, "u8")))(g.randint(0, 255))))
        out.append(([(p[0], "u8"), (p[1], "u8")], "%s.wrapping_mul(%s)" % (p[0], p[1]),
                    lambda g: (lambda a, b: (["%du8" % a, "%du8" % b], wrap(a * b, "u8")))(g.randint(0, 255), g.randint(0, 255))))
        out.append(([("(%s, %s)" % (p[0], p[1]), "(u8, u8)")], "%s ^ %s" % (p[0], p[1]),
                    lambda g: (lambda a, b: (["(%du8, %du8)" % (a, b)], a ^ b))(g.randint(0, 255), g.randint(0, 255))))
        out.append(([], "42", lambda g: ([], 42)))
        # Closure semantics: `return` leaves the closure, not the setter.
        out.append(([(p[0], "u8")], "{ if %s > 200 { return 200; } %s }" % (p[0], p[0]),
                    lambda g: (lambda a: (["%du8" % a], min(a, 200)))(g.randint(150, 255))))
        out.append(([("mut " + p[0], "u8")], "{ %s /= 2; %s }" % (p[0], p[0]),
                    lambda g: (lambda a: (["%du8" % a], a // 2))(g.randint(0, 255))))
        # A block body, and a return type (which needs one), are plain Rust.
        out.append(([(p[0], "u8")], "{ %s.wrapping_sub(1) }" % p[0],
                    lambda g: (lambda a: (["%du8" % a], wrap(a - 1, "u8")))(g.randint(0, 255))))
        out.append(([(p[0], "u8")], "-> u8 { %s ^ 0xFF }" % p[0],
                    lambda g: (lambda a: (["%du8" % a], a ^ 0xFF))(g.randint(0, 255))))
        out.append(([("&" + p[0], "&u8"), ("_", "u8")], "%s" % p[0],
                    lambda g: (lambda a, b: (["&%du8" % a, "%du8" % b], a))(g.randint(0, 255), g.randint(0, 255))))
    if k == "int" and ty.name == "i64":
        out.append(([(p[0], "i32"), (p[1], "i32")], "%s as i64 * %s as i64" % (p[0], p[1]),
                    lambda g: (lambda a, b: (["%di32" % a, "%di32" % b], a * b))(g.randint(-99999, 99999), g.randint(-99999, 99999))))
        out.append(([(p[0], "&str")], "%s.len() as i64" % p[0],
                    lambda g: (lambda s: ([rs_str(s)], utf8_len(s)))(rand_string(g))))
    if k == "string":
        out.append(([(p[0], "&str"), (p[1], "usize")], "%s.repeat(%s)" % (p[0], p[1]),
                    lambda g: (lambda s, n: ([rs_str(s), "%d" % n], s * n))(rand_string(g, 3), g.randint(0, 3))))
        out.append(([(p[0], "char")], "%s.to_string()" % p[0],
                    lambda g: (lambda c: ([rs_char(c)], c))(rand_char(g))))
        out.append(([(p[0], "Vec<&str>")], "%s.join(\"-\")" % p[0],
                    lambda g: (lambda xs: (["vec![%s]" % ", ".join(rs_str(x) for x in xs) if xs else "Vec::new()"], "-".join(xs)))(
                        [rand_string(g, 2) for _ in range(g.randint(0, 3))])))
        out.append(([], "\"fixed\".to_string()", lambda g: ([], "fixed")))
        out.append(([(p[0], "char"), (p[1], "usize")], "-> String { std::iter::repeat(%s).take(%s).collect() }" % (p[0], p[1]),
                    lambda g: (lambda c, n: ([rs_char(c), "%d" % n], c * n))(rand_char(g), g.randint(0, 3))))
    if k == "vec" and ty.elem.kind == "int" and ty.elem.name == "u32":
        out.append(([(p[0], "u32")], "(0..%s).collect()" % p[0],
                    lambda g: (lambda n: (["%du32" % n], list(range(n))))(g.randint(0, 5))))
        out.append(([(p[0], "&str")], "-> Vec<u32> { %s.chars().map(|c| c as u32).collect() }" % p[0],
                    lambda g: (lambda t: ([rs_str(t)], [ord(c) for c in t]))(rand_string(g))))
        out.append(([(p[0], "u32"), (p[1], "u32")], "vec![%s, %s]" % (p[0], p[1]),
                    lambda g: (lambda a, b: (["%du32" % a, "%du32" % b], [a, b]))(g.randint(0, 10**6), g.randint(0, 10**6))))
    if k == "option" and ty.inner.kind == "int" and ty.inner.name == "u16":
        out.append(([(p[0], "u16")], "if %s > 100 { None } else { Some(%s * 2) }" % (p[0], p[0]),
                    lambda g: (lambda v: (["%du16" % v], None if v > 100 else Some(v * 2)))(g.randint(0, 200))))
    if k == "tuple":
        out.append(([("(%s, %s)" % (p[0], p[1]), "(u8, char)")], "(%s, %s)" % (p[0], p[1]),
                    lambda g: (lambda a, c: (["(%du8, %s)" % (a, rs_char(c))], (a, c)))(g.randint(0, 255), rand_char(g))))
        out.append(([(p[0], "char")], "(%s.len_utf8() as u8, %s)" % (p[0], p[0]),
                    lambda g: (lambda c: ([rs_char(c)], (utf8_len(c), c)))(rand_char(g))))
    if k == "array":
        out.append(([(p[0], "i32")], "[%s, %s + 1, %s + 2]" % (p[0], p[0], p[0]),
                    lambda g: (lambda x: (["%di32" % x], [x, x + 1, x + 2]))(g.randint(-1000, 1000))))
    if k == "bool":
        out.append(([(p[0], "u8"), (p[1], "u8")], "%s < %s" % (p[0], p[1]),
                    lambda g: (lambda a, b: (["%du8" % a, "%du8" % b], a < b))(g.randint(0, 9), g.randint(0, 9))))
    if k == "map":
        out.append(([(p[0], "&str"), (p[1], "u8")], "%s::from([(%s.to_string(), %s)])" % (ty.path, p[0], p[1]),
                    lambda g: (lambda s, v: ([rs_str(s), "%du8" % v], {s: v}))(rand_string(g, 3), g.randint(0, 255))))
    if k == "param":
        t = ty.name
        out.append(([(p[0], t)], p[0], lambda g: (lambda v: ([ty.lit(v)], v))(ty.rand(g))))
        out.append(([(p[0], t), (p[1], t)], "if %s == %s { %s } else { %s }" % (p[0], p[1], p[1], p[0]),
                    lambda g: (lambda a, b: ([ty.lit(a), ty.lit(b)], a))(ty.rand(g), ty.rand(g))))
    if k == "vec" and ty.elem.kind == "param":
        e = ty.elem
        out.append(([(p[0], e.name), (p[1], "usize")], "vec![%s; %s]" % (p[0], p[1]),
                    lambda g: (lambda v, n: ([e.lit(v), "%d" % n], [v] * n))(e.rand(g), g.randint(0, 3))))
    if k == "option" and ty.inner.kind == "param":
        e = ty.inner
        out.append(([(p[0], e.name)], "Some(%s)" % p[0], lambda g: (lambda v: ([e.lit(v)], Some(v)))(e.rand(g))))
    if k == "refstr":
        lt = ty.lt
        out.append(([(p[0], "&%s str" % lt)], p[0], lambda g: (lambda s: ([rs_str(s)], s))(rand_string(g))))
    if k == "refslice":
        lt = ty.lt
        out.append(([(p[0], "&%s [u8]" % lt)], "%s.split_at(%s.len() / 2).0" % (p[0], p[0]),
                    lambda g: (lambda b: (["&[%s][..]" % ", ".join("%du8" % x for x in b)], b[: len(b) // 2]))(
                        [g.randint(0, 255) for _ in range(g.randint(0, 5))])))
    if k == "constarray":
        out.append(([(p[0], "u8")], "[%s; %s]" % (p[0], ty.param),
                    lambda g: (lambda b: (["%du8" % b], [b] * ty.n))(g.randint(0, 255))))
    return out


# ---------------------------------------------------------------------------
# The struct model.

FIELD_NAMES = ["alpha", "beta", "count", "name", "items", "port", "label", "value", "data", "size", "x", "y",
               "fields", "phantom", "into", "default", "setter", "r#type", "r#match", "r#fn", "größe", "f",
               "state", "z9", "_under"]
PARAM_NAMES = ["T", "U", "V", "Item", "F"]


def bare(name):
    return name[2:] if name.startswith("r#") else name


class Field:
    def __init__(self, name, ty):
        self.name = name
        self.ty = ty
        # What the field should end up as.
        self.default = None  # None (required) | ("default",) | ("expr", text, fn) | ("code", text, fn) | ("panic",)
        self.shape = "plain"  # plain | strip_option | strip_bool | transform | skip
        self.into = False
        self.transform = None  # (params, body, argmaker)
        self.doc = None
        # How it is written: a list of attributes, each a list of items.
        self.attrs = []
        self.doc_comment = None
        self.other_attr = None
        self.vis = ""
        self.setter = name  # the setter's name as called
        self.fallback = None  # `strip_option(fallback = ...)`'s name

    @property
    def included(self):
        return self.shape != "skip"

    @property
    def required(self):
        return self.included and self.default is None and self.shape != "strip_bool"

    @property
    def optional(self):
        return self.included and not self.required


# Rust keywords a composed setter name may come out as (made raw).
RUST_KEYWORDS = {"as", "break", "const", "continue", "else", "enum", "extern", "false", "fn", "for", "if", "impl",
                 "in", "let", "loop", "match", "mod", "move", "mut", "pub", "ref", "return", "static", "struct",
                 "trait", "true", "type", "unsafe", "use", "where", "while", "async", "await", "dyn", "try", "gen"}


class Struct:
    def __init__(self, name):
        self.name = name
        self.fields = []
        self.params = []  # ("lt", "'a", bound|None) | ("ty", ParamTy, default_type_text|None) | ("const", "N", value, default|None) | ("cbool", "B", value, None)
        self.where = False
        self.fd = {"default": False, "into": False, "strip_option": False}
        self.fd_attrs = []  # struct-level builder attributes, as text
        self.other_attrs = []
        self.vis = ""
        self.module = None  # name of the module it lives in, or None
        self.where_no_trailing_comma = False
        self.derives = "Stepforge, Debug, PartialEq"
        self.doc = None
        self.self_const = False  # an `impl` with `const K: u8 = 7` that defaults may use as `Self::K`
        self.builder_method = "builder"
        self.builder_type = None  # renamed builder type
        self.build_method = "build"
        self.build_into = None  # None | "into" (bare) | "Box<Self>"
        self.prefix = None  # from field_defaults

    @property
    def builder(self):
        return self.builder_type or self.name + "Builder"

    def type_text(self, qualified=True):
        """The struct's type as a `let` annotation spells it."""
        args = []
        for p in self.params:
            if p[0] == "lt":
                args.append("'_")
            elif p[0] == "ty":
                args.append(p[1].inst.ctext)
            elif p[0] == "const":
                args.append(str(p[2]))
            elif p[0] == "cbool":
                args.append("true" if p[2] else "false")
        return (self.path() if qualified else self.name) + ("<%s>" % ", ".join(args) if args else "")

    def path(self):
        return (self.module + "::" if self.module else "") + self.name

    def turbofish(self):
        args = []
        for p in self.params:
            if p[0] == "ty":
                args.append(p[1].inst.ctext)
            elif p[0] == "const":
                args.append(str(p[2]))
            elif p[0] == "cbool":
                args.append("true" if p[2] else "false")
        return "::<%s>" % ", ".join(args) if args else ""

    def field(self, name):
        for f in self.fields:
            if f.name == name:
                return f
        raise KeyError(name)

    # -- rendering ------------------------------------------------------

    def render(self, extra=None):
        """The struct's source. `extra` = (field name or None, attribute
        text) appends one attribute to that field (or to the struct);
        returns (text, offset of the extra attribute in it or None)."""
        out = []
        mark = None
        if self.doc:
            out.append("/// %s\n" % self.doc)
        out.append("#[derive(%s)]\n" % self.derives)
        for a in self.fd_attrs:
            out.append(a + "\n")
        for a in self.other_attrs:
            out.append(a + "\n")
        if extra and extra[0] is None:
            mark = sum(len(s) for s in out)
            out.append(extra[1] + "\n")
        generics = self.render_generics()
        out.append("%sstruct %s%s" % (self.vis, self.name, generics[0]))
        if generics[1]:
            out.append("\nwhere\n" + generics[1])
        out.append(" {\n")
        for f in self.fields:
            if f.doc_comment:
                out.append("    /// %s\n" % f.doc_comment)
            for k, items in enumerate(f.attrs):
                if f.other_attr and k == 1:
                    out.append("    %s\n" % f.other_attr)
                out.append("    #[builder(%s)]\n" % ", ".join(items))
            if f.other_attr and len(f.attrs) < 2:
                out.append("    %s\n" % f.other_attr)
            if extra and extra[0] == f.name:
                out.append("    ")
                mark = sum(len(s) for s in out)
                out.append(extra[1] + "\n")
            out.append("    %s%s: %s,\n" % (f.vis, f.name, f.ty.text))
        out.append("}\n")
        if self.self_const:
            decl, where = self.render_generics(impl=True)
            args = "<%s>" % ", ".join(p[1].name if p[0] == "ty" else p[1] for p in self.params) if self.params else ""
            out.append("impl%s %s%s%s {\n    #[allow(dead_code)]\n    const K: u8 = 7;\n}\n"
                       % (decl, self.name, args, "\nwhere\n" + where if where else ""))
        return "".join(out), mark

    def render_generics(self, impl=False):
        if not self.params:
            return "", ""
        decl, where = [], []
        def bound(t):
            return ("Clone + ::std::fmt::Debug + PartialEq" + (" + Default" if t.default_bound else "")
                    + (" + " + t.lt_bound if t.lt_bound else ""))

        for p in self.params:
            if p[0] == "lt":
                if p[2] and self.where:
                    decl.append(p[1])
                    where.append("    %s: %s," % (p[1], p[2]))
                else:
                    decl.append(p[1] + (": " + p[2] if p[2] else ""))
            elif p[0] == "ty":
                t = p[1]
                d = " = %s" % p[2] if p[2] and not impl else ""
                if self.where:
                    decl.append(t.name + d)
                    where.append("    %s: %s," % (t.name, bound(t)))
                else:
                    decl.append("%s: %s%s" % (t.name, bound(t), d))
            else:
                d = " = %d" % p[3] if p[3] is not None and not impl else ""
                decl.append("const %s: %s%s" % (p[1], "bool" if p[0] == "cbool" else "usize", d))
        w = "\n".join(where)
        if where and self.where_no_trailing_comma:
            w = w[:-1]
        return "<%s>" % ", ".join(decl), w


# ---------------------------------------------------------------------------
# Generation of one struct.


class Gen:
    def __init__(self, seed):
        self.g = random.Random(seed)
        self.api = random.Random(seed ^ 0x5EEDA91)

    def pick_type(self, s):
        g = self.g
        pool = [
            lambda: IntTy("u8"), lambda: IntTy("i64"), lambda: StringTy(g.choice(["String", "String", "std::string::String"])),
            lambda: VecTy(IntTy("u32")),
            lambda: OptionTy(IntTy("u16"), g.choice(OptionTy.SPELLINGS)), lambda: TupleTy(), lambda: ArrayTy(),
            lambda: BoolTy(), lambda: BoolTy(), lambda: CharTy(),
            lambda: MapTy(g.choice(["std::collections::HashMap", "::std::collections::HashMap"])),
            lambda: OptionTy(StringTy(), g.choice(OptionTy.SPELLINGS)),
            lambda: g.choice([UnitTy(), OneTupleTy(), ArrayTy("[i32; 1 + 2]"),
                              VecTy(OptionTy(IntTy("u16"))), OptionTy(VecTy(IntTy("u32"))),
                              IntTy("u8", "<Vec<u8> as IntoIterator>::Item"),
                              OptionTy(IntTy("u8", "<Vec<u8> as IntoIterator>::Item")), SelfBoxTy()]),
        ]
        for p in s.params:
            if p[0] == "lt":
                pool += [lambda lt=p[1]: RefStrTy(lt), lambda lt=p[1]: RefSliceTy(lt), lambda lt=p[1]: OptionTy(RefStrTy(lt))]
            elif p[0] == "ty":
                pool += [lambda t=p[1]: t, lambda t=p[1]: t, lambda t=p[1]: VecTy(t), lambda t=p[1]: OptionTy(t)]
            elif p[0] == "const":
                pool += [lambda n=p: ConstArrayTy(n[1], n[2])] * 2
        return g.choice(pool)()

    def make_params(self, s):
        g = self.g
        if g.random() < 0.55:
            return
        if g.random() < 0.5:
            s.params.append(("lt", "'a", None))
            if g.random() < 0.3:
                s.params.append(("lt", "'b", "'a" if g.random() < 0.5 else None))
        lifetimes = [p[1] for p in s.params]
        kinds = []
        if g.random() < 0.6:
            kinds.append("ty")
            if g.random() < 0.25:
                kinds.append("ty")
        if g.random() < 0.45:
            kinds.append("const")
        if g.random() < 0.15:
            kinds.append("cbool")  # a const parameter that is not a length
        g.shuffle(kinds)
        names = g.sample(PARAM_NAMES, 2)
        consts = ["N", "M"]
        for k in kinds:
            if k == "ty":
                inst = g.choice([IntTy("u8"), StringTy(), IntTy("i64"), CharTy(), BoolTy()])
                t = ParamTy(names.pop(), inst, g.random() < 0.4)
                if lifetimes and g.random() < 0.3:
                    t.lt_bound = g.choice(lifetimes)
                s.params.append(("ty", t, None))
            elif k == "cbool":
                s.params.append(("cbool", "B", g.random() < 0.5, None))
            else:
                s.params.append(("const", consts.pop(0), g.randint(1, 4), None))
        # A trailing parameter may carry a default, which must not leak into impls.
        if s.params and s.params[-1][0] in ("ty", "const") and g.random() < 0.3:
            last = s.params[-1]
            if last[0] == "ty":
                s.params[-1] = ("ty", last[1], last[1].inst.ctext)
            else:
                s.params[-1] = ("const", last[1], last[2], g.randint(1, 4))
        s.where = g.random() < 0.3
        s.where_no_trailing_comma = g.random() < 0.5

    def struct(self, index):
        g = self.g
        s = Struct("S%d" % index)
        self.make_params(s)
        s.fd = {"default": g.random() < 0.3, "into": g.random() < 0.25, "strip_option": g.random() < 0.1}
        s.vis = g.choice(["", "", "pub ", "pub(crate) "])
        if g.random() < 0.2:
            s.module = "m%d" % index
            s.vis = g.choice(["pub ", "pub(crate) "])
        if g.random() < 0.2:
            s.doc = "A generated struct."
        s.derives = g.choice(["Stepforge, Debug, PartialEq", "Debug, PartialEq, Stepforge", "Debug, Stepforge, Clone, PartialEq"])
        if g.random() < 0.15:
            s.other_attrs.append('#[builder(builder_method_doc = "Starts one.")]')
        if g.random() < 0.1:
            s.other_attrs.append("#[builder(doc)]")
        if g.random() < 0.1:
            s.other_attrs.append('#[builder(builder_type_doc = "Builds one.", build_method_doc = "Finishes it.")]')
        # Now and then a wide one: from 24 fields on, the setters' lists of
        # the other fields cross to rustc in shared runs.
        nfields = g.randint(1, 8) if g.random() < 0.95 else g.randint(12, 32)
        if g.random() < 0.03:
            nfields = 0
        pool = FIELD_NAMES if nfields <= len(FIELD_NAMES) else FIELD_NAMES + ["w%d" % i for i in range(nfields)]
        names = g.sample(pool, nfields)
        if g.random() < 0.05:
            names.append("build")  # accepted while it has no setter
        s.self_const = g.random() < 0.15
        for n in names:
            s.fields.append(Field(n, IntTy("u8") if n == "build" else self.pick_type(s)))
        if any(f.ty.kind == "selfbox" for f in s.fields) and "Clone" not in s.derives:
            s.derives += ", Clone"  # a cloned builder clones the values set
        # Every lifetime and type parameter must be used by a field.
        used = set()
        for f in s.fields:
            used |= f.ty.uses()
        for p in s.params:
            key = p[1].name if p[0] == "ty" else p[1]
            if p[0] in ("lt", "ty") and key not in used:
                extra = Field(g.choice([n for n in FIELD_NAMES if n not in names] + ["extra%d" % len(s.fields)]), None)
                names.append(extra.name)
                extra.ty = RefStrTy(p[1]) if p[0] == "lt" else p[1]
                s.fields.insert(g.randint(0, len(s.fields)), extra)
        for i, f in enumerate(s.fields):
            self.choose_options(s, i, f)
            self.write_attrs(s, f)
            if s.module:
                f.vis = "pub "
            elif g.random() < 0.2:
                f.vis = g.choice(["pub ", "pub(crate) "])
            if g.random() < 0.15:
                f.doc_comment = "Field %s." % bare(f.name)
            if g.random() < 0.05:
                f.other_attr = g.choice(["#[allow(unused)]", '#[doc = "Set by the builder."]'])
        self.write_struct_attrs(s)
        self.choose_api(s)
        return s

    def choose_api(self, s):
        """Names for the generated API, affixes and fallbacks: each composed
        setter name has `with_`/`set_` before or `_is`/`_value` after the
        field's name, which no plain field name has, so names stay apart."""
        a = self.api
        api = []
        if a.random() < 0.2:
            s.builder_method = a.choice(["start", "r#new"])
            api.append("builder_method(%sname = %s)" % (a.choice(["", 'vis = "pub(crate)", ']), s.builder_method))
        if a.random() < 0.2:
            s.builder_type = s.name + "Draft"
            api.append("builder_type(name = %s)" % s.builder_type)
        if a.random() < 0.25:
            items = []
            if a.random() < 0.6:
                s.build_method = a.choice(["finish", "r#final"])
                items.append("name = %s" % s.build_method)
            if a.random() < 0.5:
                s.build_into = a.choice(["into", "Box<Self>"])
                items.append("into" if s.build_into == "into" else "into = Box<Self>")
            if a.random() < 0.3 or not items:
                items.insert(0, 'vis = "pub(crate)"')
            api.append("build_method(%s)" % ", ".join(items))
        if api:
            s.other_attrs.append("#[builder(%s)]" % ", ".join(api))
        prefix = s.prefix = a.choice(["with_", "set_"]) if a.random() < 0.15 else None
        if prefix:
            s.fd_attrs.append('#[builder(field_defaults(setter(prefix = "%s")))]' % prefix)
        for f in s.fields:
            own, suffix = prefix, None
            items = []
            r = a.random()
            # (`with__under` is no snake case, and the lint says so.)
            if prefix and (r < 0.2 or bare(f.name).startswith("_")):
                own = None
                items.append("!prefix")
            elif r < 0.35:
                suffix = a.choice(["_is", "_value"])
                items.append('suffix = "%s"' % suffix)
            if f.shape == "strip_option" and a.random() < 0.4:
                f.fallback = bare(f.name) + "_or_none"
                items += ["!strip_option", "strip_option(fallback = %s)" % f.fallback]
            if items:
                f.attrs.append(["setter(%s)" % ", ".join(items)])
            if own or suffix:
                name = (own or "") + bare(f.name) + (suffix or "")
                f.setter = "r#" + name if name in RUST_KEYWORDS else name

    def choose_options(self, s, i, f):
        g = self.g
        ty = f.ty
        if f.name == "build":
            f.shape = "skip"
        # Setter shape.
        shapes = ["plain"] * 4
        if ty.option:
            shapes += ["strip_option"] * 3
        if ty.is_bool:
            shapes += ["strip_bool"] * 3
        if transforms_for(ty, ["p", "q"]):
            shapes += ["transform"] * 2
        shapes.append("skip")
        if f.shape != "skip":
            f.shape = g.choice(shapes)
        # Default.
        if f.shape == "strip_bool":
            f.default = None
        else:
            kinds = [None, None] if f.shape != "skip" else []
            if ty.has_default():
                kinds += ["default", "default"]
            kinds += ["expr", "code"]
            if f.shape != "skip" and g.random() < 0.5:
                kinds.append("panic")
            while True:
                if not kinds:  # a skipped field with no default it can have
                    f.shape, kinds = "plain", [None]
                k = g.choice(kinds)
                if k in ("expr", "code"):
                    d = self.default_expr(s, i, f)
                    if d is None:
                        kinds = [x for x in kinds if x not in ("expr", "code")]
                        continue
                    f.default = (k, d[0], d[1])
                elif k == "default":
                    f.default = ("default",)
                elif k == "panic":
                    f.default = ("panic",)
                else:
                    f.default = None
                break
            if f.shape == "skip" and f.default is None:
                f.shape = "plain"
            if f.name == "build" and f.default is None:
                f.default = ("default",)  # only its setter is a problem
        if f.shape == "transform":
            names = g.sample(["v", "w", "x0", "input", "second"] + [bare(x.name) for x in s.fields if not x.name.startswith("r#") and x.name not in ("default", "setter", "into", "größe")], 2)
            f.transform = g.choice(transforms_for(ty, names))
        # `into` only where it changes the setter.
        if f.shape == "plain" or (f.shape == "strip_option"):
            f.into = g.random() < 0.35
        else:
            f.into = s.fd["into"]  # inherited, without effect
        if f.included and g.random() < 0.1:
            f.doc = "Sets %s." % bare(f.name)

    def default_expr(self, s, i, f):
        """(text, value function of the earlier fields' values) or None."""
        g = self.g
        options = []
        lit = f.ty.literal_default(g)
        if lit:
            text = lit[0]
            if g.random() < 0.15:
                text = "{ let made = %s; made }" % text
            options.append((text, (lambda v: lambda env: v)(lit[1])))
        for other in s.fields[:i]:
            for tpl, fn in recipes_between(other.ty, f.ty):
                text = tpl.replace("{a}", other.name)
                if "%(N)s" in text:
                    text = text % {"N": f.ty.param}
                options.append((text, (lambda name, fn, dst: lambda env: fn(env[name], dst))(other.name, fn, f.ty)))
        ints = [o for o in s.fields[:i] if o.ty.kind == "int"]
        if len(ints) >= 2 and f.ty.kind == "int" and f.ty.name == "i64":
            a, b = g.sample(ints, 2)
            options.append(("%s as i64 + %s as i64" % (a.name, b.name),
                            (lambda a, b: lambda env: env[a] + env[b])(a.name, b.name)))
        if s.self_const and f.ty.kind == "int" and f.ty.name == "u8":
            options.append(("Self::K.wrapping_add(1)", lambda env: 8))
            options.append(("<Self>::K", lambda env: 7))
        for p in s.params:
            if p[0] == "const" and f.ty.kind == "int" and f.ty.name == "u8":
                options.append(("%s as u8 + 1" % p[1], (lambda n: lambda env: n + 1)(p[2])))
            if p[0] == "cbool" and f.ty.kind == "bool":
                options.append(("!%s" % p[1], (lambda b: lambda env: not b)(p[2])))
        if not options:
            return None
        # Prefer expressions over earlier fields when there are any.
        if len(options) > 1 and g.random() < 0.75:
            return g.choice(options[1:]) if lit else g.choice(options)
        return g.choice(options)

    def write_attrs(self, s, f):
        """Attributes that turn the struct's field_defaults into f's options."""
        g = self.g
        fd = s.fd
        top, setter = [], []
        # default
        if f.shape == "strip_bool" or f.default is None:
            if fd["default"]:
                top.append("!default")
        elif f.default[0] == "default":
            if not fd["default"] or g.random() < 0.3:
                top.append("default")
        else:
            if fd["default"] and g.random() < 0.3:
                top.append("!default")
            if f.default[0] == "expr":
                top.append("default = %s" % f.default[1])
            elif f.default[0] == "code":
                top.append("default_code = %s" % rs_code_string(g, f.default[1]))
            else:
                top.append("default = panic!(\"default of %s evaluated\")" % bare(f.name))
        # into
        if f.into and not fd["into"]:
            setter.append("into")
        elif fd["into"] and not f.into:
            setter.append("!auto_into")
        elif fd["into"] and f.into and f.shape in ("plain", "strip_option") and g.random() < 0.2:
            setter += ["!auto_into", "into"]
        # strip_option
        if f.shape == "strip_option" and not fd["strip_option"]:
            setter.append("strip_option")
        elif fd["strip_option"] and f.shape != "strip_option":
            setter.append("!strip_option")
        if f.shape == "strip_bool":
            setter.append("strip_bool")
        if f.shape == "transform":
            params, body, _ = f.transform
            setter.append("transform = |%s| %s" % (", ".join("%s: %s" % p for p in params), body))
        if f.shape == "skip":
            setter.append("skip")
        if f.doc:
            setter.append('doc = "%s"' % f.doc)
        # Negations that precede what they undo stay in order; the rest
        # may split across groups and attributes.
        items = list(top)
        if setter:
            if len(setter) > 1 and g.random() < 0.3:
                cut = g.randint(1, len(setter) - 1)
                items += ["setter(%s)" % ", ".join(setter[:cut]), "setter(%s)" % ", ".join(setter[cut:])]
            else:
                items.append("setter(%s)" % ", ".join(setter))
        if not items:
            f.attrs = []
            return
        if len(items) > 1 and g.random() < 0.35:
            cut = g.randint(1, len(items) - 1)
            f.attrs = [items[:cut], items[cut:]]
        else:
            f.attrs = [items]

    def write_struct_attrs(self, s):
        g = self.g
        parts = []
        if s.fd["default"]:
            parts.append("default")
        setter = [k for k in ("into", "strip_option") if s.fd[k]]
        if setter:
            parts.append("setter(%s)" % ", ".join(setter))
        if not parts:
            return
        if len(parts) > 1 and g.random() < 0.3:
            s.fd_attrs = ["#[builder(field_defaults(%s))]" % p for p in parts]
        else:
            s.fd_attrs = ["#[builder(field_defaults(%s))]" % ", ".join(parts)]

    # -- scenarios --------------------------------------------------------

    def setter_call(self, f):
        """(call text, the value it gives the field)."""
        g = self.g
        if f.shape == "strip_bool":
            return ".%s()" % f.setter, True
        if f.shape == "transform":
            args, v = f.transform[2](g)
            return ".%s(%s)" % (f.setter, ", ".join(args)), v
        if f.shape == "strip_option":
            inner = f.ty.inner
            v = inner.rand(g)
            if f.fallback and self.api.random() < 0.5:
                v = Some(v) if self.api.random() < 0.6 else None
                return ".%s(%s)" % (f.fallback, f.ty.lit(v)), v
            arg = inner.into_arg(g, v) if f.into else inner.lit(v)
            return ".%s(%s)" % (f.setter, arg), Some(v)
        v = f.ty.rand(g)
        arg = f.ty.into_arg(g, v) if f.into else f.ty.lit(v)
        return ".%s(%s)" % (f.setter, arg), v

    def start(self, s):
        return "%s%s::%s()" % (s.path(), s.turbofish(), s.builder_method)

    def finish(self, s, qualified=True):
        """The call that builds, and the annotation its result needs."""
        if s.build_into == "into":
            return ".%s()" % s.build_method, ": Box<%s>" % s.type_text(qualified)
        return ".%s()" % s.build_method, ""

    def pick_set(self, s, among):
        """A valid set of fields to set, from `among`."""
        g = self.g
        return [f for f in among if f.required or (f.default and f.default[0] == "panic")
                or (f.optional and g.random() < 0.5)]

    def expected(self, s, values):
        env = {}
        for f in s.fields:
            if f.name in values:
                env[f.name] = values[f.name]
            elif f.shape == "strip_bool":
                env[f.name] = False
            elif f.default[0] == "default":
                env[f.name] = f.ty.default_value()
            elif f.default[0] == "panic":
                raise AssertionError("panicking default reached")
            else:
                env[f.name] = f.default[2](env)
        return env

    def test_fn(self, s):
        g = self.g
        lines = ["#[test]", "fn %s() {" % s.name.lower()]
        start = self.start(s)
        build, annotation = self.finish(s)
        included = [f for f in s.fields if f.included]
        for n in range(g.randint(1, 2)):
            chosen = self.pick_set(s, included)
            g.shuffle(chosen)
            calls = [(f, self.setter_call(f)) for f in chosen]
            if calls and g.random() < 0.3:
                # A half-built builder, cloned and finished twice.
                k = g.randint(0, len(calls))
                prefix = calls[:k]
                done = {f.name for f, _ in prefix}
                rest = [f for f in included if f.name not in done]
                other = self.pick_set(s, rest)
                g.shuffle(other)
                other_calls = [(f, self.setter_call(f)) for f in other]
                lines.append("    let half = %s%s;" % (start, "".join(c for _, (c, _) in prefix)))
                branches = [("half.clone()", calls[k:]), ("half", other_calls)]
            else:
                branches = [(start, calls)]
            for b, (head, tail) in enumerate(branches):
                var = "v%d_%d" % (n, b)
                lines.append("    let %s%s = %s%s%s;" % (var, annotation, head, "".join(c for _, (c, _) in tail), build))
                if not s.fields:
                    lines.append("    let _ = %s;" % var)
                values = {f.name: v for f, (_, v) in prefix} if len(branches) == 2 else {}
                values.update({f.name: v for f, (_, v) in tail})
                env = self.expected(s, values)
                for f in s.fields:
                    lines.append('    assert_eq!(%s.%s, %s, "%s scenario %d.%d field %s");'
                                 % (var, f.name, f.ty.lit(env[f.name]), s.name, n, b, bare(f.name)))
        lines.append("}")
        return "\n".join(lines) + "\n"


# ---------------------------------------------------------------------------
# Crates and misuse cases.

HEADER = "#![deny(warnings)]\nuse stepforge::Stepforge;\n"


def wrap_module(s, text):
    if not s.module:
        return text
    body = "".join("    " + line + "\n" if line else "\n" for line in text.splitlines())
    return "mod %s {\n    use super::*;\n%s}\n" % (s.module, body)


class Chunk:
    """One struct and its test, as a piece of a crate."""

    def __init__(self, struct, definition, test):
        self.struct = struct
        self.definition = definition
        self.test = test

    @property
    def text(self):
        return self.definition + "\n" + self.test + "\n"


def generate(seed, count):
    gen = Gen(seed)
    chunks = []
    for i in range(count):
        s = gen.struct(i)
        definition = wrap_module(s, s.render()[0])
        chunks.append(Chunk(s, definition, gen.test_fn(s)))
    return gen, chunks


MISUSE_MESSAGES = {
    "into_twice": "Illegal setting - field is already calling into() on the argument",
    "strip_option_twice": "Illegal setting - field is already putting the argument in Some(...)",
    "strip_bool_twice": "Illegal setting - field is already zero arguments setter, sets the field to true",
    "skip_twice": "Illegal setting - field is already skipped",
    "bare_skip": 'Unknown parameter "skip"',
    "skip_without_default": "#[builder(skip)] must be accompanied by default or default_code",
    "strip_option_not_option": "can't `strip_option` - field is not `Option<...>`",
    "strip_bool_with_default": "cannot set both strip_bool and default - default is assumed to be false",
    "untyped_transform": "Transform closure must explicitly declare types",
    "unknown_setter_param": 'Unknown setter parameter "frobnicate"',
    "unknown_field_param": 'Unknown parameter "frobnicate"',
    "unknown_struct_param": 'Unknown parameter "frobnicate"',
    "build_field": "field name `build` conflicts with the builder's `build` method; rename the field",
    "default_code_not_string": "Expected string",
    "field_defaults_into_twice": "Illegal setting - field is already calling into() on the argument",
}


def option_misuse(gen, s, kind):
    """An invalid option added to s: (extra, expected message, offending
    snippet, its offset in the extra text, allowed companion messages) or
    None when s has no field that fits."""
    g = gen.g
    fields = list(s.fields)
    g.shuffle(fields)

    def on(pred):
        for f in fields:
            if pred(f):
                return f
        return None

    msg = MISUSE_MESSAGES[kind]
    if kind == "into_twice":
        f = on(lambda f: True)
        if not f:
            return None
        text = "#[builder(setter(into, into))]"
        return (f.name, text), msg, "into", text.rindex("into") if not f.into else text.index("into"), []
    if kind == "strip_option_twice":
        f = on(lambda f: f.ty.option and f.shape in ("plain", "strip_option"))
        if not f:
            return None
        text = "#[builder(setter(strip_option, strip_option))]"
        first = f.shape == "strip_option"
        return (f.name, text), msg, "strip_option", text.index("strip_option") if first else text.rindex("strip_option"), []
    if kind == "strip_bool_twice":
        f = on(lambda f: f.ty.is_bool and (f.shape == "strip_bool" or (f.shape == "plain" and f.default is None)))
        if not f:
            return None
        text = "#[builder(setter(strip_bool, strip_bool))]"
        first = f.shape == "strip_bool"
        return (f.name, text), msg, "strip_bool", text.index("strip_bool") if first else text.rindex("strip_bool"), []
    if kind == "skip_twice":
        f = on(lambda f: f.default is not None and f.shape in ("plain", "skip") and f.default[0] != "panic")
        if not f:
            return None
        text = "#[builder(setter(skip, skip))]"
        first = f.shape == "skip"
        return (f.name, text), msg, "skip", text.index("skip") if first else text.rindex("skip"), []
    if kind == "bare_skip":
        f = on(lambda f: True)
        if not f:
            return None
        text = "#[builder(skip)]"
        return (f.name, text), msg, "skip", text.index("skip"), []
    if kind == "skip_without_default":
        f = on(lambda f: f.default is None and f.shape == "plain")
        if not f:
            return None
        text = "#[builder(setter(skip))]"
        return (f.name, text), msg, "skip", text.index("skip"), []
    if kind == "strip_option_not_option":
        f = on(lambda f: not f.ty.option and f.shape == "plain")
        if not f:
            return None
        text = "#[builder(setter(strip_option))]"
        # The type, on the line after the added attribute.
        return (f.name, text), msg, f.ty.text, len(text) + 1 + 4 + len(f.vis) + len(f.name) + 2, []
    if kind == "strip_bool_with_default":
        f = on(lambda f: f.ty.is_bool and f.shape == "plain")
        if not f:
            return None
        text = "#[builder(default, setter(strip_bool))]" if f.default is None else "#[builder(setter(strip_bool))]"
        # The note points at the default only when it is the one added here.
        note = [("default set here", "default", text.index("default") if f.default is None else None)]
        return (f.name, text), msg, "strip_bool", text.index("strip_bool"), note
    if kind == "untyped_transform":
        f = on(lambda f: f.shape == "plain")
        if not f:
            return None
        text = "#[builder(setter(transform = |v| v))]"
        return (f.name, text), msg, "v", text.index("|v") + 1, []
    if kind == "unknown_setter_param":
        f = on(lambda f: True)
        if not f:
            return None
        text = "#[builder(setter(frobnicate))]"
        return (f.name, text), msg, "frobnicate", text.index("frobnicate"), []
    if kind == "unknown_field_param":
        f = on(lambda f: True)
        if not f:
            return None
        text = "#[builder(frobnicate = 1)]"
        return (f.name, text), msg, "frobnicate = 1", text.index("frobnicate"), []
    if kind == "unknown_struct_param":
        text = "#[builder(frobnicate)]"
        return (None, text), msg, "frobnicate", text.index("frobnicate"), []
    if kind == "default_code_not_string":
        f = on(lambda f: f.shape != "strip_bool")
        if not f:
            return None
        text = "#[builder(default_code = 5)]"
        return (f.name, text), msg, "5", text.index("5"), []
    if kind == "field_defaults_into_twice":
        if not s.fd["into"]:
            return None
        text = "#[builder(field_defaults(setter(into)))]"
        return (None, text), msg, "into", text.index("into"), []
    raise KeyError(kind)


def misuse_cases(gen, chunks, count):
    """Programs that must not compile, spread over the generated structs."""
    g = gen.g
    kinds = ["repeated", "missing"] + list(MISUSE_MESSAGES) + ["build_field"]
    kinds = list(dict.fromkeys(kinds))
    cases = []
    attempts = 0
    while len(cases) < count and attempts < count * 20:
        attempts += 1
        kind = kinds[len(cases) % len(kinds)] if len(cases) < len(kinds) else g.choice(kinds + ["repeated", "missing"] * 3)
        chunk = g.choice(chunks)
        s = chunk.struct
        case = make_misuse(gen, s, kind)
        if case:
            case["name"] = "%s_%s_%d" % (s.name.lower(), kind, len(cases))
            case["struct"] = s.name
            cases.append(case)
    return cases


def make_misuse(gen, s, kind):
    g = gen.g
    start = "%s%s::%s()" % (s.name, s.turbofish(), s.builder_method)
    build, annotation = gen.finish(s, qualified=False)
    included = [f for f in s.fields if f.included]
    if kind == "repeated":
        if not included:
            return None
        chosen = gen.pick_set(s, included)
        x = g.choice(included)
        if x not in chosen:
            chosen.append(x)
        g.shuffle(chosen)
        calls = [gen.setter_call(f)[0] for f in chosen]
        at = chosen.index(x)
        calls.insert(g.randint(at + 1, len(calls)), gen.setter_call(x)[0])
        body = "let _%s = %s%s%s;" % (annotation, start, "".join(calls), build)
        expect = {"markers": ["%s_Error_Repeated_field_%s" % (s.builder, bare(x.name))],
                  "warning": None if x.name.startswith("r#") else "Repeated field %s" % x.name}
    elif kind == "missing":
        required = [f for f in included if f.required]
        if not required:
            return None
        unset = set(f.name for f in g.sample(required, g.randint(1, len(required))))
        chosen = [f for f in gen.pick_set(s, included) if f.name not in unset]
        g.shuffle(chosen)
        first = next(f for f in s.fields if f.name in unset)
        body = "let _%s = %s%s%s;" % (annotation, start, "".join(gen.setter_call(f)[0] for f in chosen), build)
        expect = {"markers": ["%s_Error_Missing_required_field_%s" % (s.builder, bare(first.name))],
                  "warning": None if first.name.startswith("r#") else "Missing required field %s" % first.name}
    elif kind == "build_field":
        # A field added under a prefix has a setter of another name.
        return None if any(f.name == "build" for f in s.fields) or s.prefix else build_field_case(s)
    else:
        made = option_misuse(gen, s, kind)
        if not made:
            return None
        extra, message, snippet, offset, companions = made
        text, mark = s.render(extra)
        source = "use stepforge::Stepforge;\n" + text + "\nfn main() {}\n"

        def span_at(offset, snippet):
            at = len("use stepforge::Stepforge;\n") + mark + offset
            assert source[at:].startswith(snippet), (source[at:], snippet)
            start = len(source[:at].encode())
            return [start, start + len(snippet.encode())]

        span = span_at(offset, snippet)
        companions = [[m, None if o is None else span_at(o, snip)] for m, snip, o in companions]
        return {"source": source, "kind": kind, "message": message,
                "snippet": snippet, "span": span, "companions": companions}
    text = s.render()[0]
    source = "use stepforge::Stepforge;\n" + text + "\nfn main() {\n    " + body + "\n}\n"
    main_at = len(source[: source.index("fn main()")].encode())
    return {"source": source, "kind": kind, "markers": expect["markers"], "warning": expect["warning"],
            "errors_after": main_at}


def build_field_case(s):
    text, _ = s.render()
    closing = text.index("\n}\n") + 1  # the struct's, not the impl's after it
    line = "    %s: Option<u8>,\n" % s.build_method
    text = text[:closing] + line + text[closing:]
    source = "use stepforge::Stepforge;\n"
    start = len(source.encode()) + len(text[:closing].encode()) + 4
    message = MISUSE_MESSAGES["build_field"].replace("`build`", "`%s`" % s.build_method)
    return {"source": source + text + "\nfn main() {}\n", "kind": "build_field", "message": message,
            "snippet": s.build_method, "span": [start, start + len(s.build_method)], "companions": []}


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--seed", type=int, default=None)
    ap.add_argument("--count", type=int, default=40)
    ap.add_argument("--misuse", type=int, default=15)
    ap.add_argument("--out", required=True)
    a = ap.parse_args()
    seed = a.seed if a.seed is not None else random.SystemRandom().randrange(1 << 32)
    print("seed %d" % seed)
    gen, chunks = generate(seed, a.count)
    os.makedirs(a.out, exist_ok=True)
    with open(os.path.join(a.out, "structs.rs"), "w") as fh:
        fh.write(HEADER + "".join(c.text for c in chunks))
    for c in misuse_cases(gen, chunks, a.misuse):
        with open(os.path.join(a.out, c["name"] + ".rs"), "w") as fh:
            fh.write(c["source"])
        with open(os.path.join(a.out, c["name"] + ".json"), "w") as fh:
            json.dump({k: v for k, v in c.items() if k != "source"}, fh, indent=1)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Random Kivrel programs, made from the language's grammar, run through kvrun.

    tests/fuzz/kvgen.py [--kvrun PATH] [--seconds N] [--seed S] [--jobs J]
                        [--out DIR] [--timeout T] [--show N]

The generator reads the grammar source (grammar/Kivrel.kvg and
grammar/parts/*.kvg) and walks its rules at random from the start symbols
of declarations (kvrun -d), statements (-e) and values (-x). Names are
chosen by what the rule expects of them: the filter action that follows a
name in the rule (Rvariable, Table, Sarray ...) says which kind of object of
a fixed prelude it must denote, so that most programs parse and run.
Half of the statements are wrapped in try ... _try so that what follows an
error runs too, and the UI language (-EN, -DE, -RU, and with it the code
page) is chosen at random. A share of the programs is then mutated: tokens
dropped, doubled, swapped or inserted, numbers made extreme, letters of
either code page or of neither, bytes that are no UTF-8, NUL and deep
nesting put in, texts cut short.

Every program runs in a scratch folder through kvrun with a time limit. A
run fails when kvrun is killed by a signal, ends with a status other than 0
(done) and 1 (a language error), prints a sanitizer report, or does not end
within the time limit (a hang). The first failure ends the run: its files
are kept in the output folder with the command line that repeats it, and
the script exits with status 1.

Programs are kept from running for a long time by design, not by the time
limit: loops (for loops too, whose body may set the variable back) carry a
counter that ends them after 20 passes, the ranges of
for, sum, product, integral and root are small literals or names that no
statement changes, sleep waits 1 ms,
and the numbers of the programs are at most 100 apart from a few extreme
values that no range accepts. Long flat chains of one operator are kept to
5000 terms (--long-chains lifts that).

Needs only the standard library of /usr/bin/python3.
"""
import argparse
import concurrent.futures
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

# ---------------------------------------------------------------- grammar


class GrammarError(Exception):
    pass


def lex(src):
    """Tokens of a grammar source: (kind, text, glued) where glued says that
    no blank stands before the token."""
    toks = []
    i, n = 0, len(src)
    glued = False
    while i < n:
        c = src[i]
        if c in " \t\r\n":
            i += 1
            glued = False
            continue
        if src.startswith("//", i):
            while i < n and src[i] not in "\r\n":
                i += 1
            glued = False
            continue
        if c == '"':
            j = i + 1
            out = []
            while j < n and src[j] != '"':
                if src[j] == "\\" and j + 1 < n:
                    e = src[j + 1]
                    if e == "x":
                        out.append(chr(int(src[j + 2:j + 4], 16)))
                        j += 4
                        continue
                    out.append({"n": "\n", "r": "\r", "t": "\t"}.get(e, e))
                    j += 2
                    continue
                out.append(src[j])
                j += 1
            toks.append(("str", "".join(out), glued))
            i = j + 1
        elif c == "#" and i + 1 < n and src[i + 1].isdigit():
            j = i + 1
            while j < n and src[j].isdigit():
                j += 1
            toks.append(("num", src[i:j], glued))
            i = j
        elif c.isalpha() or c == "_":
            j = i
            while j < n and (src[j].isalnum() or src[j] == "_"):
                j += 1
            toks.append(("id", src[i:j], glued))
            i = j
        elif c.isdigit():
            j = i
            while j < n and src[j].isdigit():
                j += 1
            toks.append(("int", src[i:j], glued))
            i = j
        else:
            toks.append(("p", c, glued))
            i += 1
        glued = True
    return toks


# Expression nodes: ("alt", [..]), ("seq", [..]), ("lit", text), ("ref", name),
# ("act", name, [labels], param), ("opt", x), ("rep", x), ("empty",)


class Parser:
    def __init__(self, toks):
        self.t = toks
        self.i = 0

    def peek(self, k=0):
        return self.t[self.i + k] if self.i + k < len(self.t) else ("eof", "", False)

    def take(self, kind=None, text=None):
        tok = self.peek()
        if (kind and tok[0] != kind) or (text is not None and tok[1] != text):
            raise GrammarError("expected %s %s, got %r" % (kind, text, tok))
        self.i += 1
        return tok

    def rules(self):
        rules, starts = {}, {}
        while self.peek()[0] != "eof":
            head = self.take("id")[1]
            is_start = head == "start"
            if head in ("start", "inline"):
                head = self.take("id")[1]
            if self.peek()[0] in ("str", "num"):
                self.i += 1
            self.take("p", "=")
            body = self.alt()
            self.take("p", ";")
            if is_start:
                starts[head] = body
            else:
                rules[head] = body
        return rules, starts

    def alt(self):
        seqs = [self.seq()]
        while self.peek()[:2] == ("p", "|"):
            self.i += 1
            seqs.append(self.seq())
        return seqs[0] if len(seqs) == 1 else ("alt", seqs)

    def seq(self):
        items = []
        while True:
            tok = self.peek()
            if tok[0] == "eof" or (tok[0] == "p" and tok[1] in "|)]}>;"):
                break
            items.append(self.item())
        return items[0] if len(items) == 1 else ("seq", items)

    def item(self):
        tok = self.peek()
        if tok[0] == "id" and self.peek(1)[:2] == ("p", ":") and self.peek(1)[2]:
            self.i += 2  # a label
        node = self.primary()
        if self.peek()[:2] == ("p", "@"):
            self.i += 1
            self.i += 1  # "display" or #12
        return node

    def primary(self):
        tok = self.take()
        kind, text = tok[0], tok[1]
        if kind == "str":
            return ("lit", text)
        if kind == "p" and text == "~":
            return ("empty",)
        if kind == "p" and text in "([{<":
            close = {"(": ")", "[": "]", "{": "}", "<": ">"}[text]
            inner = self.alt()
            self.take("p", close)
            return {"(": inner, "[": ("opt", inner), "{": ("rep", inner), "<": inner}[text]
        if kind == "id":
            if self.peek()[:2] == ("p", "(") and self.peek()[2]:
                self.i += 1
                labels, param = [], None
                while self.peek()[0] == "id":
                    labels.append(self.take()[1])
                    if self.peek()[:2] == ("p", ","):
                        self.i += 1
                if self.peek()[:2] == ("p", ";"):
                    self.i += 1
                    if self.peek()[0] == "int":
                        param = int(self.take()[1])
                    else:
                        param = []
                        while self.peek()[0] == "str":
                            param.append(self.take()[1])
                            if self.peek()[:2] == ("p", ","):
                                self.i += 1
                self.take("p", ")")
                return ("act", text, labels, param)
            return ("ref", text)
        raise GrammarError("unexpected %r" % (tok,))


def load_grammar():
    files = [os.path.join(ROOT, "grammar", "Kivrel.kvg")]
    parts = os.path.join(ROOT, "grammar", "parts")
    files += [os.path.join(parts, f) for f in sorted(os.listdir(parts)) if f.endswith(".kvg")]
    rules, starts = {}, {}
    for f in files:
        with open(f, encoding="utf-8") as fh:
            r, s = Parser(lex(fh.read())).rules()
        rules.update(r)
        starts.update(s)
    return rules, starts


# ---------------------------------------------------------------- the prelude

# The objects that generated programs use, by kind. Subprograms list the
# argument kinds of their calls.
PRELUDE = """x = 1.5; y = -2; k = 3; n = 0; _g = 0;
s = 'text'; u = "it's"; w = '';
a = Array[1..5] of Number; b = Array[0..2, 1..3] of Number; sa = Array[1..3] of String;
ca = Array[1..2] of Complex; t = Table; t2 = Table;
Color = Enum(red, green, blue); Traffic = Enum(red, amber, green); c = Color; e = Traffic(amber);
ok = true; flag = false; lo = 1; hi = 4;
P = record px = 0; pl = 'p' _record; p = P; q = P; r0 = P;
z = <1, 2>; zz = <0, -1>;
f(v) = v^2 + 1; g2(v, v2) = v * v2;
cmd1: x = x + 1 _command; cmd2: s = s + 'x' _command;
procedure pr(v) import x; x = v _procedure;
procedure inc(var v) v = v + 1 _procedure;
function fn(v): Number result = v * 2 _function;
function fs(v: String): String result = v + 'x' _function;
function fb(v): Boolean if v > 0 then result = true else result = false _if _function;
module M: mx = 1; ms = 'm'; ma = Array[1..3] of Number; msa = Array[1..2] of String; mt = Table;
  mf(v) = v - 1; function mfn(v): Number result = v / 2 _function; mc: mx = mx + 1 _command;
  procedure mp(v) import mx; mx = v _procedure _module
"""

NAMES = {
    "num": ["x", "y", "k", "n"],
    "str": ["s", "u", "w"],
    "numarr": ["a", "b"],
    "strarr": ["sa"],
    "cplxarr": ["ca"],
    "table": ["t", "t2"],
    "enumtype": ["Color", "Traffic"],
    "enumvar": ["c", "e"],
    "enumitem": ["red", "green", "blue", "amber"],
    "boolvar": ["ok", "flag"],
    "rectype": ["P"],
    "recvar": ["p", "q"],
    "cplx": ["z", "zz"],
    "exprfunc": ["f", "g2"],
    "cmd": ["cmd1", "cmd2"],
    "proc": ["pr", "inc"],
    "numfunc": ["fn"],
    "strfunc": ["fs"],
    "boolfunc": ["fb"],
    "module": ["M", "main"],
    "field": ["px", "pl"],
}
MODULE_NAMES = {"M": {"num": ["mx"], "str": ["ms"], "numarr": ["ma"], "strarr": ["msa"], "table": ["mt"],
                      "exprfunc": ["mf"], "numfunc": ["mfn"], "cmd": ["mc"], "proc": ["mp"]}}
# The arguments of each subprogram: "num" a number expression, "str" a
# string expression, "ref" a number variable.
CALLS = {"f": ["num"], "g2": ["num", "num"], "pr": ["num"], "inc": ["ref"], "fn": ["num"], "fs": ["str"],
         "fb": ["num"], "mf": ["num"], "mfn": ["num"], "mp": ["num"]}

# Filter actions (with their parameter where it matters): the kind of
# object that the name before them must denote.
FILTERS = {
    "Rvariable": "num", "Svariable": "str", "Table": "table", "Rarray": "numarr", "Sarray": "strarr",
    "Carray": "cplxarr", "CheckCompl": "cplx", "Command": "cmd", "RcrdVar": "recvar", "RecType": "rectype",
    "EnumVar": "enumvar", "BoolVar": "boolvar", "EnumType": "enumtype", "FFunc": "exprfunc",
    "Subroutine": "proc", "SFncSubroutine": "strfunc", "BlFncSubroutine": "boolfunc", "FModule": "module",
    ("FSubp", 1): "proc", ("FSubp", 2): "numfunc", ("FSubp", 3): "strfunc", ("FSubp", 5): "boolfunc",
    ("RFncSubroutine", 1): "numfunc", ("RFncSubroutine", 3): "exprfunc", ("EnumItem", 1): "enumitem",
}
# The actions that read the argument list of a call themselves.
CALLERS = {"FSubp", "FFunc"}

SMALL_NUMBERS = ["0", "1", "2", "3", "5", "10", "100", "0.5", "0.25", "1.5", "-1", "3.75", ".5", "1e2", "2E-1",
                 "#ff", "#1A", "0(2)101", "0(36)z", "1e-30", "7"]
EXTREME_NUMBERS = ["2147483648", "1e20", "1e300", "1e4000", "1.2e4932", "1e-4000", "1e-4940", "99999999999",
                   "#ffffffffffffffffffffffff"]
# Numbers that mutations put in: also texts that are no numbers.
MUTANT_NUMBERS = EXTREME_NUMBERS + ["0(37)1", "1e", "1e+", "0(2)2", "#", "0()1", "1.e5", "1e99999"]
STRINGS = ["'abc'", "\"def\"", "''", "\"it's\"", "'say \"hi\"'", "'x = x + 1'", "'cmd1'", "'return'",
           "'quit'", "'s = s + s'", "'&';'", "'a&b;c'", "'1/0'", "'sa[1] = s'", "\"'\"", "'\\t'",
           "'if x > 0 then x = 0 _if'", "'Color'", "'main'", "'M'"]
# Texts beyond ASCII: Windows-1252's, Windows-1251's and neither's.
UNICODE_TEXTS = ["'müde'", "'привет'", "привет", "ü", "'😀'", "€", "'Ωμέγα'", "\u00a0", "'\u0000'", "ё = 1"]
# Keywords that mutations insert.
KEYWORDS = ["if", "then", "else", "_if", "while", "do", "_while", "for", "_for", "..", "(", ")", "[", "]", "{",
            "}", ",", ";", "=", "+", "-", "*", "/", "^", "!", "::", ".", "<", ">", "<>", "'", "\"", "module",
            "_module", "delete", "rename", "copy", "to", "record", "_record", "procedure", "_procedure",
            "function", "_function", "local", "return", "import", "Array", "of", "Table", "Enum", "true",
            "false", "not", "and", "or", "in", "act", "define", "try", "_try", "onException", "raise", "_command",
            ":", "case", "|", "=>", "_case", "<", "step", "Number", "String", "&"]


class Slot:
    """A name still to be chosen; kind and module say from where."""

    def __init__(self, pool):
        self.pool = pool
        self.name = None

    def resolve(self, rng, kind):
        names = self.pool.get(kind)
        if not names and self.pool is not NAMES:
            # A field or member of another kind than the rule wants.
            names = [nm for group in self.pool.values() for nm in group]
        if names:
            self.name = rng.choice(names)
        return self.name


class Guarded(str):
    """A token that mutations leave alone (the counters of loops)."""


class Generator:
    def __init__(self, rules, starts, rng, long_chains=False):
        self.rules = rules
        self.starts = starts
        self.rng = rng
        self.long_chains = long_chains
        self.fresh = 0
        self.short_alts = {}
        self.compute_rule_costs()

    # -- helpers

    def new_name(self):
        self.fresh += 1
        return "v%d" % self.fresh

    def pick_alt(self, alts, depth):
        if depth > 14:
            # Deep in the text: the alternatives that end soon.
            key = id(alts)
            if key not in self.short_alts:
                least = min(self.cost(a) for a in alts)
                self.short_alts[key] = [a for a in alts if self.cost(a) <= least + 1]
            return self.rng.choice(self.short_alts[key])
        weights = [0.1 if self.first_literal(a) == "::" else 1.0 for a in alts]
        return self.rng.choices(alts, weights)[0]

    def cost(self, node):
        """The fewest literals that the node can be written with."""
        kind = node[0]
        if kind == "lit":
            return 1
        if kind in ("act", "empty", "opt", "rep"):
            return 0
        if kind == "seq":
            return sum(self.cost(x) for x in node[1])
        if kind == "alt":
            return min(self.cost(x) for x in node[1])
        if kind == "ref":
            return self.rule_cost.get(node[1], 1)
        return 1

    def compute_rule_costs(self):
        # A fixed point from "very long": each pass can only shorten.
        self.rule_cost = {name: 1000 for name in self.rules}
        for _ in range(50):
            changed = False
            for name, body in self.rules.items():
                c = min(1000, 1 + self.cost(body))
                if c < self.rule_cost[name]:
                    self.rule_cost[name] = c
                    changed = True
            if not changed:
                break

    def first_literal(self, node):
        while True:
            if node[0] == "lit":
                return node[1]
            if node[0] == "seq" and node[1]:
                node = node[1][0]
            else:
                return None

    # -- the walk

    def gen(self, node, out, ctx, depth):
        kind = node[0]
        if kind in ("seq", "lit") and not ctx.get("slow") and self.first_literal(node) in SLOW:
            # A slow statement (seconds under the sanitizers), however the
            # grammar reaches it: in a loop it becomes sleep(1); elsewhere
            # its first word is guarded, and a program that holds it is not
            # mutated (a swapped loop end could move it into a loop).
            if ctx.get("repeated"):
                t_sleep(self, out, ctx, depth)
                return
            start = len(out)
            ctx["slow"] = True
            self.gen(node, out, ctx, depth)
            ctx["slow"] = False
            out[start] = Guarded(out[start])
            return
        if kind == "lit":
            out.append(node[1])
        elif kind == "empty":
            pass
        elif kind == "seq":
            for x in node[1]:
                self.gen(x, out, ctx, depth)
        elif kind == "alt":
            alt = self.pick_alt(node[1], depth)
            lit = self.first_literal(alt)
            if lit in TEMPLATES:
                TEMPLATES[lit](self, out, ctx, depth)
            else:
                self.gen(alt, out, ctx, depth)
        elif kind == "opt":
            if depth < 12 and self.rng.random() < 0.4:
                self.gen(node[1], out, ctx, depth + 1)
        elif kind == "rep":
            if depth < 12:
                body = node[1]
                first = body[1][0] if body[0] == "seq" and body[1] else body
                # Fields of records are chosen now and then; other lists
                # have a few members.
                times = [0] * 9 + [1] if first[0] == "act" and first[1] == "FieldDot" else [0, 0, 0, 1, 1, 2, 3]
                for _ in range(self.rng.choice(times)):
                    self.gen(body, out, ctx, depth + 1)
        elif kind == "ref":
            self.ref(node[1], out, ctx, depth)
        elif kind == "act":
            self.action(node, out, ctx)

    def ref(self, name, out, ctx, depth):
        if name == "Number":
            out.append(self.number())
        elif name == "String":
            out.append(self.rng.choice(STRINGS))
        elif name == "Name":
            slot = Slot(ctx["pool"])
            ctx["slots"].append(slot)
            out.append(slot)
        elif name in SPECIAL_RULES:
            SPECIAL_RULES[name](self, out, ctx, depth)
        elif name in self.rules:
            if depth > 24:
                out.append("1")  # give up on depth: a number is often right
                return
            self.gen(self.rules[name], out, ctx, depth + 1)
        else:
            raise GrammarError("unknown rule " + name)

    def action(self, node, out, ctx):
        _, name, labels, param = node
        kind = (FILTERS.get((name, param)) if isinstance(param, int) else None) or FILTERS.get(name)
        if name == "FieldDot":
            # The name before it is a record; the one after it a field.
            self.resolve_last(ctx, "recvar")
            out.append(".")
            ctx["pool_next"] = {"num": ["px"], "str": ["pl"]}
            return
        if kind:
            slot = self.resolve_last(ctx, kind)
            if kind == "module" and slot is not None:
                ctx["pool_next"] = MODULE_NAMES.get(slot.name, NAMES)
        if name in CALLERS and ctx["slots"]:
            callee = ctx["slots"][-1].name if ctx["slots"][-1].name else None
            args = CALLS.get(callee, ["num"])
            out.append("(")
            for i, a in enumerate(args):
                if i:
                    out.append(",")
                if a == "ref":
                    out.append(self.rng.choice(NAMES["num"]))
                else:
                    self.gen(("ref", "NumExpr" if a == "num" else "StrExpr"), out, ctx, 20)
            out.append(")")

    def resolve_last(self, ctx, kind):
        for slot in reversed(ctx["slots"]):
            if slot.name is None:
                slot.resolve(self.rng, kind)
                return slot
        return None

    def number(self):
        r = self.rng.random()
        if r < 0.92:
            return self.rng.choice(SMALL_NUMBERS)
        return self.rng.choice(EXTREME_NUMBERS)

    # -- programs

    def program(self, start, repeated=False):
        out = []
        ctx = {"pool": NAMES, "slots": [], "repeated": repeated}
        self.gen(self.starts[start], out, ctx, 0)
        return self.finish(out)

    def finish(self, out):
        toks = []
        for tok in out:
            if isinstance(tok, Slot):
                if tok.name is None:
                    tok.name = self.new_name() if self.rng.random() < 0.9 else self.rng.choice(
                        self.rng.choice(list(NAMES.values())))
                toks.append(tok.name)
            else:
                toks.append(tok)
        return toks


# Pools follow Name: the module or record before decides what comes next.
_orig_ref = Generator.ref


def _ref_with_pools(self, name, out, ctx, depth):
    if name == "Name" and "pool_next" in ctx:
        pool = ctx.pop("pool_next")
        slot = Slot(pool)
        ctx["slots"].append(slot)
        out.append(slot)
        return
    _orig_ref(self, name, out, ctx, depth)


Generator.ref = _ref_with_pools

# ---------------------------------------------------------------- templates
#
# The statements and built-ins whose run time the text decides are written
# in bounded forms.


def small(gen):
    # Now and then a name or a field: a range may begin with either.
    # (lo, hi and r0 are in no pool of names, so no statement changes them).
    return gen.rng.choice(["0", "1", "2", "3", "5", "-2", "0.5", "10", "lo", "hi", "r0.px"])


def sub(gen, rule, out, ctx, depth):
    gen.gen(("ref", rule), out, ctx, depth + 1)


def loop_body(gen, out, ctx, depth):
    # Statements that may run many times: the slow ones stay out.
    saved = ctx.get("repeated", False)
    ctx["repeated"] = True
    sub(gen, "Statements", out, ctx, depth)
    ctx["repeated"] = saved


def t_while(gen, out, ctx, depth):
    out += ["while", "{"]
    sub(gen, "BoolExpr", out, ctx, depth)
    out += ["}", Guarded("and {_g < 20}"), "do", Guarded("_g = _g + 1"), ";"]
    loop_body(gen, out, ctx, depth)
    out.append("_while")


def t_do(gen, out, ctx, depth):
    out += ["do", Guarded("_g = _g + 1; if _g > 20 then break _if"), ";"]
    loop_body(gen, out, ctx, depth)
    if gen.rng.random() < 0.5:
        out.append("_do")
    else:
        out.append("_while")
        sub(gen, "BoolExpr", out, ctx, depth)


def t_for(gen, out, ctx, depth):
    out += ["for", gen.rng.choice(NAMES["num"]), "=", small(gen), "..", small(gen)]
    if gen.rng.random() < 0.4:
        out += ["step", gen.rng.choice(["0.5", "1", "-1", "0.25", "2"])]
    # A body may set the loop variable back (a procedure that assigns it),
    # and the passes go on from there: the counter ends such a loop too.
    out += ["do", Guarded("_g = _g + 1; if _g > 20 then break _if"), ";"]
    loop_body(gen, out, ctx, depth)
    out.append("_for")


def t_sleep(gen, out, ctx, depth):
    # One token that no mutation touches: a number made extreme would make
    # the program wait for hours.
    out.append(Guarded("sleep(1)"))


def t_integral(gen, out, ctx, depth, word="integral"):
    out += [word, "("]
    sub(gen, "NumExpr", out, ctx, depth)
    out += [",", "x", "=", small(gen), "..", small(gen), ",", gen.rng.choice(["2", "3", "10", "64", "1"]), ")"]


def t_root(gen, out, ctx, depth):
    t_integral(gen, out, ctx, depth, "root")


def t_sum(gen, out, ctx, depth, word="sum"):
    out += [word, "("]
    sub(gen, "NumExpr", out, ctx, depth)
    out += [")", "for", "(", gen.rng.choice(["k", "x"]), "=", small(gen), "..", small(gen)]
    r = gen.rng.random()
    if word == "sum" and r < 0.3:
        out += [",", "step", "=", gen.rng.choice(["0.5", "1", "0.25", "0", "-1"])]
    if r > 0.7:
        out.append(",")
        sub(gen, "BoolExpr", out, ctx, depth)
    out.append(")")


def t_product(gen, out, ctx, depth):
    t_sum(gen, out, ctx, depth, "product")


def t_subprogram(gen, out, ctx, depth):
    # A procedure or function whose body sees its parameters.
    params = [gen.new_name() for _ in range(gen.rng.choice([0, 1, 2]))]
    name = gen.new_name()
    is_function = gen.rng.random() < 0.5
    out += ["function" if is_function else "procedure", name, "(", ",".join(params), ")"]
    if is_function:
        out += [":", "Number"]
    inner = {"pool": {"num": params + (["result"] if is_function else []) or ["result"]}, "slots": [],
             "repeated": True}
    body = []
    gen.gen(("ref", "Statements"), body, inner, depth + 4)
    out += body
    out.append("_function" if is_function else "_procedure")


def r_exprfunc(gen, out, ctx, depth):
    params = [gen.new_name() for _ in range(gen.rng.choice([1, 1, 2]))]
    out += [",".join(params), ")", "="]
    inner = {"pool": {"num": params}, "slots": []}
    gen.gen(("ref", "NumExpr"), out, inner, depth + 4)


# Statements of a second or more under the sanitizers: never where they may
# run many times (loop bodies, subprograms and the commands of declarations).
SLOW = {"getEigenValue"}
TEMPLATES = {"sleep": t_sleep, "integral": t_integral, "root": t_root, "sum": t_sum, "product": t_product}
SPECIAL_RULES = {"While": t_while, "Do": t_do, "For": t_for, "ExprFunctionDecl": r_exprfunc,
                 "SubprogramDeclaration": t_subprogram}

# ---------------------------------------------------------------- mutations


def mutate(rng, toks, long_chains):
    toks = list(toks)
    if any(isinstance(tk, Guarded) and tk.split(" ", 1)[0] in SLOW for tk in toks):
        return toks
    for _ in range(rng.choice([1, 1, 1, 2, 3])):
        free = [i for i, tk in enumerate(toks) if not isinstance(tk, Guarded)]
        if not free:
            break
        i = rng.choice(free)
        m = rng.random()
        if m < 0.15:
            del toks[i]
        elif m < 0.25:
            toks.insert(i, toks[i])
        elif m < 0.35 and len(free) > 1:
            j = rng.choice(free)
            toks[i], toks[j] = toks[j], toks[i]
        elif m < 0.50:
            toks.insert(i, rng.choice(KEYWORDS))
        elif m < 0.60:
            toks[i] = rng.choice(MUTANT_NUMBERS)
        elif m < 0.63:
            # Bytes that are no UTF-8 (kept as they are through surrogate
            # escapes).
            toks.insert(i, "".join(chr(0xDC00 + rng.randint(128, 255)) for _ in range(rng.randint(1, 3))))
        elif m < 0.66:
            # Letters of one code page or the other, or of neither.
            toks.insert(i, rng.choice(UNICODE_TEXTS))
        elif m < 0.74:
            depthn = rng.choice([10, 100, 700, 3000])
            opener = rng.choice(["(", "{", "[", "sin("])
            closer = {"(": ")", "{": "}", "[": "]", "sin(": ")"}[opener]
            toks[i:i + 1] = [opener * depthn, toks[i], closer * depthn]
        elif m < 0.80:
            terms = rng.choice([50, 500, 5000] + ([100000, 300000] if long_chains else []))
            op = rng.choice(["+", "*", "-", " and ", " or "])
            unit = rng.choice(["1", "x", "{1 < 2}", "'a'"])
            toks[i:i + 1] = [op.join([unit] * terms)]
        elif m < 0.86:
            del toks[rng.randint(1, len(toks)):]
        elif m < 0.92:
            toks.insert(i, rng.choice(STRINGS))
        else:
            t = toks[i]
            if len(t) > 1:
                k = rng.randrange(len(t))
                toks[i] = t[:k] + t[k + 1:]
    return toks


# ---------------------------------------------------------------- running


def make_case(gen, rng, long_chains):
    decl = gen.program("KDeclare", repeated=True) if rng.random() < 0.6 else []
    stmts = [gen.program("KMainSyntax") for _ in range(rng.choice([1, 2, 3]))]
    # Half of the statements go on after an error, so that what follows
    # them runs too.
    stmts = [[Guarded("try")] + st + [Guarded("_try")] if rng.random() < 0.5 else st for st in stmts]
    value = gen.program("Calculate")
    if rng.random() < 0.5:
        which = rng.randrange(2 + len(stmts))
        if which == 0:
            decl = mutate(rng, decl, long_chains)
        elif which == 1:
            value = mutate(rng, value, long_chains)
        else:
            stmts[which - 2] = mutate(rng, stmts[which - 2], long_chains)
    lang = rng.choice([[], [], ["-EN"], ["-DE"], ["-RU"]])
    return {"decl": " ".join(decl), "stmts": [" ".join(s) for s in stmts], "value": " ".join(value), "lang": lang}


def to_bytes(text):
    return text.encode("utf-8", errors="surrogateescape")


def run_case(kvrun, case, timeout, scratch):
    decl_path = os.path.join(scratch, "gen.kv")
    prelude_path = os.path.join(scratch, "prelude.kv")
    with open(prelude_path, "wb") as f:
        f.write(PRELUDE.encode("ascii"))
    with open(decl_path, "wb") as f:
        f.write(to_bytes(case["decl"]))
    args = [kvrun] + case["lang"] + ["-d", prelude_path, "-d", decl_path]
    for s in case["stmts"]:
        args += ["-e", s]
    args += ["-x", case["value"]]
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = "detect_leaks=1:exitcode=86:allocator_may_return_null=1:handle_abort=1"
    env["UBSAN_OPTIONS"] = "halt_on_error=1:exitcode=87:print_stacktrace=1"
    env["LSAN_OPTIONS"] = "exitcode=88"
    # A command line holds no NUL (a file does).
    argv = [to_bytes(a).replace(b"\0", b"\x7f") for a in args]
    try:
        p = subprocess.run(argv, cwd=scratch, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=timeout, start_new_session=True)
    except subprocess.TimeoutExpired as ex:
        return "hang", args, b"", ex.stderr or b""
    except OSError as ex:
        # An argument too long for the system: not kvrun's business.
        return None, args, b"", str(ex).encode()
    err = p.stderr
    if p.returncode < 0:
        return "signal %d" % -p.returncode, args, p.stdout, err
    if p.returncode not in (0, 1):
        return "status %d" % p.returncode, args, p.stdout, err
    for mark in (b"AddressSanitizer", b"LeakSanitizer", b"runtime error:", b"UndefinedBehaviorSanitizer"):
        if mark in err:
            return "sanitizer report", args, p.stdout, err
    return None, args, p.stdout, err


def save_failure(out_dir, kind, args, stdout, stderr, scratch):
    os.makedirs(out_dir, exist_ok=True)
    stamp = time.strftime("%Y%m%d-%H%M%S") + "-%d" % os.getpid()
    dest = os.path.join(out_dir, "finding-" + stamp)
    shutil.copytree(scratch, dest)
    with open(os.path.join(dest, "command.txt"), "w", encoding="utf-8", errors="surrogateescape") as f:
        f.write(kind + "\n")
        f.write("cd %s &&" % dest)
        for a in args:
            a = a.replace(scratch, dest)
            f.write(" '" + a.replace("'", "'\\''") + "'")
        f.write("\n")
    with open(os.path.join(dest, "stdout.txt"), "wb") as f:
        f.write(stdout)
    with open(os.path.join(dest, "stderr.txt"), "wb") as f:
        f.write(stderr)
    return dest


def worker(kvrun, seed, deadline, timeout, long_chains, rules, starts, out_dir, show):
    rng = random.Random(seed)
    gen = Generator(rules, starts, rng, long_chains)
    counts = {"runs": 0, "errors": 0, "syntax": 0}
    scratch = tempfile.mkdtemp(prefix="kvgen-")
    try:
        while time.time() < deadline:
            gen.fresh = 0
            case = make_case(gen, rng, long_chains)
            kind, args, stdout, stderr = run_case(kvrun, case, timeout, scratch)
            counts["runs"] += 1
            if stderr.startswith(b"error ") or b": error " in stderr:
                counts["errors"] += 1
                if any(m in stderr for m in (b"error 1 at", b"error 2 at", b"error 49 at", b"error 107 at")):
                    counts["syntax"] += 1
            if show > 0:
                show -= 1
                sys.stdout.write("--- %s\n%s\n" % (to_bytes(" ".join(args[1:])[:400]).decode("utf-8", "replace"),
                                                    stderr.decode("utf-8", "replace")[:200]))
            if kind:
                return counts, (kind, save_failure(out_dir, kind, args, stdout, stderr, scratch))
            # A fresh folder for every program: files that one wrote do not
            # reach the next.
            for entry in os.listdir(scratch):
                path = os.path.join(scratch, entry)
                if os.path.isdir(path):
                    shutil.rmtree(path, ignore_errors=True)
                else:
                    os.unlink(path)
        return counts, None
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--kvrun", default=os.path.join(ROOT, "build-asan", "bin", "kvrun"))
    ap.add_argument("--seconds", type=float, default=40)
    ap.add_argument("--seed", type=int, default=None)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--timeout", type=float, default=10)
    ap.add_argument("--out", default=os.path.join(ROOT, "build-asan", "kvgen"))
    ap.add_argument("--long-chains", action="store_true")
    ap.add_argument("--show", type=int, default=0, help="print the first N programs and what kvrun said")
    opts = ap.parse_args()
    opts.kvrun = os.path.abspath(opts.kvrun)
    if not os.access(opts.kvrun, os.X_OK):
        sys.exit("kvgen: no kvrun at " + opts.kvrun)
    seed = opts.seed if opts.seed is not None else random.SystemRandom().randrange(1 << 30)
    rules, starts = load_grammar()
    print("kvgen: seed %d, %d jobs, %.0f s, %s" % (seed, opts.jobs, opts.seconds, opts.kvrun), flush=True)
    deadline = time.time() + opts.seconds
    total = {"runs": 0, "errors": 0, "syntax": 0}
    failure = None
    with concurrent.futures.ThreadPoolExecutor(max_workers=opts.jobs) as pool:
        futures = [pool.submit(worker, opts.kvrun, seed * 1000 + j, deadline, opts.timeout, opts.long_chains, rules,
                               starts, opts.out, opts.show if j == 0 else 0) for j in range(opts.jobs)]
        for fut in futures:
            counts, found = fut.result()
            for key in total:
                total[key] += counts[key]
            failure = failure or found
    print("kvgen: %d programs, %d ended with a language error, %d of them a syntax error" %
          (total["runs"], total["errors"], total["syntax"]))
    if failure:
        print("kvgen: %s; the program is kept in %s (command.txt repeats it)" % failure)
        sys.exit(1)


if __name__ == "__main__":
    main()

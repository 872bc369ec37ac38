#!/usr/bin/env python3
"""Builds the baseline schema script from its fragments in baseline/script/.

Each fragment (X.sql, or X.py whose text() returns it) holds the statements of one kind, separated by blank lines; a
comment line right before a statement ("/* Trigger: X */") travels with it.
This program writes the banners and the SET TERM lines, puts every section in
its place and orders the objects of a section by name (the constraints and
indices by the name of their table, keeping their order within a table).

The result is ISO8859_1 text; with --cpp it is also written as a C++ array
so that the program carries it.
"""
import argparse
import pathlib
import re
import sys
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent / "script"))

HERE = pathlib.Path(__file__).resolve().parent / "script"
RULE = "/" + "*" * 78 + "/"
PRODUCED = "Extracted by the schema tool 2.5 - 26/06/2012 15:15:33"


def banner(title):
    return ["", RULE, "/*" + title.center(76) + "*/", RULE, ""]


def blocks(name, term):
    """Statements of a fragment: lists of lines, each ending at `term`."""
    path = HERE / name
    gen = path.with_suffix(".py")
    out, cur = [], []
    if gen.exists():  # a fragment produced from a data module
        ns = {"__file__": str(gen)}
        exec(compile(gen.read_text(encoding="utf-8"), str(gen), "exec"), ns)
        text = ns["text"]()
    elif path.exists():
        text = path.read_text(encoding="utf-8")
    else:  # a fragment not written yet
        return out
    for raw in text.splitlines():
        line = raw.rstrip()
        if not cur and not line.strip():
            continue
        cur.append(line)
        if line.endswith(term) and not line.lstrip().startswith("/*"):
            out.append(cur)
            cur = []
    if any(l.strip() for l in cur):
        sys.exit(f"{name}: statement without its terminator {term!r}: {cur[:3]}")
    return out


def key_after(block, pattern):
    text = "\n".join(block)
    m = re.search(pattern, text, re.I | re.S)
    if not m:
        sys.exit("cannot find the object name in: " + text[:200])
    return m.group(1).strip('"').upper()


def by_name(blist, pattern):
    return sorted(blist, key=lambda b: key_after(b, pattern))


def emit(lines, blist):
    for b in blist:
        lines.extend(b)
        lines.append("")


def build(for_isql=False):
    L = banner(PRODUCED)
    L += ["SET SQL DIALECT 3;", "", "SET NAMES ISO8859_1;", ""]

    L += banner("Domains")
    emit(L, by_name(blocks("domains.sql", ";"), r"CREATE\s+DOMAIN\s+(\"[^\"]+\"|\S+)"))

    L += banner("Generators")
    gens = blocks("generators.sql", ";")
    pairs = []
    for i in range(0, len(gens), 2):
        pair = gens[i] + gens[i + 1]
        if not (gens[i][0].startswith("CREATE GENERATOR") and gens[i + 1][0].startswith("SET GENERATOR")):
            sys.exit("generators.sql: CREATE/SET pairs expected near " + gens[i][0])
        pairs.append(pair)
    emit(L, by_name(pairs, r"CREATE\s+GENERATOR\s+(\S+?);"))

    L += banner("Exceptions")
    emit(L, blocks("exceptions.sql", ";"))

    L += ["", "SET TERM ^ ;"]
    L += banner("Stored Procedures")
    emit(L, blocks("procedure_heads.sql", "^"))
    L += ["SET TERM ; ^", ""]

    L += banner("Tables")
    tables = []
    for frag in ("tables_shopfloor.sql", "tables_host_shopfloor.sql", "tables_host.sql"):
        tables += blocks(frag, ";")
    emit(L, by_name(tables, r"CREATE\s+TABLE\s+(\S+)"))

    L += banner("Views")
    emit(L, blocks("view.sql", ";"))

    emit(L, blocks("seed.sql", ";"))
    if for_isql:
        # isql runs the key statements in a transaction of their own, which
        # would wait on the uncommitted seed rows; the program's runner
        # commits them with the next schema statement.
        L += ["COMMIT;", ""]

    table_of = r"ALTER\s+TABLE\s+(\S+)"
    L += banner("Unique Constraints")
    emit(L, by_name(blocks("unique.sql", ";"), table_of))
    L += banner("Primary Keys")
    emit(L, by_name(blocks("primary_keys.sql", ";"), table_of))
    L += banner("Foreign Keys")
    emit(L, by_name(blocks("foreign_keys.sql", ";"), table_of))
    L += banner("Indices")
    emit(L, by_name(blocks("indices.sql", ";"), r"\sON\s+(\S+)"))

    L += banner("Triggers")
    L += ["SET TERM ^ ;"]
    L += banner("Triggers for tables")
    trig = []
    for frag in ("triggers_keys.sql", "triggers_stock.sql", "triggers_process.sql"):
        trig += blocks(frag, "^")
    emit(L, by_name(trig, r"CREATE\s+TRIGGER\s+(\S+)"))
    L += ["SET TERM ; ^", ""]

    L += banner("Stored Procedures")
    L += ["SET TERM ^ ;", ""]
    emit(L, blocks("procedure_bodies.sql", "^"))
    L += ["SET TERM ; ^", ""]

    # one blank line between things is enough
    out = []
    for line in L:
        if line == "" and out and out[-1] == "":
            continue
        out.append(line)
    while out and out[0] == "":
        out.pop(0)
    return "\n".join(out) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sql", required=True)
    ap.add_argument("--cpp")
    ap.add_argument("--for-isql", action="store_true", help="a copy for isql-fb (commits the seed rows)")
    a = ap.parse_args()
    data = build(a.for_isql).encode("iso8859_1")
    pathlib.Path(a.sql).write_bytes(data)
    if a.cpp:
        body = ",".join(str(b) for b in data)
        pathlib.Path(a.cpp).write_text(
            "// Generated from baseline/script by baseline/assemble.py; do not edit.\n"
            "#include <cstddef>\n"
            "namespace baseline {\n"
            f"extern const unsigned char kScript[] = {{{body}}};\n"
            f"extern const std::size_t kScriptSize = {len(data)};\n"
            "}\n")


if __name__ == "__main__":
    main()

"""Reads the table and key descriptions of host_tables_data.py and keys_fixed_data.py.

A description is plain text, one thing a line:

    TABLE                              a table, at the start of the line; "TABLE (n)" also
                                       states its number of columns, which is checked
        NAME  TYPE [DEFAULT v] [NOT NULL]
                                       a column (indented by four blanks); TYPE is a domain
                                       of the script or a data type, blanks allowed
        [1..9] NAME{n}  TYPE ...       columns numbered 1 to 9 ({n:02d} gives 01, 02 ...)
      pk NAME (COLS)                   primary key (indented by two blanks); "pk (COLS)"
                                       leaves the name to the server
      unique NAME (COLS)               unique constraint; "unique (COLS)" leaves the name
                                       to the server
      fk NAME (COLS) TABLE (COLS) [ON DELETE CASCADE] [ON UPDATE CASCADE]
         [USING [DESCENDING] INDEX IDX]
      pair NAME (COLS)                 the record layer's ascending index NAME and its
                                       descending twin NAME + "R"; SR_RECNO is added as
                                       the last column of both
      index NAME (COLS)                one ascending index, as written
    # a comment line

A table listed only with keys (no columns) is one whose columns another fragment
creates; its keys are written all the same.
"""
import re
import sys

RESERVED = {"DATE", "END", "DESC", "USER"}

_COL = re.compile(r"^(\S+)\s+(.+?)(?:\s+DEFAULT\s+('(?:[^']|'')*'|\S+))?(\s+NOT NULL)?$")
_SERIES = re.compile(r"^\[(\d+)\.\.(\d+)\]\s+(.*)$")
_KEY = re.compile(r"^(pk|unique|pair|index)(?:\s+(\w+))?\s*\(([^)]*)\)$")
_FK = re.compile(r"^fk\s+(\w+)\s*\(([^)]*)\)\s*(\w+)\s*\(([^)]*)\)\s*(.*)$")
_FK_REST = re.compile(r"^((?:ON (?:DELETE|UPDATE) CASCADE\s*)*)"
                      r"(?:USING (DESCENDING )?INDEX (\w+))?$")


class Column:
    def __init__(self, name, type_, default=None, not_null=False):
        self.name, self.type, self.default, self.not_null = name, type_, default, not_null


class ForeignKey:
    def __init__(self, name, cols, ref_table, ref_cols, rules, index, descending):
        self.name, self.cols, self.ref_table, self.ref_cols = name, cols, ref_table, ref_cols
        self.rules, self.index, self.descending = rules, index, descending


class Table:
    def __init__(self, name, count):
        self.name, self.count = name, count
        self.columns = []
        self.pk = None          # (name or None, [cols])
        self.uniques = []       # [(name or None, [cols])]
        self.fks = []
        self.indices = []       # [(name, [cols], descending)]

    def column(self, name):
        for c in self.columns:
            if c.name == name:
                return c
        return None


def _cols(text):
    return [c.strip() for c in text.split(",") if c.strip()]


def _fail(where, msg):
    sys.exit(f"{where}: {msg}")


def parse(text, source):
    tables, t = {}, None
    for n, raw in enumerate(text.splitlines(), 1):
        where = f"{source}:{n}"
        line = raw.rstrip()
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        indent = len(line) - len(line.lstrip())
        body = line.strip()
        if indent == 0:
            m = re.match(r"^(\w+)(?:\s+\((\d+)\))?$", body)
            if not m:
                _fail(where, "table line expected: " + body)
            if m.group(1) in tables:
                _fail(where, "table described twice: " + m.group(1))
            t = tables[m.group(1)] = Table(m.group(1), int(m.group(2)) if m.group(2) else None)
        elif t is None:
            _fail(where, "no table yet")
        elif indent == 4:
            s = _SERIES.match(body)
            lines = ([s.group(3).format(n=i) for i in range(int(s.group(1)), int(s.group(2)) + 1)]
                     if s else [body])
            for one in lines:
                m = _COL.match(one)
                if not m:
                    _fail(where, "column line expected: " + one)
                if t.column(m.group(1)):
                    _fail(where, f"{t.name}.{m.group(1)} twice")
                t.columns.append(Column(m.group(1), m.group(2), m.group(3), bool(m.group(4))))
        elif indent == 2:
            m = _KEY.match(body)
            f = _FK.match(body)
            if m:
                kind, name, cols = m.group(1), m.group(2), _cols(m.group(3))
                if kind == "pk":
                    if t.pk:
                        _fail(where, t.name + " has two primary keys")
                    t.pk = (name, cols)
                elif kind == "unique":
                    t.uniques.append((name, cols))
                elif kind == "pair":
                    t.indices.append((name, cols + ["SR_RECNO"], False))
                    t.indices.append((name + "R", cols + ["SR_RECNO"], True))
                else:
                    t.indices.append((name, cols, False))
            elif f:
                r = _FK_REST.match(f.group(5).strip())
                if not r:
                    _fail(where, "cannot read the end of: " + body)
                rules = re.findall(r"ON (?:DELETE|UPDATE) CASCADE", r.group(1))
                t.fks.append(ForeignKey(f.group(1), _cols(f.group(2)), f.group(3), _cols(f.group(4)),
                                        rules, r.group(3), bool(r.group(2))))
            else:
                _fail(where, "key line expected: " + body)
        else:
            _fail(where, "indent of 0, 2 or 4 blanks expected")
    return tables


def check_tables(tables):
    """The columns a table states must be those its keys name, and as many as it says."""
    for t in tables.values():
        if t.count is not None and t.count != len(t.columns):
            sys.exit(f"{t.name}: {len(t.columns)} columns, {t.count} expected")
        if not t.columns:
            continue
        named = list(t.pk[1] if t.pk else [])
        for _, cols in t.uniques:
            named += cols
        for fk in t.fks:
            named += fk.cols
        for _, cols, _ in t.indices:
            named += cols
        for c in named:
            if not t.column(c):
                sys.exit(f"{t.name}: a key or index names {c}, which the table does not have")
        for c in (t.pk[1] if t.pk else []):
            if not t.column(c).not_null:
                sys.exit(f"{t.name}.{c}: primary-key column without NOT NULL")


def quote_name(name):
    return f'"{name}"' if name in RESERVED else name


def quote_type(type_):
    # a domain whose name holds a hyphen is always written in double quotes
    return f'"{type_}"' if re.fullmatch(r"[A-Z0-9_]+-[A-Z0-9_-]+", type_) else type_


def create_table(t):
    names = [quote_name(c.name) for c in t.columns]
    types = [quote_type(c.type) for c in t.columns]
    defaults = ["DEFAULT " + c.default if c.default is not None else "" for c in t.columns]
    wn = max(len(x) for x in names) + 1
    wt = max(len(x) for x in types) + 1
    wd = max(len(x) for x in defaults) + 1
    lines = [f"CREATE TABLE {t.name} ("]
    for i, c in enumerate(t.columns):
        line = "    " + names[i].ljust(wn) + types[i].ljust(wt)
        line += defaults[i].ljust(wd) if defaults[i] or c.not_null else ""
        line += "NOT NULL" if c.not_null else ""
        lines.append(line.rstrip() + ("," if i < len(t.columns) - 1 else ""))
    lines.append(");")
    return "\n".join(lines)


def unique_statements(t):
    out = []
    for name, cols in t.uniques:
        constraint = f"CONSTRAINT {name} " if name else ""
        out.append(f"ALTER TABLE {t.name} ADD {constraint}UNIQUE ({', '.join(cols)});")
    return out


def primary_key_statement(t):
    if not t.pk:
        return []
    name, cols = t.pk
    constraint = f"CONSTRAINT {name} " if name else ""
    return [f"ALTER TABLE {t.name} ADD {constraint}PRIMARY KEY ({', '.join(cols)});"]


def foreign_key_statements(t):
    out = []
    for fk in sorted(t.fks, key=lambda f: f.name):
        s = (f"ALTER TABLE {t.name} ADD CONSTRAINT {fk.name} FOREIGN KEY ({', '.join(fk.cols)}) "
             f"REFERENCES {fk.ref_table} ({', '.join(fk.ref_cols)})")
        for rule in fk.rules:
            s += " " + rule
        if fk.index:
            s += "\n  USING " + ("DESCENDING " if fk.descending else "") + "INDEX " + fk.index
        out.append(s + ";")
    return out


def index_statements(t):
    out = []
    for name, cols, desc in t.indices:
        kind = "CREATE DESCENDING INDEX" if desc else "CREATE INDEX"
        out.append(f"{kind} {name} ON {t.name} ({', '.join(cols)});")
    return out

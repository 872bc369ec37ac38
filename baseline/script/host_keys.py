"""All tables that carry keys or indices, read from host_tables_data.py (the host
tables, columns included) and keys_fixed_data.py (keys of the shop-floor tables and
of the host tables they use), checked once for the four key sections.
"""
import re
import sys

import host_dsl
import host_tables_data
import keys_fixed_data

# What a new database holds; a change here or in the data shows up at build time.
EXPECTED = {"host tables": 158, "unique": 148, "primary": 169, "foreign": 231, "index": 447}

_cache = {}


def host_tables():
    if "host" not in _cache:
        tables = host_dsl.parse(host_tables_data.TEXT, "host_tables_data")
        host_dsl.check_tables(tables)
        _cache["host"] = tables
    return _cache["host"]


def all_tables():
    """Every table with keys or indices, in the order of its name."""
    if "all" in _cache:
        return _cache["all"]
    host = host_tables()
    fixed = host_dsl.parse(keys_fixed_data.TEXT, "keys_fixed_data")
    both = set(host) & set(fixed)
    if both:
        sys.exit("tables described twice: " + ", ".join(sorted(both)))
    tables = dict(host)
    tables.update(fixed)
    _check(tables, host)
    _cache["all"] = [tables[n] for n in sorted(tables)]
    return _cache["all"]


def _fail(msg):
    sys.exit("keys: " + msg)


def _check(tables, host):
    counts = {
        "host tables": len(host),
        "unique": sum(len(t.uniques) for t in tables.values()),
        "primary": sum(1 for t in tables.values() if t.pk),
        "foreign": sum(len(t.fks) for t in tables.values()),
        "index": sum(len(t.indices) for t in tables.values()),
    }
    for kind, n in EXPECTED.items():
        if counts[kind] != n:
            _fail(f"{counts[kind]} {kind} statements, {n} expected")

    names = {}
    for t in tables.values():
        idx = [i[0] for i in t.indices] + [fk.index for fk in t.fks if fk.index]
        for n in idx:
            if n in names:
                _fail(f"index name {n} used by {names[n]} and {t.name}")
            names[n] = t.name
        for n in idx:
            if len(n) > 31:
                _fail(f"index name {n} is longer than 31 characters")
        for name, cols, _ in t.indices:
            # the record layer names its indices TAG_nnnnnn[R]; all of them end with SR_RECNO
            if re.search(r"_\d{6}R?$", name) and cols[-1] != "SR_RECNO":
                _fail(f"{name}: a record-layer index must end with SR_RECNO")
        for fk in t.fks:
            target = tables.get(fk.ref_table)
            if target is None:
                _fail(f"{fk.name}: no keys known for {fk.ref_table}")
            keys = ([target.pk[1]] if target.pk else []) + [c for _, c in target.uniques]
            if fk.ref_cols not in keys:
                _fail(f"{fk.name}: {fk.ref_table} ({', '.join(fk.ref_cols)}) is not a key")
            if len(fk.cols) != len(fk.ref_cols):
                _fail(f"{fk.name}: column counts differ")
    for t in host.values():
        for name, cols, _ in t.indices:
            for c in cols:
                if not t.column(c):
                    _fail(f"{name}: {t.name} has no column {c}")

"""Unique constraints of every table, from host_keys.py (host_tables_data.py and keys_fixed_data.py)."""
import host_dsl
import host_keys


def text():
    out = []
    for t in host_keys.all_tables():
        out += host_dsl.unique_statements(t)
    return "\n\n".join(out) + "\n"

"""CREATE TABLE statements of the host application's own tables (host_tables_data.py)."""
import host_keys
import host_dsl


def text():
    tables = host_keys.host_tables()
    return "\n\n".join(host_dsl.create_table(tables[n]) for n in sorted(tables)) + "\n"

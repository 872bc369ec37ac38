#!/usr/bin/env python3
# The include checker (tools/grafo-includes.py) on small trees of its own: a
# sound one passes, and each rule it keeps fails the tree that breaks it with
# the line that says why.
#
#   tests/grafo_includes_test.py <tools/grafo-includes.py>
import os
import subprocess
import sys
import tempfile


def inclui(*caminhos):
    return "".join(f'#include "{c}"\n' for c in caminhos)


# (case, files of the tree under engine/ with what they include, a text the
# failure must hold; None: the tree passes)
CASOS = [
    (
        "folders read from the bottom up",
        {
            "execucao/run_ui.h": "",
            "execucao/contexto.h": inclui("engine/execucao/run_ui.h"),
            "verificacoes/disco.cpp": inclui("engine/execucao/contexto.h"),
            "modos/modo.h": inclui("engine/verificacoes/disco.h", "engine/execucao/run_ui.h"),
            "verificacoes/disco.h": "",
            "condutor/conversao.h": inclui("engine/modos/modo.h"),
            "condutor/conversao.cpp": inclui("engine/condutor/conversao.h"),
        },
        None,
    ),
    (
        "a lower folder includes a higher one",
        {
            "execucao/run_ui.h": inclui("engine/modos/modo.h"),
            "modos/modo.h": "",
        },
        "execucao/run_ui.h inclui engine/modos/modo.h: engine/modos/ está acima de engine/execucao/",
    ),
    (
        "two folders include each other",
        {
            "verificacoes/preflight.cpp": inclui("engine/modos/copia.h"),
            "modos/copia.h": "",
            "modos/copia.cpp": inclui("engine/modos/copia.h", "engine/verificacoes/disco.h"),
            "verificacoes/disco.h": "",
        },
        "pastas em ciclo: modos -> verificacoes -> modos",
    ),
    (
        "a folder outside the order",
        {"novidade/x.h": ""},
        "engine/novidade/ não está em ORDEM_DAS_PASTAS",
    ),
    (
        "units of one folder include each other",
        {
            "modos/a.h": inclui("engine/modos/b.h"),
            "modos/b.h": inclui("engine/modos/a.h"),
        },
        "ciclo: modos/a -> modos/b -> modos/a",
    ),
    (
        "the driver's header outside the driver's folder",
        {
            "condutor/conversao.h": "",
            "modos/ensaio.cpp": inclui("engine/condutor/conversao.h"),
        },
        "fora da pasta do condutor",
    ),
    (
        "an engine file includes a front end",
        {"execucao/registro.cpp": inclui("ui/principal.h")},
        "uma camada acima do motor",
    ),
    (
        "an include of a file that is not there",
        {"execucao/registro.cpp": inclui("engine/execucao/sumiu.h")},
        "que não existe",
    ),
]


def main(ferramenta):
    falhas = 0
    for nome, arquivos, esperado in CASOS:
        with tempfile.TemporaryDirectory() as raiz:
            for caminho, texto in arquivos.items():
                destino = os.path.join(raiz, "engine", caminho)
                os.makedirs(os.path.dirname(destino), exist_ok=True)
                with open(destino, "w", encoding="utf-8") as f:
                    f.write("// " + caminho + "\n" + texto)
            r = subprocess.run([sys.executable, ferramenta, raiz], capture_output=True, text=True)
            if esperado is None:
                ok = r.returncode == 0 and not r.stderr
            else:
                ok = r.returncode != 0 and esperado in r.stderr
            print(("ok    " if ok else "FALHA ") + nome)
            if not ok:
                falhas += 1
                print(f"  esperado: {esperado or 'sem erro'}\n  saída {r.returncode}:\n{r.stdout}{r.stderr}")
    return 1 if falhas else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))

#!/usr/bin/env python3
# The engine's include graph, read from the sources: a unit is a header and
# its .cpp (engine/execucao/conversao.h and .cpp are one unit). Prints the
# figures (files, units, edges, levels, cycles) and fails when a cycle exists,
# when a file outside the driver's folder includes the driver's header, or
# when an engine file includes a layer above it (ui/, cli/, app/).
#
#   tools/grafo-includes.py [raiz]        checks, and prints the figures
#   tools/grafo-includes.py --dot [raiz]  the graph for Graphviz
import os
import re
import sys

PASTA_DO_CONDUTOR = "engine/execucao/"
CABECALHO_DO_CONDUTOR = "engine/execucao/conversao.h"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def fontes(raiz):
    for base, _, arquivos in os.walk(os.path.join(raiz, "engine")):
        for a in sorted(arquivos):
            if a.endswith((".h", ".cpp")):
                yield os.path.relpath(os.path.join(base, a), raiz).replace(os.sep, "/")


def unidade(caminho):
    return os.path.splitext(caminho)[0]


def componentes(nos, arestas):
    # Tarjan: the strongly connected components (a cycle is one of more than one unit).
    indice, baixo, pilha, naPilha, saida = {}, {}, [], set(), []
    contador = [0]
    sys.setrecursionlimit(10000)

    def visita(v):
        indice[v] = baixo[v] = contador[0]
        contador[0] += 1
        pilha.append(v)
        naPilha.add(v)
        for w in sorted(arestas[v]):
            if w not in indice:
                visita(w)
                baixo[v] = min(baixo[v], baixo[w])
            elif w in naPilha:
                baixo[v] = min(baixo[v], indice[w])
        if baixo[v] == indice[v]:
            c = []
            while True:
                w = pilha.pop()
                naPilha.discard(w)
                c.append(w)
                if w == v:
                    break
            saida.append(sorted(c))

    for v in sorted(nos):
        if v not in indice:
            visita(v)
    return saida


def ciclosElementares(nos, arestas):
    # Every cycle once, from its smallest unit (a few dozen units: a plain search serves).
    saida = []
    ordem = sorted(nos)
    for i, inicio in enumerate(ordem):
        permitidos = set(ordem[i:])

        def busca(v, caminho):
            for w in sorted(arestas[v]):
                if w == inicio:
                    saida.append(list(caminho))
                elif w in permitidos and w not in caminho:
                    busca(w, caminho + [w])

        busca(inicio, [inicio])
    return saida


def main(args):
    dot = "--dot" in args
    args = [a for a in args if a != "--dot"]
    raiz = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    arquivos = list(fontes(raiz))
    nos = {unidade(a) for a in arquivos}
    arestas = {n: set() for n in nos}
    erros = []
    for a in arquivos:
        with open(os.path.join(raiz, a), encoding="utf-8") as f:
            texto = f.read()
        for inc in INCLUDE.findall(texto):
            if inc.split("/")[0] in ("ui", "cli", "app"):
                erros.append(f"{a} inclui {inc}: uma camada acima do motor")
            if not inc.startswith("engine/"):
                continue
            if inc == CABECALHO_DO_CONDUTOR and not a.startswith(PASTA_DO_CONDUTOR):
                erros.append(f"{a} inclui {inc}: fora da pasta do condutor ({PASTA_DO_CONDUTOR})")
            alvo = unidade(inc)
            if alvo not in nos:
                erros.append(f"{a} inclui {inc}, que não existe")
            elif alvo != unidade(a):
                arestas[unidade(a)].add(alvo)

    if dot:
        print("digraph motor {\n  rankdir=LR;")
        for v in sorted(nos):
            for w in sorted(arestas[v]):
                print(f'  "{v[7:]}" -> "{w[7:]}";')
        print("}")
        return 0

    ciclos = [c for c in componentes(nos, arestas) if len(c) > 1]
    for c in ciclos:
        erros.append("inclusões em ciclo: " + ", ".join(u[7:] for u in c))
    elementares = ciclosElementares(nos, arestas)
    for c in elementares:
        erros.append("ciclo: " + " -> ".join(u[7:] for u in c + [c[0]]))
    # Levels: 1 for a unit that includes no other; else one more than the
    # highest level it includes (units of one cycle counted as one).
    grupos = componentes(nos, arestas)
    grupoDe = {u: i for i, c in enumerate(grupos) for u in c}
    nivel = {}

    def nivelDe(g):
        if g not in nivel:
            fora = {grupoDe[w] for u in grupos[g] for w in arestas[u]} - {g}
            nivel[g] = 1 + max((nivelDe(h) for h in fora), default=0)
        return nivel[g]

    niveis = max((nivelDe(g) for g in range(len(grupos))), default=0)
    pastas = sorted({os.path.dirname(a) for a in arquivos})
    print(
        f"motor: {len(arquivos)} arquivos, {len(nos)} unidades em {len(pastas)} pastas, "
        f"{sum(len(e) for e in arestas.values())} arestas, {niveis} níveis, {len(elementares)} ciclos "
        f"({len(ciclos)} grupos de unidades em ciclo)"
    )
    for e in erros:
        print("ERRO: " + e, file=sys.stderr)
    return 1 if erros else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

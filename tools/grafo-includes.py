#!/usr/bin/env python3
# The engine's include graph, read from the sources: a unit is a header and
# its .cpp (engine/condutor/conversao.h and .cpp are one unit). Prints the
# figures (files, units, edges, levels, cycles) and fails when a cycle exists,
# when a file outside the driver's folder includes the driver's header, or
# when an engine file includes a layer above it (ui/, cli/, app/).
#
#   tools/grafo-includes.py [raiz]        checks, and prints the figures
#   tools/grafo-includes.py --dot [raiz]  the graph for Graphviz
import os
import re
import sys

# The engine's folders from the bottom up: a file includes its own folder and
# the ones before it, never one after it (docs/arquitetura.md draws them).
ORDEM_DAS_PASTAS = [
    "execucao",  # the run's vocabulary: front-end interface, context, log, signals, connections
    "ajustes",  # ToRv.ini's lines, the host application's folder
    "verificacoes",  # the checks before a run, the backup
    "conferencia",  # the schema check
    "reparos",  # keys and fills, units of the run
    "modos",  # the ways a run is made: in place, on a copy, rehearsal, undo
    "consultas",  # where a database stands, read without a run
    "condutor",  # the driver and its entry points
]
PASTA_DO_CONDUTOR = "engine/condutor/"
CABECALHO_DO_CONDUTOR = "engine/condutor/conversao.h"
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


def pasta(caminho):
    # "engine/modos/modo.h" -> "modos"
    partes = caminho.split("/")
    return partes[1] if len(partes) > 2 else ""


def main(args):
    dot = "--dot" in args
    porPar = "--pastas" in args
    args = [a for a in args if a not in ("--dot", "--pastas")]
    raiz = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    arquivos = list(fontes(raiz))
    nos = {unidade(a) for a in arquivos}
    arestas = {n: set() for n in nos}
    erros = []
    pastas = sorted({pasta(a) for a in arquivos})
    for p in pastas:
        if p not in ORDEM_DAS_PASTAS:
            erros.append(f"engine/{p}/ não está em ORDEM_DAS_PASTAS ({os.path.basename(__file__)})")
    posicao = {p: i for i, p in enumerate(ORDEM_DAS_PASTAS)}
    entrePastas = {}  # (from, to) -> includes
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
            de, para = pasta(a), pasta(inc)
            if alvo in nos and de != para:
                entrePastas[(de, para)] = entrePastas.get((de, para), 0) + 1
                if de in posicao and para in posicao and posicao[para] > posicao[de]:
                    erros.append(f"{a} inclui {inc}: engine/{para}/ está acima de engine/{de}/")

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

    # The same between folders: every cycle of folders, whatever ORDEM_DAS_PASTAS says.
    arestasPastas = {p: set() for p in pastas}
    for de, para in entrePastas:
        arestasPastas[de].add(para)
    ciclosPastas = ciclosElementares(pastas, arestasPastas)
    for c in ciclosPastas:
        erros.append("pastas em ciclo: " + " -> ".join(c + [c[0]]))
    print(
        f"motor: {len(arquivos)} arquivos, {len(nos)} unidades em {len(pastas)} pastas, "
        f"{sum(len(e) for e in arestas.values())} arestas, {niveis} níveis, {len(elementares)} ciclos "
        f"({len(ciclos)} grupos de unidades em ciclo); entre pastas: {len(entrePastas)} pares, "
        f"{sum(entrePastas.values())} inclusões, {len(ciclosPastas)} ciclos"
    )
    if porPar:
        for (de, para), n in sorted(entrePastas.items(), key=lambda x: (posicao.get(x[0][0], -1), x[0][1])):
            print(f"  {de} -> {para}: {n}")
    for e in erros:
        print("ERRO: " + e, file=sys.stderr)
    return 1 if erros else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

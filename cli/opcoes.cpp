// The command line's table of options, read for the window and the console.
#include "cli/opcoes.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <functional>
#include <iostream>
#include <utility>
#include <vector>

#include "steps/catalogue.h"

namespace cli {

namespace {

// What a row does with its value; returns the complaint when the value is bad.
using Aplica = std::function<std::string(Opcoes&, const std::string& valor)>;

// One row of the option table drives three things: the parser's option, its line in the help and
// how its value is applied. Rows whose aplica is nullptr (version, help) are handled directly by
// leOpcoes.
struct Linha {
    const char* nome;   // the long name, without dashes
    const char* curto;  // a one-letter alias, or nullptr
    const char* valor;  // the value's name in the help; nullptr: takes none
    // leOpcoes turns console on whenever such a row is set, and textoAjuda marks the row with '*'.
    bool soConsole;     // meaningful only on the console: selects it
    const char* ajuda;  // the help's text; '\n' starts a continuation line
    Aplica aplica;
};

// Accepts only one or two decimal digits no greater than max, and writes destino only on success.
// For example, with max 12, "7" gives 7, while "012", "" and "-1" are refused. stoi runs only
// after the digit check, so it cannot throw here.
std::string numero(const std::string& v, int max, std::optional<int>& destino) {
    if (v.empty() || v.size() > 2 || v.find_first_not_of("0123456789") != std::string::npos || std::stoi(v) > max)
        return "espera um número de 0 a " + std::to_string(max);
    destino = std::stoi(v);
    return {};
}

// Built once, on the first call. The order of the rows is the order of the help lines and of the
// apply loop in leOpcoes.
const std::vector<Linha>& tabela() {
    static const std::vector<Linha> t = {
        {"console", nullptr, nullptr, true, "uma conversão no terminal, como um clique em \"Executar\"",
         [](Opcoes& o, const std::string&) {
             o.console = true;
             return std::string();
         }},
        {"dir", nullptr, "PASTA", false,
         "pasta de ToRv.ini, ToRv.log, QXPLENUC.FDB e DESLIGA_TORV.QX, na janela e no console\n"
         "(padrão: a do programa, se tiver ToRv.ini; senão a última usada na janela)",
         [](Opcoes& o, const std::string& v) {
             if (v.empty()) return std::string("espera o nome de uma pasta");
             o.dir = v;
             return std::string();
         }},
        {"fluxo", nullptr, "N", true,
         "resposta à pergunta do fluxo pré-cadastrado: 0 (nenhum), 1, 2 ou 3\n"
         "(sem ela, a pergunta é feita num terminal e respondida 0 fora dele)",
         [](Opcoes& o, const std::string& v) {
             // Exactly one character from '0' to '3', so "03" and "4" are refused.
             if (v.size() != 1 || v[0] < '0' || v[0] > '3') return std::string("espera 0, 1, 2 ou 3");
             o.fluxo = v[0] - '0';
             return std::string();
         }},
        {"estado", nullptr, nullptr, true,
         "mostra o banco, o servidor, a versão gravada, os passos pendentes e as\n"
         "outras conexões, sem alterar nada (saída 0, ou 1 se o banco não abrir)",
         [](Opcoes& o, const std::string&) {
             o.estado = true;
             return std::string();
         }},
        {"verificar", nullptr, nullptr, true,
         "compara o banco com o esquema da versão gravada, sem alterar nada (saída 0\n"
         "igual, 4 diferente, com uma linha por diferença; 1 se o banco não abrir)",
         [](Opcoes& o, const std::string&) {
             o.verificar = true;
             return std::string();
         }},
        {"versao", nullptr, "N", true,
         "continua da versão N quando VER_CV está atrás do que o banco já tem\n"
         "(N deve ser a versão que o banco indica)",
         [](Opcoes& o, const std::string& v) { return numero(v, steps::kUltimaVersao, o.versao); }},
        {"forcar", nullptr, nullptr, true, "converte mesmo com outras conexões ao banco de dados",
         [](Opcoes& o, const std::string&) {
             o.forcar = true;
             return std::string();
         }},
        {"ensaio", nullptr, nullptr, true,
         "ensaia a conversão numa cópia do banco, que depois é apagada; o banco\n"
         "de produção não é alterado",
         [](Opcoes& o, const std::string&) {
             o.ensaio = true;
             return std::string();
         }},
        {"sql", nullptr, "ARQUIVO", true,
         "com --ensaio: grava em ARQUIVO os comandos que o ensaio rodou, por passo, para o\n"
         "isql-fb (os de QXPLENUC.FDB em ARQUIVO.qxplenuc.sql) e um resumo em ARQUIVO.resumo.txt\n"
         "(sem a extensão .sql); arquivos novos, só do usuário",
         [](Opcoes& o, const std::string& v) {
             if (v.empty()) return std::string("espera o nome de um arquivo");
             o.sql = v;
             return std::string();
         }},
        {"restaurar", nullptr, nullptr, true,
         "devolve o banco à versão anterior à última conversão (o arquivo .anterior\n"
         "mais novo, ou a cópia .fbk mais nova); o banco substituído fica como .desfeito",
         [](Opcoes& o, const std::string&) {
             o.restaurar = true;
             return std::string();
         }},
        {"version", nullptr, nullptr, false, "mostra a versão do programa e a versão do banco de dados que ele produz",
         nullptr},
        {"help", "h", nullptr, false, "mostra esta ajuda", nullptr},
    };
    return t;
}

// The table's texts are UTF-8, with Portuguese accents, so they are converted as UTF-8 and not as
// Latin-1.
QString q(const char* s) { return QString::fromUtf8(s); }

// For example, the fluxo row gives "--fluxo N" and the console row gives "--console". textoAjuda
// uses it to size the name column.
std::string nomeNaLinha(const Linha& l) {
    return std::string("--") + l.nome + (l.valor ? std::string(" ") + l.valor : "");
}

// Matches either the long name or the one-letter alias. Returns nullptr for a name the table does
// not have.
const Linha* linhaDe(const QString& nome) {
    for (const auto& l : tabela())
        if (nome == q(l.nome) || (l.curto && nome == q(l.curto))) return &l;
    return nullptr;
}

// The error, the usage lines and where the rest is.
int usoErrado(const std::string& erro) {
    // Keeps the help up to and including its fifth newline, which is the first five usage lines,
    // so an error shows the usage without the whole option list. It always returns 2, the
    // bad-usage status.
    const std::string ajuda = textoAjuda();
    size_t fim = 0;
    for (int i = 0; i < 5 && fim != std::string::npos; ++i) fim = ajuda.find('\n', fim + 1);
    std::cerr << "cvtorv: " << erro << "\n" << ajuda.substr(0, fim + 1) << "(cvtorv --help mostra todas as opções)\n";
    return 2;
}

// What went wrong, in Portuguese: the parser's own texts are English.
std::string motivo(const QCommandLineParser& p, const QStringList& args) {
    if (!p.unknownOptionNames().isEmpty()) {
        const QString n = p.unknownOptionNames().first();
        // A one-letter name gets one dash and a longer name two, so the message shows the option
        // as typed: "-x" or "--xyz".
        return "opção desconhecida: " + std::string(n.size() == 1 ? "-" : "--") + n.toStdString();
    }
    // An option that takes a value, last on the line.
    const QString ultimo = args.size() > 1 ? args.last() : QString();
    // For example, "cvtorv --dir" ends on an option that takes a value and yields "falta o valor
    // de --dir".
    for (const auto& l : tabela())
        if (l.valor && (ultimo == "--" + q(l.nome) || (l.curto && ultimo == "-" + q(l.curto))))
            return "falta o valor de --" + std::string(l.nome);
    // A value given to an option that takes none (--console=x).
    for (const auto& a : args.mid(1)) {
        // Only long forms written with '=' are looked at. For example, "--console=x" has its name
        // cut out as "console", found without a value name, and reported as "--console não aceita
        // valor".
        const qsizetype igual = a.indexOf(QLatin1Char('='));
        if (!a.startsWith(QStringLiteral("--")) || igual < 0) continue;
        const Linha* l = linhaDe(a.mid(2, igual - 2));
        if (l && !l->valor) return "--" + std::string(l->nome) + " não aceita valor";
    }
    // The fallback keeps the parser's own English text after the Portuguese prefix.
    return "linha de comando inválida: " + p.errorText().toStdString();
}

}  // namespace

// The fixed usage header is followed by one line per row. Names are padded to the widest one:
// "--sql ARQUIVO" makes it 13. Continuation lines are indented by 13 + 5 = 18, which matches the
// two spaces, the marker, the 13-character name and the two spaces before the help.
std::string textoAjuda() {
    std::string t =
        "uso: cvtorv [--dir PASTA]\n"
        "     cvtorv --console [--dir PASTA] [--fluxo N] [--versao N] [--forcar] [--ensaio [--sql ARQUIVO]]\n"
        "     cvtorv --console --estado [--dir PASTA]\n"
        "     cvtorv --console --verificar [--dir PASTA]\n"
        "     cvtorv --console --restaurar [--dir PASTA] [--forcar]\n"
        "     cvtorv --version\n"
        "  Cria (se faltar) e converte o banco de dados nomeado em ToRv.ini, como um clique em \"Executar\".\n"
        "  Sem --console (e com tela) abre a janela; as opções marcadas com * são do console e o escolhem.\n";
    size_t largura = 0;
    for (const auto& l : tabela()) largura = std::max(largura, nomeNaLinha(l).size());
    for (const auto& l : tabela()) {
        std::string nome = nomeNaLinha(l);
        nome.resize(largura, ' ');
        std::string ajuda = l.ajuda;
        const std::string recuo = "\n" + std::string(largura + 5, ' ');
        // Advancing past the inserted indent keeps the search from finding the newline it has just
        // put in, which would otherwise repeat without end.
        for (size_t p = 0; (p = ajuda.find('\n', p)) != std::string::npos; p += recuo.size())
            ajuda.replace(p, 1, recuo);
        t += std::string("  ") + (l.soConsole ? "*" : " ") + nome + "  " + ajuda + "\n";
    }
    t += "Saída: 0 concluído sem alertas (--verificar: esquema igual), 3 concluído com alertas,\n"
         "       4 esquema diferente (--verificar), 1 erro, 2 uso incorreto.\n";
    return t;
}

Leitura leOpcoes(int argc, char** argv) {
    Leitura r;
    QStringList args;
    // argv is in the locale's encoding, hence fromLocal8Bit.
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser p;
    // Options written after a stray argument are still read as options. The stray argument itself
    // is refused just below.
    p.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    for (const auto& l : tabela()) {
        QStringList nomes{q(l.nome)};
        if (l.curto) nomes << q(l.curto);
        QCommandLineOption o(nomes, q(l.ajuda));
        if (l.valor) o.setValueName(q(l.valor));
        p.addOption(o);
    }
    // A failed parse is explained in Portuguese by motivo and ends the program with 2.
    if (!p.parse(args)) {
        r.saida = usoErrado(motivo(p, args));
        return r;
    }
    if (!p.positionalArguments().isEmpty()) {
        r.saida = usoErrado("argumento inesperado: " + p.positionalArguments().first().toStdString());
        return r;
    }
    // Help and version come before the apply loop, so "--help --fluxo 9" prints the help and 0
    // without ever checking the bad value.
    if (p.isSet(QStringLiteral("help"))) {
        std::cout << textoAjuda();
        r.saida = 0;
        return r;
    }
    if (p.isSet(QStringLiteral("version"))) {
        std::cout << "cvtorv " CVTORV_VERSAO "\nversão do banco de dados: " << steps::kUltimaVersao << std::endl;
        r.saida = 0;
        return r;
    }
    // Rows are applied in table order, and the first bad value stops the reading with status 2.
    for (const auto& l : tabela()) {
        if (!l.aplica || !p.isSet(q(l.nome))) continue;
        // The last of a repeated option counts.
        const std::string valor = l.valor ? p.values(q(l.nome)).last().toStdString() : std::string();
        const std::string erro = l.aplica(r.opcoes, valor);
        if (!erro.empty()) {
            r.saida = usoErrado("--" + std::string(l.nome) + " " + erro);
            return r;
        }
        // For example, "--estado" alone turns the console on.
        if (l.soConsole) r.opcoes.console = true;
    }
    // Each of these is a run of its own: two together would do one and drop the other.
    const Opcoes& o = r.opcoes;
    // For example, "--estado --ensaio" counts 2 and names both options, joined by " e ", in one
    // error.
    if (static_cast<int>(o.estado) + static_cast<int>(o.verificar) + static_cast<int>(o.restaurar) +
            static_cast<int>(o.ensaio) >
        1) {
        std::string juntas;
        for (const auto& [ligada, nome] : {std::pair{o.estado, "--estado"}, std::pair{o.verificar, "--verificar"},
                                           std::pair{o.restaurar, "--restaurar"}, std::pair{o.ensaio, "--ensaio"}})
            if (ligada) juntas += std::string(juntas.empty() ? "" : " e ") + nome;
        r.saida =
            usoErrado(juntas + " não podem ser usadas juntas: cada uma é uma execução diferente; use uma de cada vez");
    }
    // --sql without --ensaio ends with 2. The options are still returned, but saida tells the
    // caller to stop.
    if (r.opcoes.sql && !r.opcoes.ensaio) r.saida = usoErrado("--sql só vale com --ensaio");
    return r;
}

}  // namespace cli

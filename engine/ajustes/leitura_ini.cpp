// ToRv.ini's lines checked before any value is used.
#include "engine/ajustes/leitura_ini.h"

#include <ini.h>
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <map>

#include "engine/execucao/erro_execucao.h"

namespace engine {

namespace {

// The keys of [DATABASE] that the tool reads, written in upper case because each key is compared
// only after maiusculas. lista() joins them for the warning about an unknown key.
const char* const kChaves[] = {"DIRETORIO", "SERVIDOR", "USUARIO", "SENHA", "COPIA", "ESPERA_BLOQUEIO"};

// The cast to unsigned char comes before isspace because a byte of an accented UTF-8 letter is
// negative as a char.
bool espaco(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Trims blanks from both ends by moving two indices toward each other, so a string of blanks only
// gives "".
std::string apara(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && espaco(s[a])) ++a;
    while (b > a && espaco(s[b - 1])) --b;
    return s.substr(a, b - a);
}

// Upper-cases byte by byte, so sections and keys match whatever their case: "senha", "Senha" and
// "SENHA" are one key.
std::string maiusculas(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The value as the reader takes it: a ';' after a blank starts a comment.
std::string valorLido(const std::string& depoisDoIgual) {
    std::string v = depoisDoIgual;
    // The scan starts at 1, so a ';' right after '=' has no blank before it and stays in the
    // value. For example, "  /db/x.fdb ; main" gives "/db/x.fdb", while "a;b" stays "a;b".
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i] == ';' && espaco(v[i - 1])) {
            v.resize(i);
            break;
        }
    return apara(v);
}

std::string lista() {
    std::string t;
    for (const char* c : kChaves) t += std::string(t.empty() ? "" : ", ") + c;
    return t;
}

}  // namespace

int limiteLinhaIni() { return INI_MAX_LINE - 2; }

ChecagemIni checaIni(const std::string& texto, const std::string& ini) {
    const std::string fazendo = "Lendo as configurações em " + ini;
    ChecagemIni r;
    std::string secao;
    bool chaveNaSecao = false;          // an indented line would continue its value
    std::string chaveAnterior;          // the key of the line just above, if any
    std::map<std::string, int> vistas;  // the [DATABASE] keys met, with their line
    size_t inicio = 0;
    // The `<=` lets a last line without '\n' be checked. Text ending in '\n' yields one more,
    // empty, line that is skipped. Empty text is a single empty line, and the result has no
    // warnings.
    for (int n = 1; inicio <= texto.size(); ++n) {
        size_t fim = texto.find('\n', inicio);
        if (fim == std::string::npos) fim = texto.size();
        std::string linha = texto.substr(inicio, fim - inicio);
        inicio = fim + 1;
        const std::string onde = ini + ", linha " + std::to_string(n);
        // The reader cuts a longer line and reads the rest as a line of its own.
        if (static_cast<int>(linha.size()) > limiteLinhaIni())
            throw ErroExecucao(fazendo, onde + ": a linha tem mais de " + std::to_string(limiteLinhaIni()) +
                                            " caracteres (bytes; uma letra acentuada conta dois), o limite de uma "
                                            "linha deste arquivo; encurte-a (um caminho mais curto, ou um link "
                                            "simbólico para a pasta) e execute novamente");
        // The length check above runs first, so a BOM and a trailing '\r' both count toward the
        // limit.
        if (n == 1 && linha.rfind("\xEF\xBB\xBF", 0) == 0) linha.erase(0, 3);
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        const std::string t = apara(linha);
        // `anterior` holds only the key of the line directly above. Clearing it before the skip
        // means a blank or comment line breaks that link, while chaveNaSecao survives such lines.
        const std::string anterior = chaveAnterior;
        chaveAnterior.clear();
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;

        // What the line shows when it is refused: never what may be the password.
        const bool daSenha = anterior == "SENHA" || maiusculas(t).rfind("SENHA", 0) == 0;
        const std::string citada = daSenha ? " (o texto não é mostrado: pode conter a senha)" : " (\"" + t + "\")";
        // A non-empty `t` guarantees that linha[0] exists. An indented line is refused after any
        // key of the current section, even across blank lines. An indented line before the
        // section's first key passes.
        if (espaco(linha[0]) && chaveNaSecao)
            throw ErroExecucao(fazendo, onde + citada +
                                            ": a linha começa com espaço ou tabulação depois de uma chave, e seria "
                                            "lida como continuação do valor da linha de cima; tire os espaços do "
                                            "começo (ou, se é parte desse valor, junte-a à linha de cima) e execute "
                                            "novamente");
        if (t[0] == '[') {
            if (t.back() != ']')
                throw ErroExecucao(fazendo, onde + citada +
                                                ": a seção não se fecha com ]; escreva-a como [NOME] e execute "
                                                "novamente");
            // "[ database ]" is trimmed and upper-cased, so it names the section DATABASE.
            secao = maiusculas(apara(t.substr(1, t.size() - 2)));
            chaveNaSecao = false;
            continue;
        }
        // The first of '=' or ':' must be '='. So "A:B=C" is refused, and so is "=x", which has no
        // key.
        const size_t sep = t.find_first_of("=:");
        const std::string chave = sep == std::string::npos ? "" : maiusculas(apara(t.substr(0, sep)));
        if (sep == std::string::npos || t[sep] != '=' || chave.empty())
            throw ErroExecucao(fazendo, onde + citada +
                                            " não é uma seção ([NOME]), um comentário (; ou #) nem uma "
                                            "chave=valor; corrija-a (um valor partido em duas linhas deve ficar "
                                            "numa só) e execute novamente");
        chaveNaSecao = true;
        chaveAnterior = chave;
        // Lines of other sections are checked only for their form.
        if (secao != "DATABASE") continue;

        bool conhecida = false;
        for (const char* c : kChaves) conhecida |= chave == c;
        if (!conhecida) {
            // The warning names the key as it was written, not upper-cased.
            r.avisos.push_back("Aviso: " + onde + ": a chave " + apara(t.substr(0, sep)) +
                               " da seção [DATABASE] não é usada pelo CVTORV (ele usa " + lista() +
                               "); se era uma destas, corrija o nome.");
            continue;
        }
        if (const auto v = vistas.find(chave); v != vistas.end())
            r.avisos.push_back("Aviso: " + onde + ": a chave " + chave + " já aparece na linha " +
                               std::to_string(v->second) + " da seção [DATABASE]; vale a da linha " +
                               std::to_string(n) + ". Deixe só uma.");
        // Stores the latest line, so a third occurrence of a key names the second in its warning.
        vistas[chave] = n;

        const std::string valor = valorLido(t.substr(sep + 1));
        // FBK is compared ignoring case, and an empty value is accepted.
        if (chave == "COPIA" && !valor.empty() && valor != "0" && valor != "1" && strcasecmp(valor.c_str(), "FBK") != 0)
            throw ErroExecucao(fazendo, onde + ": COPIA=" + valor +
                                            " não é um valor aceito; use COPIA=0 (no próprio banco de dados, sem "
                                            "cópia de segurança), COPIA=FBK (no próprio banco de dados, depois da "
                                            "cópia de segurança .fbk) ou COPIA=1, vazia ou ausente (numa cópia do "
                                            "arquivo, onde for possível) e execute novamente");
        if (chave == "ESPERA_BLOQUEIO" && !valor.empty()) {
            char* resto = nullptr;
            const long s = std::strtol(valor.c_str(), &resto, 10);
            // The isdigit test on the first character refuses "+5" and "-1", which strtol would
            // take. The `*resto` test refuses "30s". A number too big for long comes back as
            // LONG_MAX, which is above 86400 and so refused.
            if (*resto != '\0' || s < 0 || s > 86400 || !std::isdigit(static_cast<unsigned char>(valor[0])))
                throw ErroExecucao(fazendo, onde + ": ESPERA_BLOQUEIO=" + valor +
                                                " não serve; use um número de segundos de 0 a 86400, ou deixe-a "
                                                "vazia para o padrão (30), e execute novamente");
        }
    }
    // Only warnings are returned: the first refused line has already thrown, and the lines after
    // it go unchecked.
    return r;
}

}  // namespace engine

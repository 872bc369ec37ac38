// The rehearsal's script and summary: statements heard from the copy's
// connections once committed, the run's skips and alerts as comments.
#include "engine/modos/roteiro_ensaio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iomanip>
#include <sstream>

#include "engine/verificacoes/preflight.h"
#include "steps/catalogue.h"

namespace engine {

namespace {

// Strips the suffix only when the text is strictly longer than it, so ".sql" alone stays as it is.
std::string semSufixo(const std::string& a, const std::string& sufixo) {
    if (a.size() > sufixo.size() && a.compare(a.size() - sufixo.size(), sufixo.size(), sufixo) == 0)
        return a.substr(0, a.size() - sufixo.size());
    return a;
}

// Each line of `texto` after `prefixo` ("-- "), CR/LF line ends as LF.
std::string comentado(const std::string& texto, const std::string& prefixo) {
    // Walks one position past the end, where it sees a virtual '\n' that flushes the last line. A
    // trailing empty line is not emitted. Example: "a\r\nb" becomes "-- a\n-- b\n", while "" gives
    // "".
    std::string out, linha;
    for (size_t i = 0; i <= texto.size(); ++i) {
        const char c = i < texto.size() ? texto[i] : '\n';
        if (c == '\r' || c == '\n') {
            if (i < texto.size() || !linha.empty()) out += prefixo + linha + "\n";
            linha.clear();
            if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
        } else {
            linha += c;
        }
    }
    return out;
}

// The text with its leading blanks and comments taken off.
std::string semInicio(const std::string& sql) {
    // Repeats "skip blanks, then one comment" until real text starts. An unclosed block comment,
    // or a line comment with no '\n' after it, means no text at all and returns "".
    size_t i = 0;
    for (;;) {
        while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
        if (sql.compare(i, 2, "--") == 0) {
            i = sql.find('\n', i);
            if (i == std::string::npos) return "";
        } else if (sql.compare(i, 2, "/*") == 0) {
            i = sql.find("*/", i);
            if (i == std::string::npos) return "";
            i += 2;
        } else {
            return sql.substr(i);
        }
    }
}

// The first words, upper case, blanks collapsed.
std::vector<std::string> palavras(const std::string& sql, size_t quantas) {
    std::vector<std::string> p;
    std::string w;
    const std::string t = semInicio(sql);
    // Collects at most `quantas` words, upper-cased. A '(' or ';' ends the current word and stops
    // the scan. Example: "create table x(a int)" gives CREATE, TABLE, X.
    for (size_t i = 0; i <= t.size() && p.size() < quantas; ++i) {
        const char c = i < t.size() ? t[i] : ' ';
        if (std::isspace(static_cast<unsigned char>(c)) || c == '(' || c == ';') {
            if (!w.empty()) p.push_back(w);
            w.clear();
            if (c == '(' || c == ';') break;
        } else {
            w += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    if (!w.empty() && p.size() < quantas) p.push_back(w);
    return p;
}

// The first line of the text after its leading comments, cut at 70 characters.
std::string linhaCurta(const std::string& sql) {
    std::string t = semInicio(sql);
    t = t.substr(0, t.find_first_of("\r\n"));
    // 67 characters plus "..." keep the result at 70.
    if (t.size() > 70) t = t.substr(0, 67) + "...";
    return t;
}

// The statement as isql-fb reads it: its own ";" when it ends with one and
// holds no other, otherwise between SET TERM lines (bodies of triggers and
// procedures, EXECUTE BLOCK, texts with a ";" inside).
std::string terminado(const std::string& sql) {
    std::string t = sql;
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
    // Where the text ends, a line comment of its own last line apart.
    size_t fim = t.size();
    // A "--" on the last line counts as a trailing comment only when that line has no quote, so a
    // "--" inside a string literal is not cut.
    const size_t inicioLinha = t.find_last_of("\r\n") == std::string::npos ? 0 : t.find_last_of("\r\n") + 1;
    const size_t comentario = t.find("--", inicioLinha);
    if (comentario != std::string::npos && t.find('\'', inicioLinha) == std::string::npos) fim = comentario;
    size_t ultimo = fim;
    while (ultimo > 0 && std::isspace(static_cast<unsigned char>(t[ultimo - 1]))) --ultimo;
    // Every ';' is counted, including those inside strings or comments, so such texts fall into
    // the SET TERM form.
    const size_t pontos = static_cast<size_t>(std::count(t.begin(), t.end(), ';'));
    const bool terminaComPonto = ultimo > 0 && t[ultimo - 1] == ';';
    // With no ';', the terminator goes on its own line after a trailing comment, where it would
    // otherwise be commented out. Example: "UPDATE T SET A=1 -- x" becomes "UPDATE T SET A=1 --
    // x\n;\n".
    if (pontos == 0) return t + (fim < t.size() ? "\n;\n" : ";\n");
    if (pontos == 1 && terminaComPonto) return t + "\n";
    std::string term = "^";
    while (t.find(term) != std::string::npos) term += "^";
    return "SET TERM " + term + " ;\n" + t + "\n" + term + "\nSET TERM ; " + term + "\n";
}

// True when `p` starts with every word of `w`; an empty `w` always matches.
bool comeca(const std::vector<std::string>& p, std::initializer_list<const char*> w) {
    size_t i = 0;
    for (const char* x : w) {
        if (i >= p.size() || p[i] != x) return false;
        ++i;
    }
    return true;
}

std::string semAspas(std::string n) {
    if (n.size() >= 2 && n.front() == '"' && n.back() == '"') n = n.substr(1, n.size() - 2);
    return n;
}

// "TABLE OP_X", "TRIGGER T_BI"... from the words after the verb; for ALTER
// TABLE also what changes.
std::string objeto(const std::vector<std::string>& p, size_t de) {
    // Looks for a type word among the words at positions `de` through `de`+3; words before it such
    // as UNIQUE, OR or ALTER are skipped. Example: "CREATE UNIQUE ASC INDEX IX ON T" gives "INDEX
    // IX".
    static const char* kTipos[] = {"TABLE",    "VIEW",      "TRIGGER", "PROCEDURE", "DOMAIN",   "GENERATOR",
                                   "SEQUENCE", "EXCEPTION", "INDEX",   "ROLE",      "FUNCTION", "PACKAGE"};
    size_t i = de;
    std::string tipo;
    while (i < p.size()) {
        bool achou = false;
        for (const char* t : kTipos)
            if (p[i] == t) achou = true;
        if (achou) {
            tipo = p[i++];
            break;
        }
        // UNIQUE, ASC, DESC, OR ALTER...
        if (++i - de > 3) return "";
    }
    if (tipo.empty() || i >= p.size()) return "";
    std::string o = tipo + " " + semAspas(p[i]);
    // For ALTER TABLE, up to three words after the name show what changes: "ALTER TABLE OP_X ADD C
    // INTEGER" gives "TABLE OP_X (ADD C INTEGER)".
    if (i + 1 < p.size() && tipo == "TABLE" && p[0] == "ALTER") {
        o += " (";
        for (size_t k = i + 1; k < p.size() && k < i + 4; ++k) o += (k > i + 1 ? " " : "") + semAspas(p[k]);
        o += ")";
    }
    return o;
}

std::string hora() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    // UTC, so the stamp does not depend on the machine's time zone.
    gmtime_r(&t, &tm);
    std::ostringstream o;
    o << std::put_time(&tm, "%Y-%m-%d %H:%M:%S UTC");
    return o.str();
}

std::string segundos(double s) {
    std::ostringstream o;
    // Example: 3.456 gives "3.46 s", and 12.34 gives "12.3 s".
    o << std::fixed << std::setprecision(s < 10 ? 2 : 1) << s << " s";
    return o.str();
}

void gravaTudo(int fd, const std::string& texto, const std::string& caminho) {
    size_t feito = 0;
    while (feito < texto.size()) {
        // Writes may be partial, so the loop resumes at the first unwritten byte. A signal
        // interruption is retried; any other failure, or a write of zero bytes, stops the
        // rehearsal.
        const ssize_t n = ::write(fd, texto.data() + feito, texto.size() - feito);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            throw Recusa("Não foi possível gravar " + caminho + "; veja se há espaço no disco e repita o ensaio:\n" +
                         std::strerror(errno));
        feito += static_cast<size_t>(n);
    }
}

std::string juntos(const std::vector<std::string>& v, const std::string& sep) {
    std::string t;
    for (const auto& x : v) t += (t.empty() ? "" : sep) + x;
    return t;
}

}  // namespace

ArquivosRoteiro ArquivosRoteiro::de(const std::string& arquivo) {
    // Both spellings are stripped, so "x.sql", "x.SQL" and "x" all give base "x"; the script keeps
    // the name as given.
    const std::string base = semSufixo(semSufixo(arquivo, ".sql"), ".SQL");
    return {arquivo, base + ".qxplenuc.sql", base + ".resumo.txt"};
}

int criaArquivoPrivado(const std::string& caminho) {
    // O_CREAT with O_EXCL fails with EEXIST on an existing path, symbolic links included, and
    // O_NOFOLLOW adds to that. Mode 0600 leaves the file readable by its owner only.
    const int fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    const int e = errno;
    if (e == EEXIST)
        throw Recusa("O arquivo " + caminho +
                     " já existe (ou é um link simbólico): dê outro nome a --sql, ou apague-o, e repita o ensaio.");
    throw Recusa("Não foi possível criar " + caminho + "; escolha uma pasta onde possa gravar e repita o ensaio:\n" +
                 std::strerror(e));
}

RoteiroEnsaio::RoteiroEnsaio(const std::string& arquivo) : arquivos_(ArquivosRoteiro::de(arquivo)) {
    try {
        for (const auto* c : {&arquivos_.roteiro, &arquivos_.senhas, &arquivos_.resumo})
            fds_.push_back(criaArquivoPrivado(*c));
    } catch (...) {
        const std::string* nomes[] = {&arquivos_.roteiro, &arquivos_.senhas, &arquivos_.resumo};
        for (size_t i = 0; i < fds_.size(); ++i) {
            ::close(fds_[i]);
            ::unlink(nomes[i]->c_str());
        }
        throw;
    }
    // The "before the steps" part exists from the start, so statements heard before any step have
    // a part to count in.
    partes_[kAntes];
}

RoteiroEnsaio::~RoteiroEnsaio() {
    const std::string* nomes[] = {&arquivos_.roteiro, &arquivos_.senhas, &arquivos_.resumo};
    for (size_t i = 0; i < fds_.size(); ++i) {
        if (fds_[i] >= 0) ::close(fds_[i]);
        // Files of a rehearsal never concluded are removed. After conclui every descriptor is -1,
        // so nothing is closed twice.
        if (!concluido_) ::unlink(nomes[i]->c_str());
    }
}

std::string RoteiroEnsaio::cabecalhoDa(int parte) const {
    // kAntes (0) and kDepois (1000) put the steps' numbers between them, which orders the map and
    // hence the summary.
    if (parte == kAntes) return "\n-- ===== Antes dos passos =====\n";
    if (parte == kDepois) return "\n-- ===== Depois dos passos: reparos e versão final =====\n";
    return "\n-- ===== Passo " + std::to_string(parte) + " =====\n";
}

void RoteiroEnsaio::confirmados(const std::vector<fb::Observador::Comando>& transacao, bool senhas) {
    // Called from the connections' observers on the committing thread, hence the lock.
    std::lock_guard<std::mutex> g(m_);
    std::string& corpo = senhas ? corpoSenhas_ : corpo_;
    // The main script gets its part headers from passoIniciado and depoisDosPassos. The security
    // script gets a part's header only with that part's first commit; `parteSenhas_` starts at -1
    // so that even the first part gets one.
    if (senhas && parteSenhas_ != parte_) {
        corpo += cabecalhoDa(parte_);
        parteSenhas_ = parte_;
    }
    // Both connections count toward the same current part; security statements are told apart by
    // the "QXPLENUC.FDB: " prefix.
    Parte& p = atual();
    for (const auto& c : transacao) {
        corpo += terminado(c.sql);
        ++p.comandos;
        const auto w = palavras(c.sql, 8);
        const std::string onde = senhas ? "QXPLENUC.FDB: " : "";
        if (c.ddl) {
            std::string o;
            if (comeca(w, {"CREATE"}) || comeca(w, {"RECREATE"}) || comeca(w, {"DECLARE"})) {
                o = objeto(w, 1);
                // CREATE OR ALTER may replace an existing object, so it is listed as altered, not
                // created.
                if (comeca(w, {"CREATE", "OR", "ALTER"}))
                    p.alterados.push_back(onde + (o.empty() ? linhaCurta(c.sql) : o));
                else p.criados.push_back(onde + (o.empty() ? linhaCurta(c.sql) : o));
            } else if (comeca(w, {"DROP"})) {
                o = objeto(w, 1);
                p.removidos.push_back(onde + (o.empty() ? linhaCurta(c.sql) : o));
            } else if (comeca(w, {"ALTER"})) {
                o = objeto(w, 1);
                p.alterados.push_back(onde + (o.empty() ? linhaCurta(c.sql) : o));
            } else if (comeca(w, {"COMMENT", "ON"}) && w.size() > 3) {
                p.alterados.push_back(onde + "comentário de " + w[2] + " " + semAspas(w[3]));
            } else {
                p.alterados.push_back(onde + linhaCurta(c.sql));
            }
        } else {
            // The version write of the step (or of the run's end).
            if (comeca(w, {"UPDATE", "OP_PARAM", "SET", "VER_CV", "="}) && w.size() > 5 && w.size() > 6 &&
                w[6] == "WHERE") {
                p.versao = onde + w[5];
                continue;
            }
            std::string alvo;
            if ((comeca(w, {"INSERT", "INTO"}) || comeca(w, {"DELETE", "FROM"}) || comeca(w, {"MERGE", "INTO"})) &&
                w.size() > 2)
                alvo = w[0] + " " + w[1] + " " + semAspas(w[2]);
            else if (comeca(w, {"UPDATE"}) && w.size() > 1) alvo = "UPDATE " + semAspas(w[1]);
            else alvo = linhaCurta(c.sql);
            alvo = onde + alvo;
            // One entry per target, such as "INSERT INTO OP_X", adding up rows and statements. The
            // vector keeps the order in which each target was first met.
            auto it = std::find_if(p.linhas.begin(), p.linhas.end(), [&](const auto& l) { return l.first == alvo; });
            if (it == p.linhas.end()) it = p.linhas.insert(p.linhas.end(), {alvo, {0, 0}});
            it->second.first += c.linhas;
            ++it->second.second;
        }
    }
    // One COMMIT per transaction heard, so the script commits where the tool did.
    corpo += "COMMIT;\n";
}

void RoteiroEnsaio::antesDosPassos(const std::string& lista) {
    std::lock_guard<std::mutex> g(m_);
    listaAntes_ = lista;
    if (!lista.empty()) corpo_ += "\n" + comentado("Linhas listadas antes dos passos:\n" + lista, "-- ");
}

void RoteiroEnsaio::passoIniciado(int passo) {
    std::lock_guard<std::mutex> g(m_);
    // Only the first step sets this; it starts the clock for the time production is out of use.
    if (!inicioPassos_) inicioPassos_ = std::chrono::steady_clock::now();
    parte_ = passo;
    partes_[passo];
    corpo_ += cabecalhoDa(passo);
}

void RoteiroEnsaio::passoConcluido(int passo, double s) {
    std::lock_guard<std::mutex> g(m_);
    // Only parts given a time here count as steps in the summary's totals.
    partes_[passo].segundos = s;
}

void RoteiroEnsaio::fluxo(int escolhido) {
    std::lock_guard<std::mutex> g(m_);
    const std::string t = escolhido == 0 ? "nenhum (0): nenhuma linha de fluxo"
                                         : std::to_string(escolhido) + ": as linhas desse fluxo a seguir";
    // Shown both in the script, at its place, and in the summary under the current part.
    atual().fluxo = t;
    corpo_ += "-- fluxo pré-cadastrado escolhido: " + t + "\n";
}

void RoteiroEnsaio::depoisDosPassos() {
    std::lock_guard<std::mutex> g(m_);
    parte_ = kDepois;
    partes_[kDepois];
    inicioDepois_ = std::chrono::steady_clock::now();
    corpo_ += cabecalhoDa(kDepois);
}

void RoteiroEnsaio::pulado(const std::string& sql, const std::string& motivo) {
    std::lock_guard<std::mutex> g(m_);
    // Each skip and alert is counted under the current part and written as a comment at its place
    // in the script.
    ++atual().pulados;
    corpo_ += "-- pulado: " + motivo + "\n" + comentado(sql, "--   ");
}

void RoteiroEnsaio::alerta(const std::vector<std::string>& linhas) {
    std::lock_guard<std::mutex> g(m_);
    ++atual().alertas;
    std::string t;
    for (const auto& l : linhas) t += l + "\n";
    corpo_ += comentado(t, "-- ALERTA: ");
}

std::string RoteiroEnsaio::resumo(const ContextoEnsaio& c) const {
    // Called by conclui under its lock, after `passosAteOFim_` has been set.
    std::ostringstream o;
    o << "Ensaio da conversão de " << c.banco << ": versão " << c.versaoAntes << " para " << steps::kUltimaVersao
      << "\n";
    o << "Feito em " << hora() << ".\nRoteiro: " << arquivos_.roteiro << "\nQXPLENUC.FDB: " << arquivos_.senhas << "\n";
    o << "A conversão real vai " << c.modoReal << ".\nOs tempos são os do ensaio, numa cópia com escrita síncrona "
      << (c.escritaSincrona ? "ligada" : "desligada") << " como na conversão real; valem como estimativa\npara a "
      << "produção nesta máquina";
    if (c.realNaCopia) o << ", mais a cópia do arquivo (" << segundos(c.copiaSegundos) << " neste ensaio)";
    o << ".\n\n";
    if (listaAntes_.empty()) {
        o << "Antes dos passos: nenhuma linha recusada, nenhum preenchimento impedido, nenhuma linha descartada.\n";
    } else {
        std::string l = listaAntes_;
        for (auto& ch : l)
            if (ch == '\r') ch = '\n';
        // `listaAntes_` is not empty here, so back() is valid; its CR line ends were turned into
        // LF above.
        o << "Antes dos passos, a conversão lista:\n" << l << (l.back() == '\n' ? "" : "\n");
    }
    double total = 0;
    int passos = 0, comandos = 0, pulados = 0, alertas = 0;
    // The map runs from before the steps, through the steps in order, to after the steps.
    // Commands, skips and alerts are summed over all parts, including an empty "before" part that
    // is not printed.
    for (const auto& [n, p] : partes_) {
        comandos += p.comandos;
        pulados += p.pulados;
        alertas += p.alertas;
        if (n == kAntes && p.comandos + p.pulados + p.alertas == 0) continue;
        o << "\n";
        if (n == kAntes) o << "Antes dos passos";
        else if (n == kDepois) o << "Depois dos passos (reparos e versão final)";
        else o << "Passo " << n;
        if (p.segundos >= 0) {
            ++passos;
            total += p.segundos;
            // Rehearsal times are given as production's estimate unchanged, since the copy ran
            // with production's write mode.
            o << ": " << segundos(p.segundos) << " (estimativa em produção: " << segundos(p.segundos) << ")";
        }
        o << "; " << p.comandos << (p.comandos == 1 ? " comando" : " comandos");
        if (p.pulados) o << ", " << p.pulados << (p.pulados == 1 ? " pulado" : " pulados");
        if (p.alertas) o << ", " << p.alertas << (p.alertas == 1 ? " alerta" : " alertas");
        o << "\n";
        if (!p.fluxo.empty()) o << "  fluxo: " << p.fluxo << "\n";
        if (!p.criados.empty()) o << "  criados: " << juntos(p.criados, ", ") << "\n";
        if (!p.alterados.empty()) o << "  alterados: " << juntos(p.alterados, ", ") << "\n";
        if (!p.removidos.empty()) o << "  removidos: " << juntos(p.removidos, ", ") << "\n";
        if (!p.linhas.empty()) {
            std::vector<std::string> l;
            // Targets naming EXECUTE get no row count, since the server reports none for blocks
            // and procedures.
            for (const auto& [alvo, n] : p.linhas) {
                // The server counts no rows for a block or a procedure.
                std::string t = alvo + ": " +
                                (alvo.find("EXECUTE") != std::string::npos
                                     ? std::string("linhas não contadas pelo servidor")
                                     : std::to_string(n.first) + (n.first == 1 ? " linha" : " linhas"));
                if (n.second > 1) t += " (" + std::to_string(n.second) + " comandos)";
                l.push_back(t);
            }
            o << "  linhas: " << juntos(l, "; ") << "\n";
        }
        if (!p.versao.empty()) o << "  versão gravada: " << p.versao << "\n";
    }
    o << "\nTotal: " << passos << (passos == 1 ? " passo" : " passos") << " em " << segundos(total)
      << " (estimativa em produção: " << segundos(total + (c.realNaCopia ? c.copiaSegundos : 0)) << "); " << comandos
      << (comandos == 1 ? " comando" : " comandos") << ", " << pulados << (pulados == 1 ? " pulado, " : " pulados, ")
      << alertas << (alertas == 1 ? " alerta" : " alertas") << " (no roteiro, cada um no seu lugar).\n";
    // What a plant pays: the time its database cannot be used.
    if (passosAteOFim_ >= 0) {
        if (c.realNaCopia)
            o << "Fora de uso (estimativa): a conversão real tira o banco de dados de uso antes da cópia do arquivo "
                 "e o devolve ao uso com a convertida no lugar, em "
              << segundos(c.copiaSegundos + passosAteOFim_) << " (a cópia " << segundos(c.copiaSegundos)
              << "; do primeiro passo à conferência do fim, " << segundos(passosAteOFim_) << ").\n";
        else
            o << "Fora de uso: a conversão real não tira o banco de dados de uso; do primeiro passo à conferência do "
                 "fim, "
              << segundos(passosAteOFim_) << ".\n";
    }
    return o.str();
}

void RoteiroEnsaio::conclui(const ContextoEnsaio& c) {
    std::lock_guard<std::mutex> g(m_);
    // Measured here, before the summary is built, from the first step to the end of the run.
    if (inicioPassos_)
        passosAteOFim_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - *inicioPassos_).count();
    const std::string como = "--   isql-fb -ch ISO8859_1 -user SYSDBA -i ";
    const std::string comum =
        "-- Texto em ISO8859_1, o conjunto de caracteres da conexão da ferramenta. Para aplicar a outra\n"
        "-- cópia do mesmo banco (a senha pela variável ISC_PASSWORD):\n";
    std::string cab = "-- CVTORV " CVTORV_VERSAO ": ensaio da conversão de " + c.banco + ", versão " +
                      std::to_string(c.versaoAntes) + " para " + std::to_string(steps::kUltimaVersao) + ", em " +
                      hora() +
                      ".\n"
                      "-- Cada comando que alterou a cópia, na ordem em que rodou, sob o passo que o enviou; cada\n"
                      "-- COMMIT fecha uma transação da ferramenta. Os comandos que as verificações deixaram de\n"
                      "-- fora e os alertas vêm como comentários no seu lugar.\n"
                      "-- Os comandos do banco de segurança QXPLENUC.FDB estão em " +
                      arquivos_.senhas + ".\n" + comum + como + arquivos_.roteiro +
                      " localhost:/caminho/da/copia.fdb\n"
                      "SET NAMES ISO8859_1;\nSET AUTODDL OFF;\nSET BAIL ON;\n";
    std::string cabSenhas = "-- CVTORV: ensaio da conversão de " + c.banco +
                            ": os comandos do banco de segurança QXPLENUC.FDB, em " + hora() +
                            ".\n"
                            "-- Os do banco de dados estão em " +
                            arquivos_.roteiro + ".\n" + comum + como + arquivos_.senhas +
                            " localhost:/caminho/da/copia/QXPLENUC.FDB\n"
                            "SET NAMES ISO8859_1;\nSET AUTODDL OFF;\nSET BAIL ON;\n";
    if (corpoSenhas_.empty()) cabSenhas += "\n-- Nenhum comando: a conversão não altera o banco de segurança.\n";
    // Both scripts are converted to Latin-1 to match their SET NAMES ISO8859_1; the summary is
    // written as it stands.
    gravaTudo(fds_[0], fb::toLatin1(cab + corpo_), arquivos_.roteiro);
    gravaTudo(fds_[1], fb::toLatin1(cabSenhas + corpoSenhas_), arquivos_.senhas);
    gravaTudo(fds_[2], resumo(c), arquivos_.resumo);
    for (int& fd : fds_) {
        // Each file is synced, then closed. On failure the descriptor is marked -1 and
        // `concluido_` stays false, so the destructor removes all three files.
        if (::fsync(fd) != 0 || ::close(fd) != 0) {
            fd = -1;
            throw Recusa(
                "Não foi possível gravar os arquivos do ensaio; veja se há espaço no disco e repita o "
                "ensaio:\n" +
                std::string(std::strerror(errno)));
        }
        fd = -1;
    }
    // Set only after every file is synced and closed, which is what keeps the files when the
    // object is destroyed.
    concluido_ = true;
}

}  // namespace engine

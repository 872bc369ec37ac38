// The run log, ToRv.log.
#include "engine/execucao/registro.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>

namespace engine {

namespace {

// The local-time stamp that opens each line of the log.
std::string agora() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char b[32];
    std::strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S", &tm);
    return b;
}

std::string segundos(double s) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f s", s);
    return b;
}

}  // namespace

// The state is reset first, so a log that failed in an earlier run is tried again here.
void Registro::inicio(const std::string& caminho, std::uintmax_t limite) {
    caminho_ = caminho;
    falhou_ = false;
    passos_ = 0;
    fecha();
    // Moved aside by name: a link at either name is moved, never followed.
    struct stat st {};
    // Only a regular file over the limit is rotated, and the rename replaces any existing ".1". A
    // failed rename is ignored, and the log then goes on growing at its own name.
    if (::lstat(caminho_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > limite)
        (void)!::rename(caminho_.c_str(), (caminho_ + ".1").c_str());
    try {
        // `criado` records whether this call made the file. banco() later gives only such a file
        // the database's owner, and an existing log keeps its own.
        auto a = seguro::abreParaGravar(caminho_, seguro::donoPadrao(), true);
        f_ = std::move(a.fd);
        criado_ = a.criado;
    } catch (const seguro::Recusado& e) {
        falhou_ = true;
        ui_.avisoRegistro("não foi possível gravar o registro " + caminho_ + ": " + e.what());
        return;
    } catch (const std::system_error& e) {
        falhou_ = true;
        ui_.avisoRegistro("não foi possível gravar o registro " + caminho_ + ": " + e.code().message());
        return;
    }
    aberto_ = true;
    escreve("=== início da execução, cvtorv " CVTORV_VERSAO);
}

void Registro::fecha() {
    f_ = seguro::Fd();
    aberto_ = false;
    criado_ = false;
}

void Registro::semRegistro() {
    fecha();
    caminho_.clear();
    falhou_ = false;
    passos_ = 0;
}

void Registro::escreve(const std::string& texto) {
    // Before inicio, after fecha, or after a failure, lines are dropped without a word.
    if (falhou_ || !aberto_) return;
    std::string t = texto;
    // Lines after the first are indented under the time stamp.
    for (size_t p = 0; (p = t.find("\r\n", p)) != std::string::npos;) t.erase(p, 1);
    for (auto& c : t)
        if (c == '\r') c = '\n';
    for (size_t p = 0; (p = t.find('\n', p)) != std::string::npos; p += 5) t.replace(p, 1, "\n    ");
    const std::string linha = agora() + ' ' + t + '\n';
    // The loop retries on EINTR and goes on after partial writes. A zero or failed write sets
    // falhou_ and warns once, since later calls stop at the top.
    for (size_t feito = 0; feito < linha.size();) {
        const ssize_t n = ::write(f_.get(), linha.data() + feito, linha.size() - feito);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            falhou_ = true;
            ui_.avisoRegistro("não foi possível gravar o registro " + caminho_ +
                              (n < 0 ? std::string(": ") + std::strerror(errno) : std::string()));
            return;
        }
        feito += static_cast<size_t>(n);
    }
}

void Registro::banco(const std::string& arquivo, const std::string& servidor, const std::string& usuario) {
    if (aberto_ && criado_) {
        // The database's owner and group, but the owner's to write whatever the
        // database's mode, and read by the group only where it reads the database.
        seguro::Dono dono = seguro::donoDoBanco(arquivo);
        // Owner read and write always, plus group read only when the database grants it. A
        // database of mode 0640 gives 0640, and one of 0604 gives 0600.
        dono.modo = 0600 | (dono.modo & 0040);
        seguro::aplicaDono(f_.get(), dono);
    }
    escreve("banco: " + arquivo + "; servidor: " + (servidor.empty() ? "(embutido)" : servidor) +
            "; usuário: " + usuario);
}

void Registro::criado() { escreve("banco criado a partir do script inicial"); }

void Registro::nota(const std::string& texto) { escreve(texto); }
void Registro::modo(const std::string& como) { escreve("modo: " + como); }

void Registro::copia(const std::string& caminho, std::optional<std::uintmax_t> bytes) {
    escreve("cópia de segurança: " + caminho + "; " +
            (bytes ? std::to_string(*bytes) + " bytes" : std::string("tamanho não visível desta máquina")));
}

void Registro::pergunta(const std::string& texto, bool sim) {
    escreve("pergunta: " + texto + "\nresposta: " + (sim ? "Sim" : "Não"));
}

void Registro::perguntaInterrompida(const std::string& texto) {
    escreve("pergunta: " + texto + "\nsem resposta: fechada por um sinal de término");
}

void Registro::outrasConexoes(const std::vector<std::string>& quem) {
    std::string t = "seguiu com outras conexões ao banco de dados:";
    for (const auto& q : quem) t += "\n" + q;
    escreve(t);
}

void Registro::versaoAntes(int v, int pendentes) {
    escreve("versão antes: " + std::to_string(v) + "; passos a aplicar: " + std::to_string(pendentes));
}

// passos_ counts the steps logged since inicio; fim and interrompido report it.
void Registro::passo(int numero, double s) {
    ++passos_;
    escreve("passo " + std::to_string(numero) + " aplicado em " + segundos(s));
}

void Registro::alerta(const std::vector<std::string>& linhas) {
    std::string t = "alerta:";
    for (const auto& l : linhas) t += "\n" + l;
    escreve(t);
}

void Registro::fluxo(int escolhido) {
    // Zero is written as "0 (nenhum)", and any other number as it stands.
    escreve("fluxo pré-cadastrado escolhido: " + (escolhido ? std::to_string(escolhido) : std::string("0 (nenhum)")));
}

void Registro::versaoDepois(int v) { escreve("versão depois: " + std::to_string(v)); }

void Registro::versaoDepoisIlegivel(const std::string& erro) { escreve("versão depois: não lida (" + erro + ")"); }

void Registro::fim(int alertas) {
    escreve("fim: " + std::string(alertas ? "concluído com alertas" : "concluído") +
            "; passos aplicados: " + std::to_string(passos_) + "; alertas: " + std::to_string(alertas));
    // Closing ends the log for this run: later lines are dropped until the next inicio.
    fecha();
}

void Registro::interrompido(const std::string& erro, bool soNaCopia) {
    // With `soNaCopia`, the count is of steps applied to the dropped copy, and the line says that
    // production did not change.
    escreve("fim: interrompido pelo erro; " +
            (soNaCopia ? "passos aplicados na cópia, descartada: " + std::to_string(passos_) +
                             "; o banco de produção não foi alterado"
                       : "passos aplicados: " + std::to_string(passos_)) +
            "\n" + erro);
    fecha();
}

void Registro::cancelada(const std::string& pergunta) {
    escreve("fim: cancelada pelo usuário: " + pergunta + "; nada foi alterado");
    fecha();
}

}  // namespace engine

#include "engine/execucao/registro.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace engine {

namespace {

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

void Registro::inicio(const std::string& caminho, std::uintmax_t limite) {
    caminho_ = caminho;
    senha_.clear();
    falhou_ = false;
    passos_ = 0;
    f_.close();
    f_.clear();
    std::error_code ec;
    const auto tamanho = std::filesystem::file_size(caminho_, ec);
    if (!ec && tamanho > limite) std::filesystem::rename(caminho_, caminho_ + ".1", ec);
    errno = 0;
    f_.open(caminho_, std::ios::app | std::ios::binary);
    aberto_ = f_.is_open();
    if (!aberto_) {
        falhou_ = true;
        ui_.avisoRegistro("não foi possível gravar o registro " + caminho_ +
                          (errno ? std::string(": ") + std::strerror(errno) : std::string()));
        return;
    }
    escreve("=== início da execução, cvtorv " CVTORV_VERSAO);
}

void Registro::semRegistro() {
    f_.close();
    caminho_.clear();
    senha_.clear();
    falhou_ = false;
    aberto_ = false;
    passos_ = 0;
}

void Registro::escreve(const std::string& texto) {
    if (falhou_ || !aberto_) return;
    std::string t = texto;
    // Server messages never carry it, but a line must never show the password.
    if (senha_.size() >= 3)
        for (size_t p; (p = t.find(senha_)) != std::string::npos;) t.replace(p, senha_.size(), "***");
    // Lines after the first are indented under the time stamp.
    for (size_t p = 0; (p = t.find("\r\n", p)) != std::string::npos;) t.erase(p, 1);
    for (auto& c : t)
        if (c == '\r') c = '\n';
    for (size_t p = 0; (p = t.find('\n', p)) != std::string::npos; p += 5) t.replace(p, 1, "\n    ");
    f_ << agora() << ' ' << t << '\n';
    f_.flush();
    if (!f_) {
        falhou_ = true;
        ui_.avisoRegistro("não foi possível gravar o registro " + caminho_);
    }
}

void Registro::banco(const std::string& arquivo, const std::string& servidor, const std::string& usuario,
                     const std::string& senha) {
    senha_ = senha;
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

void Registro::outrasConexoes(const std::vector<std::string>& quem) {
    std::string t = "seguiu com outras conexões ao banco de dados:";
    for (const auto& q : quem) t += "\n" + q;
    escreve(t);
}

void Registro::versaoAntes(int v, int pendentes) {
    escreve("versão antes: " + std::to_string(v) + "; passos a aplicar: " + std::to_string(pendentes));
}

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
    escreve("fluxo pré-cadastrado escolhido: " + (escolhido ? std::to_string(escolhido) : std::string("0 (nenhum)")));
}

void Registro::versaoDepois(int v) { escreve("versão depois: " + std::to_string(v)); }

void Registro::versaoDepoisIlegivel(const std::string& erro) { escreve("versão depois: não lida (" + erro + ")"); }

void Registro::fim(int alertas) {
    escreve("fim: " + std::string(alertas ? "concluído com alertas" : "concluído") +
            "; passos aplicados: " + std::to_string(passos_) + "; alertas: " + std::to_string(alertas));
    f_.close();
    aberto_ = false;
}

void Registro::interrompido(const std::string& erro) {
    escreve("fim: interrompido pelo erro; passos aplicados: " + std::to_string(passos_) + "\n" + erro);
    f_.close();
    aberto_ = false;
}

void Registro::cancelada(const std::string& pergunta) {
    escreve("fim: cancelada pelo usuário: " + pergunta + "; nada foi alterado");
    f_.close();
    aberto_ = false;
}

}  // namespace engine

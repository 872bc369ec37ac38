// One run per database: the attachment that marks a run.
#include "engine/execucao/execucao_unica.h"

#include "engine/execucao/quem_usa.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

namespace engine {

namespace {

// ASCII only: the client sends the name in the attachment's character set.
const std::string kPrefixo = "CVTORV|";

std::string maquina() {
    char nome[256] = {};
    if (::gethostname(nome, sizeof nome - 1) != 0) return "?";
    return nome;
}

std::string usuarioDoSistema() {
    if (const passwd* pw = ::getpwuid(::geteuid())) return pw->pw_name;
    return std::to_string(::geteuid());
}

std::string literal(const std::string& t) {
    std::string out = "'";
    for (char c : t) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

struct Outra {
    long long id;
    std::string marca;
};

// The marked attachments older than ours.
std::vector<Outra> maisAntigas(fb::Attachment& db) {
    const fb::Result r = db.query(
        "SELECT MON$ATTACHMENT_ID, MON$REMOTE_PROCESS FROM MON$ATTACHMENTS "
        "WHERE MON$ATTACHMENT_ID < CURRENT_CONNECTION AND MON$REMOTE_PROCESS STARTING WITH '" +
        kPrefixo + "' AND MON$REMOTE_PROCESS <> " + literal(ExecucaoUnica::marcaDestaExecucao()) +
        " ORDER BY MON$ATTACHMENT_ID");
    std::vector<Outra> out;
    for (const auto& row : r.rows) out.push_back({std::stoll(row[0].value_or("0")), row[1].value_or("")});
    return out;
}

// A run of this machine whose process is gone: the server drops its
// attachment soon after the process died.
bool defunta(const std::string& marca) {
    const std::string daqui = kPrefixo + maquina() + "|";
    if (marca.compare(0, daqui.size(), daqui) != 0) return false;
    const pid_t pid = static_cast<pid_t>(std::atoll(marca.c_str() + daqui.size()));
    return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// "CVTORV|maq|123|ana" -> "máquina maq, processo 123, usuário ana".
std::string legivel(const std::string& marca) {
    std::vector<std::string> partes;
    size_t de = kPrefixo.size();
    for (size_t ate; (ate = marca.find('|', de)) != std::string::npos; de = ate + 1)
        partes.push_back(marca.substr(de, ate - de));
    partes.push_back(marca.substr(std::min(de, marca.size())));
    if (partes.size() != 3) return marca;
    return "máquina " + partes[0] + ", processo " + partes[1] + ", usuário " + partes[2];
}

[[noreturn]] void recusa(const std::string& onde) {
    throw OutraExecucao("Outra conversão deste banco de dados está em andamento: " + onde +
                        ". Nada foi alterado; execute novamente quando ela terminar.");
}

}  // namespace

std::string arquivoEmUso(const std::string& arquivo) {
    const std::string quem = quemUsa(arquivo);
    return "Outro programa desta máquina está com o arquivo " + arquivo + " aberto" +
           (quem.empty() ? "" : " (" + quem + ")") +
           ", e o motor embutido do Firebird só abre um arquivo que nenhum outro processo tenha aberto. Nada foi "
           "alterado; feche esse programa e execute novamente.";
}

std::string ExecucaoUnica::marcaDestaExecucao() {
    return kPrefixo + maquina() + "|" + std::to_string(::getpid()) + "|" + usuarioDoSistema();
}

bool ExecucaoUnica::ehMarca(const std::string& programa) { return programa.rfind(kPrefixo, 0) == 0; }

ExecucaoUnica ExecucaoUnica::toma(const fb::Params& banco) {
    fb::Params p = banco;
    p.processName = marcaDestaExecucao();
    ExecucaoUnica e;
    try {
        e.marca_ = fb::Attachment::open(p);
    } catch (const fb::Error& erro) {
        // The embedded engine opens the file for one process only: another
        // program has it (a run of this tool holds the exchange's lock first).
        if (erro.openedElsewhere()) throw OutraExecucao(arquivoEmUso(banco.database));
        throw;
    }
    // Two runs attached at the same instant: the younger one refuses. A
    // second look closes the window where the older attachment has its
    // number but is not listed yet.
    for (int olhada = 0; olhada < 2; ++olhada) {
        if (olhada > 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (int espera = 0;; ++espera) {
            const auto outras = maisAntigas(e.marca_);
            bool soDefuntas = !outras.empty();
            for (const auto& o : outras)
                if (!defunta(o.marca)) recusa(legivel(o.marca));
            if (!soDefuntas || espera >= 50) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    return e;
}

}  // namespace engine

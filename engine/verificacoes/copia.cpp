// The backup written before the first step.
#include "engine/verificacoes/copia.h"

#include <fcntl.h>
#include <ini.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <regex>

#include "db/servicos.h"
#include "engine/execucao/arquivos_seguros.h"
#include "engine/execucao/erro_execucao.h"
#include "engine/execucao/interrupcao.h"
#include "engine/execucao/registro.h"
#include "engine/verificacoes/disco.h"

namespace fs = std::filesystem;

namespace engine {

namespace {
int iniCopia(void* user, const char* section, const char* name, const char* value) {
    if (strcasecmp(section, "DATABASE") == 0 && strcasecmp(name, "COPIA") == 0)
        *static_cast<Copia*>(user) = std::string(value) == "0"       ? Copia::Nenhuma
                                     : strcasecmp(value, "FBK") == 0 ? Copia::Fbk
                                                                     : Copia::Padrao;
    return 1;
}

std::string pastaDe(const std::string& arquivo) {
    const auto barra = arquivo.rfind('/');
    return barra == std::string::npos ? "." : arquivo.substr(0, barra + 1);
}

std::string modo(mode_t m) {
    char t[8];
    std::snprintf(t, sizeof t, "%04o", static_cast<unsigned>(m & 07777));
    return t;
}

// Says a line on the console or window and in the run log.
void diz(RunUi& ui, Registro* registro, const std::string& texto) {
    ui.status(texto);
    if (registro) registro->nota(texto);
}

// The file of the backup made before the service writes it, so that it has
// the database's owner and mode from its first byte. Only where this process
// is the writer (embedded) or may give the file to the database's owner
// (root); otherwise the service creates it.
bool preparaArquivo(const std::string& arquivo, const struct stat& banco, bool embutido) {
    const bool root = ::geteuid() == 0;
    if (!embutido && !root) return false;
    // Never where the server's user (the package's `firebird`) could not
    // have created the file itself: a folder closed to it stays closed.
    if (!embutido) {
        struct stat pasta {};
        const passwd* fbu = ::getpwnam("firebird");
        if (!fbu || ::stat(pastaDe(arquivo).c_str(), &pasta) != 0) return false;
        const bool pode = (pasta.st_uid == fbu->pw_uid && (pasta.st_mode & S_IWUSR)) ||
                          (pasta.st_gid == fbu->pw_gid && (pasta.st_mode & S_IWGRP)) || (pasta.st_mode & S_IWOTH);
        if (!pode) return false;
    }
    const int fd = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // A name taken meanwhile (a link put there) is never handed to the service.
    if (fd < 0 && errno == EEXIST)
        throw seguro::Recusado("Há " + seguro::descreveTipo(seguro::tipoDe(arquivo)) + " em " + arquivo +
                               ", o nome da cópia de segurança que esta execução ia gravar: o CVTORV não o segue "
                               "nem o substitui. Remova-o (confira antes quem o criou) e execute novamente; nada "
                               "foi alterado.");
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, banco.st_mode & 0666) == 0;
    if (root) ok = ::fchown(fd, banco.st_uid, banco.st_gid) == 0 && ok;
    ::close(fd);
    if (!ok && !embutido) {
        ::unlink(arquivo.c_str());
        return false;
    }
    return true;
}

// Owner and mode of the database given to the finished backup where this
// user may; what it could not match is said.
void igualaAoBanco(RunUi& ui, Registro* registro, const std::string& arquivo, const struct stat& banco) {
    // Through a descriptor opened without following a link: the name is in
    // a folder others may write.
    if (!seguro::igualaDono(arquivo, {banco.st_uid, banco.st_gid, static_cast<mode_t>(banco.st_mode & 0666)})) return;
    struct stat c {};
    if (::lstat(arquivo.c_str(), &c) != 0) return;
    if ((c.st_mode & 0777) != (banco.st_mode & 0666) || c.st_uid != banco.st_uid || c.st_gid != banco.st_gid)
        diz(ui, registro,
            "Atenção: a cópia de segurança " + arquivo + " ficou com dono " + std::to_string(c.st_uid) + ":" +
                std::to_string(c.st_gid) + " e modo " + modo(c.st_mode) + ", o banco de dados tem " +
                std::to_string(banco.st_uid) + ":" + std::to_string(banco.st_gid) + " e modo " +
                modo(banco.st_mode & 0666) + "; ajuste-os como root (chown e chmod) para que a cópia não seja " +
                "mais legível que o banco.");
}

}  // namespace

Copia copiaPedida(const std::string& dirExe) {
    Copia c = Copia::Padrao;
    ini_parse((dirExe + "ToRv.ini").c_str(), iniCopia, &c);
    return c;
}

bool copiaLigada(const std::string& dirExe) { return copiaPedida(dirExe) != Copia::Nenhuma; }

std::string nomeCopia(const std::string& database, int versao) {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char quando[32];
    std::strftime(quando, sizeof quando, "%Y%m%d-%H%M%S", &tm);
    return database + ".v" + std::to_string(versao) + "." + quando + ".fbk";
}

std::vector<std::string> removeCopiasParciais(const std::string& database) {
    std::vector<std::string> removidas;
    const std::string nome = fs::path(database).filename().string();
    const std::regex parcial(std::regex_replace(nome, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                             R"(\.v\d+\.\d{8}-\d{6}\.fbk)" +
                             std::regex_replace(kSufixoParcial, std::regex(R"(\.)"), R"(\.)"));
    std::error_code ec;
    for (fs::directory_iterator it(pastaDe(database), ec), fim; !ec && it != fim; it.increment(ec)) {
        const std::string f = it->path().filename().string();
        if (!std::regex_match(f, parcial)) continue;
        std::error_code rm;
        if (fs::remove(it->path(), rm)) removidas.push_back(it->path().string());
    }
    return removidas;
}

std::string copiaAntes(DataModule1& dm, RunUi& ui, const std::string& database, int versao, Registro* registro) {
    ui.status("Copiando BD!");
    ui.processEvents();
    const bool embutido = dm.credenciais.servidor.empty();
    const bool visivel = arquivosDestaMaquina(dm.credenciais.servidor);
    const std::string pasta = pastaDe(database);

    if (visivel)
        for (const auto& f : removeCopiasParciais(database))
            diz(ui, registro, "Removida a cópia de segurança incompleta de uma execução anterior: " + f);

    // The size the server gives, seen or not from here.
    const auto paginas = dm.conPrincipal.query("SELECT MON$PAGES * MON$PAGE_SIZE AS TAMANHO FROM MON$DATABASE");
    const std::uintmax_t tamanho = std::stoull(paginas.first("TAMANHO").value_or("0"));
    if (visivel) exigeEspacoLivre(pasta, tamanho, "a cópia de segurança de " + database);

    // The bar counts the tables whose data gbak has written.
    const auto tabelas =
        dm.conPrincipal.query("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL");
    ui.progressMax(std::stod(tabelas.rows.at(0).at(0).value_or("0")));
    ui.progressPos(0);
    double feitas = 0;

    const std::string final = nomeCopia(database, versao);
    struct stat banco {};
    const bool vejoBanco = visivel && ::stat(database.c_str(), &banco) == 0;
    // Written under its partial name and renamed when complete, where this
    // user may rename in that folder; elsewhere under its final name.
    const bool renomeia = vejoBanco && ::access(pasta.c_str(), W_OK | X_OK) == 0;
    const std::string arquivo = renomeia ? final + kSufixoParcial : final;
    if (renomeia) preparaArquivo(arquivo, banco, embutido);

    fb::EsperaServico espera;
    espera.parar = interrupcaoPedida;
    if (visivel) espera.arquivo = arquivo;
    try {
        fb::backup(
            dm.params(database), arquivo,
            [&](const std::string& linha) {
                if (linha.find("writing data for table") != std::string::npos) ui.progressPos(++feitas);
                ui.processEvents();
            },
            espera);
    } catch (const fb::Error& e) {
        std::error_code ec;
        if (renomeia) fs::remove(arquivo, ec);
        else if (visivel) fs::remove(final, ec);
        const std::string onde = "Não foi possível gravar a cópia de segurança " + arquivo + " de " + database + "; ";
        const std::string aviso = !renomeia && (!visivel || fs::exists(final, ec))
                                      ? "o arquivo " + final + ", se existir no servidor, está incompleto e não serve; "
                                      : "";
        if (const auto* s = dynamic_cast<const fb::ServicoSemResposta*>(&e))
            throw ErroExecucao(onde + aviso + "nada foi alterado no banco de dados",
                               "O serviço do Firebird não respondeu: esperou " + std::to_string(s->esperou.count()) +
                                   " s (" + e.what() + ").");
        throw ErroExecucao(onde + aviso + "nada foi alterado no banco de dados", e.what());
    }

    if (renomeia) {
        // Never over a name someone else put there meanwhile.
        if (::renameat2(AT_FDCWD, arquivo.c_str(), AT_FDCWD, final.c_str(), RENAME_NOREPLACE) != 0) {
            const std::string erro = errno == EEXIST ? "já existe um arquivo com esse nome" : std::strerror(errno);
            ::unlink(arquivo.c_str());
            throw ErroExecucao("Não foi possível dar à cópia de segurança " + arquivo + " o nome " + final +
                                   "; nada foi alterado no banco de dados",
                               erro);
        }
    }
    if (vejoBanco) igualaAoBanco(ui, registro, final, banco);
    ui.status("Cópia de segurança gravada em " + final);
    if (registro) {
        std::error_code ec;
        const auto bytes = vejoBanco ? fs::file_size(final, ec) : 0;
        registro->copia(final, vejoBanco && !ec ? std::optional<std::uintmax_t>(bytes) : std::nullopt);
        if (!renomeia) registro->nota("cópia de segurança gravada com o nome final; o serviço informou que terminou");
    }
    if (!renomeia) ui.status("A cópia de segurança " + final + " está completa: o serviço informou que terminou.");
    return final;
}

}  // namespace engine

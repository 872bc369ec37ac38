// What DIRETORIO names, checked before anything is attached.
#include "engine/verificacoes/caminho_banco.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "db/formato.h"
#include "db/serie.h"
#include "db/trava_presa.h"
#include "engine/verificacoes/disco.h"
#include "engine/verificacoes/recusa.h"

namespace engine {

namespace {

// Folder part of a path: "/srv/db/x.fdb" gives "/srv/db", "/x.fdb" gives "/", and a bare "x.fdb"
// with no slash gives ".".
std::string pastaDe(const std::string& arquivo) {
    const auto barra = arquivo.rfind('/');
    if (barra == std::string::npos) return ".";
    return barra == 0 ? "/" : arquivo.substr(0, barra);
}

bool contem(const std::string& s, const char* t) { return s.find(t) != std::string::npos; }

}  // namespace

// Checks only when arquivosDestaMaquina(servidor) holds. An existing non-empty regular file
// passes. A folder, an empty file, a missing parent folder or a parent that is a file each throws
// a Recusa naming `ini`.
void exigeCaminhoDoBanco(const std::string& banco, const std::string& servidor, const std::string& ini) {
    if (!arquivosDestaMaquina(servidor)) return;
    struct stat st {};
    if (::stat(banco.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            throw Recusa("DIRETORIO em " + ini + " nomeia a pasta " + banco +
                         ", não um arquivo de banco de dados: informe nele o caminho do arquivo (por exemplo " + banco +
                         (banco.back() == '/' ? "" : "/") + "TORV.FDB) e execute novamente. Nada foi alterado.");
        if (S_ISREG(st.st_mode) && st.st_size == 0)
            throw Recusa("O arquivo " + banco +
                         " está vazio (0 bytes): não é um banco de dados. Restaure-o de uma cópia de segurança (os "
                         "arquivos .fbk ou .anterior ao lado dele), ou apague-o para que um banco novo seja criado, e "
                         "execute novamente. Nada foi alterado.");
        return;
    }
    // errno still holds the result of the stat of `banco`. Any failure other than a missing file,
    // such as a denied permission, is left to the server's error.
    if (errno != ENOENT) return;  // the server's own answer says the rest
    const std::string pasta = pastaDe(banco);
    struct stat p {};
    // ENOTDIR here means some earlier component of the folder's path is a file, which counts the
    // same as a missing folder.
    if (::stat(pasta.c_str(), &p) != 0 && (errno == ENOENT || errno == ENOTDIR))
        throw Recusa("A pasta " + pasta + ", onde DIRETORIO em " + ini + " pede a base de dados " + banco +
                     ", não existe: crie-a (ou corrija DIRETORIO) e execute novamente. Nada foi criado.");
    // A folder path that is itself a regular file passes the stat above, so it is caught only by
    // this second stat.
    if (::stat(pasta.c_str(), &p) == 0 && !S_ISDIR(p.st_mode))
        throw Recusa(pasta + ", onde DIRETORIO em " + ini + " pede a base de dados " + banco +
                     ", é um arquivo e não uma pasta: corrija DIRETORIO e execute novamente. Nada foi criado.");
}

namespace {

// " (do usuário X, grupo Y, modo 0770)" of a folder, "" when it cannot be read.
std::string donoDa(const std::string& pasta) {
    // Owner and group fall back to their numeric ids when no name is found. The mode keeps only
    // the permission bits, as four octal digits, for example 0770.
    struct stat st;
    if (::stat(pasta.c_str(), &st) != 0) return "";
    const passwd* u = ::getpwuid(st.st_uid);
    const group* g = ::getgrgid(st.st_gid);
    char modo[8];
    std::snprintf(modo, sizeof modo, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return " (do usuário " + (u ? std::string(u->pw_name) : std::to_string(st.st_uid)) + ", grupo " +
           (g ? std::string(g->gr_name) : std::to_string(st.st_gid)) + ", modo " + modo + ")";
}

}  // namespace

// Gives an explanation only when the text has both server messages and the lock folder's path;
// otherwise it returns "".
std::string explicaPastaDeTravas(const fb::Error& e) {
    const std::string t = e.what();
    const std::string travas = fb::pastaDeTravas();
    if (!contem(t, "directive access failed") || !contem(t, "Permission denied") || !contem(t, travas.c_str()))
        return "";
    return "O motor embutido do Firebird não pode usar a pasta de travas " + travas + donoDa(travas) +
           ": execute o programa como esse usuário ou como root (ou, com o pacote firebird" + fb::serieFirebird() +
           "-server instalado, como membro do grupo firebird) e execute novamente; nada foi alterado";
}

// An ODS major older than the supported one gets the backup-and-restore advice. Any other refusal,
// including one with the same major, is described as newer. An empty package name is left out of
// the text.
std::string formatoRecusado(const fb::Error& e, const std::string& banco) {
    const auto r = fb::odsRecusado(e);
    if (!r) return "";
    const std::string pacote = fb::pacoteDoMotor(r->encontrado.major);
    const std::string deste = fb::firebirdDoOds(r->suportado);
    const std::string inicio =
        "O banco de dados " + banco + " está no formato do " + fb::descreveFormato(r->encontrado);
    if (r->encontrado.major < r->suportado.major)
        return inicio + ", que o " + deste + " deste sistema não abre: leve-o ao formato do " + deste +
               " (uma cópia de segurança pelo motor do " + fb::firebirdDoOds(r->encontrado) +
               (pacote.empty() ? "" : ", pacote " + pacote) + ", restaurada pelo do " + deste +
               ") e execute novamente; nada foi alterado";
    return inicio + ", mais novo que o do " + deste + " deste sistema, que não o abre: execute o CVTORV num sistema " +
           "com o " + fb::firebirdDoOds(r->encontrado) + (pacote.empty() ? "" : " (pacote " + pacote + ")") +
           "; nada foi alterado";
}

// The format refusal is tried first. The damaged-file messages come next, then the folder case.
// Text that matches none gives "".
std::string explicaAbertura(const fb::Error& e, const std::string& banco) {
    const std::string t = e.what();
    if (const std::string f = formatoRecusado(e, banco); !f.empty()) return f;
    if (contem(t, "less than expected") || contem(t, "not a valid database") || contem(t, "wrong page type") ||
        contem(t, "unsupported on-disk structure"))
        return "O arquivo " + banco +
               " está incompleto ou não é um banco de dados do Firebird 3: restaure-o de uma cópia de segurança "
               "(os arquivos .fbk ou .anterior ao lado dele) ou corrija DIRETORIO, e execute novamente; nada foi "
               "alterado";
    if (contem(t, "Is a directory"))
        return "DIRETORIO nomeia a pasta " + banco +
               ", não um arquivo de banco de dados: informe nele o caminho do arquivo e execute novamente; nada foi "
               "alterado";
    return "";
}

std::string explicaCriacao(const fb::Error& e, const std::string& banco, const std::string& ini) {
    const std::string t = e.what();
    // A missing folder is recognised either by the OS error code or by its message in the text.
    if (e.osError() == ENOENT || contem(t, "No such file or directory"))
        return "A pasta " + pastaDe(banco) + ", onde DIRETORIO em " + ini + " pede a base de dados " + banco +
               ", não existe no servidor: crie-a (ou corrija DIRETORIO) e execute novamente; nada foi criado";
    if (contem(t, "Is a directory"))
        return "DIRETORIO em " + ini + " nomeia a pasta " + banco +
               ", não um arquivo de banco de dados: informe nele o caminho do arquivo e execute novamente; nada foi "
               "criado";
    // Permission is tested last, after the missing-folder and folder-as-file cases, so those get
    // their own explanation.
    if (contem(t, "Permission denied"))
        return "O servidor não pode criar a base de dados " + banco + " na pasta " + pastaDe(banco) +
               ": dê ao usuário do servidor (firebird) permissão de escrita nela e execute novamente; nada foi "
               "criado";
    return "";
}

}  // namespace engine

// A database file's on-disk structure, read from its header page, and the engines that read it.
#include "db/formato.h"

#include <fcntl.h>
#include <firebird/Interface.h>
#include <ibase.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>

using namespace Firebird;

namespace fb {

namespace {

// The header page (page 0) as Firebird 3 and 4 write it, measured on files
// of both: the page type (1: header) in its first byte, then, after the
// 16-byte page header, the page size and the structure's major with the flag
// 0x8000 that marks a Firebird structure; the minor at 64. Little-endian
// here, as the engine writes on this machine.
constexpr unsigned kTipoCabecalho = 1;
constexpr std::size_t kTamanhoPagina = 16, kOdsMaior = 18, kOdsMenor = 64, kLido = 66;
constexpr unsigned kMarcaFirebird = 0x8000;

unsigned le16(const unsigned char* p) { return p[0] | (p[1] << 8); }

IMaster* master() {
    static IMaster* m = fb_get_master_interface();
    return m;
}

}  // namespace

std::string Ods::texto() const { return std::to_string(major) + "." + std::to_string(minor); }

std::optional<Ods> leOds(const std::string& arquivo) {
    const int fd = ::open(arquivo.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), arquivo);
    struct Fecha {
        int fd;
        ~Fecha() { ::close(fd); }
    } fecha{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw std::system_error(errno, std::generic_category(), arquivo);
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    unsigned char h[kLido];
    std::size_t n = 0;
    while (n < sizeof h) {
        const ssize_t r = ::pread(fd, h + n, sizeof h - n, static_cast<off_t>(n));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) throw std::system_error(errno, std::generic_category(), arquivo);
        if (r == 0) return std::nullopt;  // shorter than a header page
        n += static_cast<std::size_t>(r);
    }
    const unsigned pagina = le16(h + kTamanhoPagina), ods = le16(h + kOdsMaior);
    // Page sizes are powers of two from 1 KB; Firebird 3 and 4 write at
    // least 4 KB, and at most 32 KB (stored as 0 when it is 64 KB in later releases).
    const bool potencia = pagina >= 1024 && (pagina & (pagina - 1)) == 0;
    if (h[0] != kTipoCabecalho || !potencia || !(ods & kMarcaFirebird)) return std::nullopt;
    return Ods{static_cast<int>(ods & ~kMarcaFirebird), static_cast<int>(le16(h + kOdsMenor))};
}

std::string firebirdDoOds(const Ods& o) {
    if (o.major == 11) return "Firebird 2";
    if (o.major == 12) return "Firebird 3";
    if (o.major == 13) return o.minor >= 1 ? "Firebird 5" : "Firebird 4";
    return "Firebird";
}

std::string descreveFormato(const Ods& o) { return firebirdDoOds(o) + " (ODS " + o.texto() + ")"; }

std::string motorDoOds(int major) { return major >= 12 ? "Engine" + std::to_string(major) : ""; }

std::string pacoteDoMotor(int major) {
    if (major == 12) return "firebird3.0-server-core";
    if (major == 13) return "firebird4.0-server-core";
    return "";
}

bool motorCarrega(const std::string& nome) {
    ThrowStatusWrapper st(master()->getStatus());
    bool achou = false;
    try {
        IFirebirdConf* conf = master()->getConfigManager()->getFirebirdConf();
        IPluginManager* pm = master()->getPluginManager();
        // The set skips what cannot be loaded (a missing library, a module
        // that does not load), as the dispatcher does.
        IPluginSet* set = pm->getPlugins(&st, IPluginManager::TYPE_PROVIDER, nome.c_str(), conf);
        if (IPluginBase* p = set->getPlugin(&st)) {
            achou = true;
            pm->releasePlugin(p);
        }
        set->release();
        conf->release();
    } catch (const FbException&) {
    }
    st.dispose();
    return achou;
}

int odsDoMotorPadrao() {
    static const int ods = [] {
        ThrowStatusWrapper st(master()->getStatus());
        int achado = 0;
        try {
            IFirebirdConf* conf = master()->getConfigManager()->getFirebirdConf();
            const char* lista = conf->asString(conf->getKey("Providers"));
            IPluginManager* pm = master()->getPluginManager();
            IPluginSet* set = pm->getPlugins(&st, IPluginManager::TYPE_PROVIDER, lista ? lista : "", conf);
            for (IPluginBase* p; achado == 0 && (p = set->getPlugin(&st)) != nullptr; set->next(&st)) {
                const char* n = set->getName();
                if (n && strncasecmp(n, "Engine", 6) == 0) achado = std::atoi(n + 6);
                pm->releasePlugin(p);
            }
            set->release();
            conf->release();
        } catch (const FbException&) {
        }
        st.dispose();
        return achado;
    }();
    return ods;
}

bool arquivosDestaMaquina(const std::string& servidor) {
    if (servidor.empty()) return true;
    std::string host = servidor.substr(0, servidor.find('/'));
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host == "localhost" || host == "127.0.0.1" || host == "::1") return true;
    char nome[256] = {};
    return ::gethostname(nome, sizeof nome - 1) == 0 && host == nome;
}

std::string motorDoArquivo(const std::string& arquivo) {
    std::optional<Ods> ods;
    try {
        ods = leOds(arquivo);
    } catch (const std::system_error&) {
        return "";  // missing, or not for this user to read: the engine says
    }
    if (!ods || ods->major == odsDoMotorPadrao()) return "";
    const std::string motor = motorDoOds(ods->major);
    return !motor.empty() && motorCarrega(motor) ? motor : "";
}

Params peloMotorDoArquivo(Params p) {
    if (p.database.empty() || !arquivosDestaMaquina(p.host)) return p;
    const std::string motor = motorDoArquivo(p.database);
    if (motor.empty()) return p;
    p.provedor = motor;
    p.host.clear();
    return p;
}

std::optional<OdsRecusado> odsRecusado(const Error& e) {
    const std::vector<long> n = e.numeros(isc_wrong_ods);
    if (n.size() < 4) return std::nullopt;
    return OdsRecusado{{static_cast<int>(n[0]), static_cast<int>(n[1])},
                       {static_cast<int>(n[2]), static_cast<int>(n[3])}};
}

}  // namespace fb

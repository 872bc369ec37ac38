/*
 * Runs the program under test, either in the foreground through rodaComando and roda, or in the
 * background through Fundo, whose output goes to files that can be read while it runs. comoNobody
 * prefixes a command with setpriv so it runs as another user. A Fundo sets pid to -1 once it has
 * reaped the child, and its destructor kills and reaps only a child not yet reaped.
 */
#include "tests/support/processo.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/testdb.h"

namespace fs = std::filesystem;

namespace testdb {

Saida rodaComando(const std::string& comando) {
    static int vez = 0;
    // The pid and a call counter keep apart the stderr files of concurrent test processes and of
    // successive calls. Reading stdin from /dev/null keeps the program from waiting for input.
    const std::string errFile =
        scratchDir() + "/stderr-" + std::to_string(::getpid()) + "-" + std::to_string(++vez) + ".txt";
    const std::string cmd = comando + " 2>" + errFile + " </dev/null";
    Saida s;
    FILE* p = ::popen(cmd.c_str(), "r");
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) s.out.append(buf.data(), n);
    s.status = WEXITSTATUS(::pclose(p));
    std::ifstream e(errFile);
    s.err.assign(std::istreambuf_iterator<char>(e), {});
    return s;
}

Saida roda(const std::string& args) { return rodaComando(std::string(CVTORV_EXE) + " " + args); }

std::string comoNobody() {
    // Computed once: the binary is used in place if that user can execute it, or else it is copied
    // to a scratch folder that others can read and enter.
    static const std::string programa = [] {
        const std::string setpriv = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
        if (std::system((setpriv + "test -x " CVTORV_EXE).c_str()) == 0) return std::string(CVTORV_EXE);
        const fs::path pasta = fs::path(scratchDir()) / "programa";
        fs::create_directories(pasta);
        fs::permissions(pasta, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
        fs::copy_file(CVTORV_EXE, pasta / "cvtorv", fs::copy_options::overwrite_existing);
        return (pasta / "cvtorv").string();
    }();
    return "setpriv --reuid=65534 --regid=65534 --clear-groups " + programa;
}

Fundo::Fundo(const std::string& pasta, const std::vector<std::string>& args, const std::vector<std::string>& ambiente) {
    static int vez = 0;
    const std::string nome = pasta + "fundo-" + std::to_string(++vez);
    out = nome + ".out";
    err = nome + ".err";
    pid = ::fork();
    // In the child, the exit code is 126 when a redirection fails and 127 when execv fails; the
    // parent returns at once with the pid.
    if (pid == 0) {
        if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr) ||
            !std::freopen("/dev/null", "r", stdin))
            ::_exit(126);
        for (const auto& a : ambiente) ::putenv(const_cast<char*>(a.c_str()));
        std::vector<char*> argv{const_cast<char*>(CVTORV_EXE)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(CVTORV_EXE, argv.data());
        ::_exit(127);
    }
}

Fundo::~Fundo() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

int Fundo::espera() {
    int st = 0;
    ::waitpid(pid, &st, 0);
    pid = -1;
    // A normal exit gives its exit code, and a signal gives its number negated: SIGKILL gives -9.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
}

std::optional<int> Fundo::esperaPor(int segundos) {
    // Polls every 20 ms, so segundos * 50 polls last about segundos seconds; a child that is still
    // running is left for the caller.
    for (int i = 0; i < segundos * 50; ++i) {
        int st = 0;
        if (::waitpid(pid, &st, WNOHANG) == pid) {
            pid = -1;
            return WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
        }
        ::usleep(20000);
    }
    return std::nullopt;
}

bool Fundo::esperaSaida(const std::string& texto) {
    for (int i = 0; i < 12000; ++i) {
        if (saida().find(texto) != std::string::npos) return true;
        // The output is checked once more after exit, as the text may have been written just
        // before it; the loop runs about 24 s of 2 ms polls in all.
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return saida().find(texto) != std::string::npos;
        }
        ::usleep(2000);
    }
    return false;
}

std::string Fundo::saida() const {
    std::ifstream f(out);
    return {std::istreambuf_iterator<char>(f), {}};
}

std::string Fundo::erros() const {
    std::ifstream f(err);
    return {std::istreambuf_iterator<char>(f), {}};
}

}  // namespace testdb

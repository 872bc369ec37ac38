// Which processes of this machine hold a file open.
#include "engine/execucao/quem_usa.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>

namespace engine {

namespace {

// Reads the short command name the kernel keeps for the process. The result is "?" when it cannot
// be read, for example when the process has just ended.
std::string nomeDoProcesso(const std::string& pid) {
    std::ifstream f("/proc/" + pid + "/comm");
    std::string n;
    std::getline(f, n);
    return n.empty() ? "?" : n;
}

// Matches by device and inode: stat follows each fd link to the open file, so the file still
// matches when it was opened under another path. A process whose fd folder cannot be opened counts
// as not holding the file.
bool temAberto(const std::string& pid, const struct stat& alvo) {
    const std::string pasta = "/proc/" + pid + "/fd";
    DIR* d = ::opendir(pasta.c_str());
    if (!d) return false;
    bool achou = false;
    while (const dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        struct stat st {};
        if (::stat((pasta + "/" + e->d_name).c_str(), &st) == 0 && st.st_dev == alvo.st_dev &&
            st.st_ino == alvo.st_ino) {
            achou = true;
            break;
        }
    }
    ::closedir(d);
    return achou;
}

}  // namespace

std::string quemUsa(const std::string& arquivo) {
    struct stat alvo {};
    // A file that cannot be stat'ed (missing or unreachable) gives "", as when nobody holds it.
    if (::stat(arquivo.c_str(), &alvo) != 0) return "";
    const std::string eu = std::to_string(::getpid());
    std::string quem;
    DIR* d = ::opendir("/proc");
    if (!d) return "";
    while (const dirent* e = ::readdir(d)) {
        const std::string pid = e->d_name;
        // Only all-digit entries of /proc are processes, and this process is skipped.
        if (pid.find_first_not_of("0123456789") != std::string::npos || pid == eu) continue;
        if (!temAberto(pid, alvo)) continue;
        quem += (quem.empty() ? "" : ", ") + nomeDoProcesso(pid) + " (processo " + pid + ")";
    }
    ::closedir(d);
    return quem;
}

}  // namespace engine

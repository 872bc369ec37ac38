#include "tests/support/processo.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "tests/support/testdb.h"

namespace testdb {

Saida rodaComando(const std::string& comando) {
    static int vez = 0;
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

}  // namespace testdb

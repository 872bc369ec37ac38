// Builds the baseline database that the tests of this run copy.
#include <cstdio>
#include <filesystem>

#include "tests/support/testdb.h"

int main() {
    const std::string f = std::string(TESTDATA_DIR) + "/baseline.fdb";
    std::error_code ec;
    std::filesystem::remove(f, ec);  // the script may have changed since the last run
    std::filesystem::remove(std::string(TESTDATA_DIR) + "/qxplenuc.fdb", ec);
    try {
        testdb::baselineTemplate();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "building the baseline database failed:\n%s\n", e.what());
        return 1;
    }
    std::printf("baseline database: %s\n", f.c_str());
    return 0;
}

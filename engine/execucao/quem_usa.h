// Which processes of this machine have a file open, as far as this user may
// see (/proc/<pid>/fd): the embedded engine opens a database file for one
// process only, and a refusal names the program that holds it.
#pragma once

#include <string>

namespace engine {

// "isql-fb (processo 1234)", several separated by ", "; "" when none is seen.
// This process is left out.
std::string quemUsa(const std::string& arquivo);

}  // namespace engine

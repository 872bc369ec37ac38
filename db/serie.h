// The Firebird series of the client library in use.
#pragma once

#include <string>

namespace fb {

// "3.0" or "4.0" (the client library's major and minor version): Debian names
// its packages and services after it (firebird4.0-server-core, firebird4.0).
std::string serieFirebird();

}  // namespace fb

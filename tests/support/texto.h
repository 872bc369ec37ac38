// Small helpers on the texts the program writes: its output and its files.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace testdb {

inline bool contem(const std::string& s, const std::string& parte) { return s.find(parte) != std::string::npos; }

// A whole file as text ("" when it cannot be read).
inline std::string leArquivo(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

}  // namespace testdb

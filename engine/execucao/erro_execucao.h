// An error that ends a run: what the tool was doing (one Portuguese line that
// names the database and the server, never the password) followed by the
// underlying text, usually the server's own.
#pragma once

#include <stdexcept>
#include <string>

namespace engine {

class ErroExecucao : public std::runtime_error {
public:
    ErroExecucao(std::string fazendo, std::string detalhe)
        : std::runtime_error(fazendo + ":\n" + detalhe), fazendo_(std::move(fazendo)), detalhe_(std::move(detalhe)) {}
    const std::string& fazendo() const { return fazendo_; }
    const std::string& detalhe() const { return detalhe_; }

private:
    std::string fazendo_, detalhe_;
};

}  // namespace engine

// A run that stops before it changed anything: a check refused it, or the
// user declined a question.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace engine {

// A check refused the run; nothing was changed.
class Recusa : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The answer "Não" to a question before the run changed anything. The text
// says what was found; `pergunta` names the question for the run log.
class Cancelada : public Recusa {
public:
    Cancelada(std::string qual, const std::string& texto) : Recusa(texto), pergunta(std::move(qual)) {}
    std::string pergunta;
};

}  // namespace engine

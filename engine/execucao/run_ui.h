// Everything a run shows or asks goes through this interface, implemented by
// the main window and by the console front end (and by the tests). The
// echo and progress of a statement come from baseline::Andamento.
#pragma once

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "baseline/andamento.h"

namespace engine {

// Questions asked before a run changes anything. The window asks the user; the
// console answers from its options (and refuses when none allows going on).
enum class Pergunta {
    VersaoInferida,   // the stored version is behind what the database holds
    OutrasConexoes,   // other clients are attached to the production database
    LinhasRecusadas,  // rows that a pending step's key or NOT NULL would refuse
    Travessia,        // the file is in another Firebird major's format: the copy carries it across
};

// How far a statement that runs long has come: the step, the time spent in
// it and, where the server tells it, the rows done out of the table's rows.
// Work outside the steps (the checks before the first one and after the
// last) names its part in `etapa`; `oque` says what is being checked.
struct AndamentoPasso {
    int passo = 0;
    double segundos = 0;  // since the step (or the part) began
    std::string tabela;   // the table the statement works through, when known
    std::optional<long long> feitas, total;
    std::string etapa;  // "" within step `passo`; else e.g. "verificações antes do primeiro passo"
    std::string oque;   // e.g. "chave estrangeira FK_X (COL) em T", when known
};
// "passo 25 em andamento há 42 s: 120000 de 300000 linhas de OP_ACESSORIOS (40%)"
// "verificações antes do primeiro passo em andamento há 12 s: chave primária PK_OP_RASPA (COD_RASPA) em OP_RASPA"
std::string descreve(const AndamentoPasso& a);

// A question's text may hold a list: its lines start with two blanks, after
// a first line that gives their count.
class RunUi : public baseline::Andamento {
public:
    virtual ~RunUi() = default;

    virtual void status(const std::string& texto) = 0;  // the big status label
    // Modal message. tipo 1: Ok; 2: Sim/Não. Empty titulo: the dialog's own caption.
    virtual bool mensagem(const std::string& titulo, const std::string& texto, int tipo) = 0;
    // Asks whether to insert a pre-registered flow; returns 0 (none) or 1..3.
    virtual int escolheFluxo() = 0;
    // Start of a run: the alert label is hidden (the alert memo keeps its text).
    virtual void escondeAlertas() = 0;
    // End of a run with alerts: offer them (alert label + alert memo).
    virtual void mostraAlertas(const std::vector<std::string>& linhas) = 0;
    // A yes/no question before the run changes anything (see Pergunta).
    virtual bool confirma(Pergunta, const std::string& texto) { return mensagem("CVTORV", texto, 2); }
    // Step `passo` is done, the `feitos`-th of the `total` this run applies, in `segundos`.
    virtual void passoAplicado(int /*passo*/, int /*feitos*/, int /*total*/, double /*segundos*/) {}
    // A statement has run for more than a few seconds: called on the run's
    // thread every few seconds until it ends (the statement runs on another).
    virtual void andamentoPasso(const AndamentoPasso& /*a*/) {}
    // A statement began (true) or ended (false) waiting for a lock that
    // another attachment holds: the front end shows that the run is alive.
    virtual void aguardaBloqueio(bool /*aguardando*/) {}
    // Production is back in use after `segundos` out of use (taken out of use
    // for the copy, back with the converted copy in its place or as it was).
    virtual void foraDeUso(double /*segundos*/) {}
    // The run log cannot be written (said once per run; the run goes on).
    virtual void avisoRegistro(const std::string& texto) { std::cerr << "cvtorv: " << texto << std::endl; }
    // The run log is not beside ToRv.ini (its folder cannot be written) but at `caminho`.
    virtual void registroFora(const std::string& caminho) {
        std::cerr << "cvtorv: registro da execução em " << caminho << std::endl;
    }
    // A version the user gave beforehand for a database whose stored version
    // is behind what it holds (the console's --versao); none: ask.
    virtual std::optional<int> versaoInformada() { return std::nullopt; }
};

}  // namespace engine

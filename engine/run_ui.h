// Everything a run shows or asks goes through this interface, implemented by
// the main window and by the console front end (and by the tests).
#pragma once

#include <string>
#include <vector>

namespace engine {

class RunUi {
public:
    virtual ~RunUi() = default;

    virtual void status(const std::string& texto) = 0;           // the big status label
    virtual void progressMax(double max) = 0;
    virtual void progressPos(double pos) = 0;                    // already clamped to 0..max
    // Appends an executed statement (its lines, each ended by CR LF) to "SQL em execução".
    virtual void echo(const std::string& texto) = 0;
    virtual int echoLineCount() const = 0;                       // lines "SQL em execução" holds now
    virtual void processEvents() = 0;                            // keep the window alive between statements
    // Modal message. tipo 1: Ok; 2: Sim/Não. Empty titulo: the dialog's own caption.
    virtual bool mensagem(const std::string& titulo, const std::string& texto, int tipo) = 0;
    // Asks whether to insert a pre-registered flow; returns 0 (none) or 1..3.
    virtual int escolheFluxo() = 0;
    // Start of a run: the alert label is hidden (the alert memo keeps its text).
    virtual void escondeAlertas() = 0;
    // End of a run with alerts: offer them (alert label + alert memo).
    virtual void mostraAlertas(const std::vector<std::string>& linhas) = 0;
};

}  // namespace engine

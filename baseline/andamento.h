// What building a database shows while it works: each executed statement is
// echoed and the progress bar moves. The run's front end implements it.
#pragma once

#include <string>

namespace baseline {

class Andamento {
public:
    virtual ~Andamento() = default;

    virtual void progressMax(double max) = 0;
    virtual void progressPos(double pos) = 0;  // already clamped to 0..max
    // Appends an executed statement (its lines, each ended by CR LF) to "SQL em execução".
    virtual void echo(const std::string& texto) = 0;
    virtual int echoLineCount() const = 0;  // lines "SQL em execução" holds now
    virtual void processEvents() = 0;       // keep the window alive between statements
};

}  // namespace baseline

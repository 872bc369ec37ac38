// Runs an SQL script statement by statement on one attachment, the way the
// baseline script is meant to be run: schema statements commit at once, data
// statements ride in the same transaction until the next schema statement.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/firebird.h"

namespace baseline {

// The script itself is broken (not a refusal of the server).
class ErroScript : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ScriptRunner {
public:
    // `onParse` receives, after each statement carried out: the statement
    // text; a new terminator alone; "SQL DIALECT n"; "NAMES x".
    ScriptRunner(fb::Attachment& db, std::function<void(const std::string&)> onParse);

    // Runs the lines (without line ends). A failing statement rolls back the
    // open transaction and its error is raised. The script is our own, so an
    // unknown kind of statement, a comment never closed or a last statement
    // without its terminator means it is broken: ErroScript, naming the line.
    void run(const std::vector<std::string>& lines);

    const std::string& terminator() const { return term_; }
    int dialect() const { return dialect_; }
    const std::string& names() const { return names_; }

private:
    enum class Kind { Empty, Data, Schema, Term, Dialect, Names, Invalid };
    static Kind classify(const std::vector<std::string>& words);
    // Position of the terminator outside quotes and comments, or npos.
    size_t findTerminator(const std::string& buf) const;
    void execute(const std::string& text);
    // The major version of the engine that holds the database (3, 4...).
    int motor();

    fb::Attachment& db_;
    std::function<void(const std::string&)> onParse_;
    fb::Transaction tr_;
    std::string term_ = ";";
    int dialect_ = 3;
    std::string names_;
    size_t linha_ = 0;  // line (1-based) where the current statement starts
    int motor_ = 0;     // not asked yet
};

// The baseline script the program carries, as lines (UTF-8).
std::vector<std::string> baselineLines();

}  // namespace baseline

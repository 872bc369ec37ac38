// The baseline script run statement by statement on one attachment.
#include "baseline/script_runner.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace baseline {

extern const unsigned char kScript[];
extern const std::size_t kScriptSize;

namespace {

// The four characters treated as blanks between words and before statements; any other character,
// a form feed included, counts as part of a word.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Runs of blanks give no empty words, so "SET  TERM ^" yields SET, TERM and ^; quotes are not
// looked at, so a quoted text with spaces is split as well.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::string w;
    for (char c : text) {
        if (isBlank(c)) {
            if (!w.empty()) out.push_back(w);
            w.clear();
        } else {
            w += c;
        }
    }
    if (!w.empty()) out.push_back(w);
    return out;
}

// Returns s.size() when every character is blank, so the caller's erase then empties the buffer.
size_t firstNonBlank(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && isBlank(s[i])) ++i;
    return i;
}

// Firebird 4 refuses SUSPEND in a procedure without output parameters
// ("SUSPEND could not be used without RETURNS clause"), where Firebird 3 took
// it as EXIT. Such a procedure whose last statement is `suspend;` goes to
// Firebird 4 with `exit;` there, which ends it the same way; any other text
// goes as it stands.
std::string semSuspendFinal(const std::string& text) {
    const auto w = words(text);
    // Only CREATE, ALTER or RECREATE PROCEDURE texts are candidates; the second word must be
    // PROCEDURE itself.
    if (w.size() < 2 || upper(w[1]) != "PROCEDURE") return text;
    const std::string w0 = upper(w[0]);
    if (w0 != "CREATE" && w0 != "ALTER" && w0 != "RECREATE") return text;
    // Scans the header up to AS: a RETURNS there, written alone or glued to its parenthesis as in
    // "RETURNS(X INTEGER)", means output parameters and the text is left untouched.
    for (const auto& p : w) {
        const std::string u = upper(p);
        if (u == "AS") break;
        if (u == "RETURNS" || u.rfind("RETURNS(", 0) == 0) return text;
    }
    // ... suspend ; END at the end of the text, blanks between.
    size_t i = text.size();
    // Moves i back over trailing blanks.
    auto recua = [&] {
        while (i > 0 && isBlank(text[i - 1])) --i;
    };
    // Matches the word ending at i without regard to case, and only when it stands alone: it must
    // be preceded by the start, a blank or a semicolon, so "XEND" does not match. On success i
    // moves to the word's start.
    auto antes = [&](const char* palavra) {
        const size_t n = std::char_traits<char>::length(palavra);
        if (i < n || upper(text.substr(i - n, n)) != palavra) return false;
        if (i > n && !isBlank(text[i - n - 1]) && text[i - n - 1] != ';') return false;
        i -= n;
        return true;
    };
    recua();
    if (!antes("END")) return text;
    recua();
    // SUSPEND must be followed by a semicolon before END.
    if (i == 0 || text[i - 1] != ';') return text;
    --i;
    recua();
    if (!antes("SUSPEND")) return text;
    // i now points at the S of SUSPEND: its 7 characters become "exit", so "BEGIN suspend; END"
    // becomes "BEGIN exit; END".
    return text.substr(0, i) + "exit" + text.substr(i + 7);
}

}  // namespace

ScriptRunner::ScriptRunner(fb::Attachment& db, std::function<void(const std::string&)> onParse)
    : db_(db), onParse_(std::move(onParse)) {}

int ScriptRunner::motor() {
    // Asked once per runner and cached.
    if (motor_ == 0) {
        const auto v = db_.query("SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') AS V FROM RDB$DATABASE")
                           .first("V")
                           .value_or("");
        // atoi of "4.0.2" gives 4; an empty or non-numeric answer gives 0, raised to 1 so the
        // query is not repeated and the engine counts as older than 4.
        motor_ = std::max(1, std::atoi(v.c_str()));
    }
    return motor_;
}

size_t ScriptRunner::findTerminator(const std::string& b) const {
    enum { Code, Literal, Ident, Comment } st = Code;
    for (size_t i = 0; i < b.size(); ++i) {
        const char c = b[i];
        switch (st) {
            case Code:
                if (c == '\'') st = Literal;
                else if (c == '"') st = Ident;
                else if (c == '/' && i + 1 < b.size() && b[i + 1] == '*') {
                    st = Comment;
                    ++i;
                } else if (b.compare(i, term_.size(), term_) == 0) return i;
                break;
            case Literal:
                if (c == '\'') st = Code;  // a doubled quote just re-enters the literal
                break;
            case Ident:
                if (c == '"') st = Code;
                break;
            case Comment:
                if (c == '*' && i + 1 < b.size() && b[i + 1] == '/') {
                    st = Code;
                    ++i;
                }
                break;
        }
    }
    return std::string::npos;
}

ScriptRunner::Kind ScriptRunner::classify(const std::vector<std::string>& w) {
    if (w.empty()) return Kind::Empty;
    const std::string w0 = upper(w[0]);
    // SET forms need an exact word count: "SET TERM ^" has three words, "SET SQL DIALECT 3" four.
    const std::string w1 = w.size() > 1 ? upper(w[1]) : "";
    if (w0 == "INSERT" || w0 == "UPDATE" || w0 == "DELETE" || w0 == "SELECT" || w0 == "EXECUTE") return Kind::Data;
    if (w0 == "CREATE" || w0 == "ALTER" || w0 == "DROP" || w0 == "DECLARE" || w0 == "GRANT" || w0 == "REVOKE")
        return Kind::Schema;
    if (w0 == "SET") {
        if (w1 == "GENERATOR") return Kind::Schema;
        if (w1 == "TERM" && w.size() == 3) return Kind::Term;
        if (w1 == "SQL" && w.size() == 4 && upper(w[2]) == "DIALECT") return Kind::Dialect;
        if (w1 == "NAMES" && w.size() == 3) return Kind::Names;
    }
    // Any other first word, COMMIT included, is Invalid and stops the run.
    return Kind::Invalid;
}

void ScriptRunner::execute(const std::string& text) {
    const auto w = words(text);
    switch (classify(w)) {
        case Kind::Empty: return;
        case Kind::Invalid:
            throw ErroScript("comando desconhecido no script, na linha " + std::to_string(linha_) + ": " +
                             text.substr(0, 60));
        case Kind::Term:
            // From here findTerminator splits on the new terminator.
            term_ = w[2];
            onParse_(term_);
            return;
        case Kind::Dialect:
            // stoi throws std::invalid_argument when the dialect is not a number.
            dialect_ = std::stoi(w[3]);
            onParse_("SQL DIALECT " + w[3]);
            return;
        case Kind::Names:
            names_ = w[2];
            onParse_("NAMES " + w[2]);
            return;
        case Kind::Data:
        case Kind::Schema: {
            // Data and Schema share this branch; the kind is asked again to tell them apart.
            const bool schema = classify(w) == Kind::Schema;
            // The rewrite applies only to schema statements on engine 4 or later; onParse still
            // receives the text as the script wrote it.
            const std::string enviado = schema && motor() >= 4 ? semSuspendFinal(text) : text;
            // Data statements accumulate in one transaction, opened when needed; the next schema
            // statement's commit also commits them.
            if (!tr_.active()) tr_ = db_.begin();
            try {
                tr_.execute(enviado);
                if (schema) tr_.commit();
            } catch (...) {
                // The rollback also undoes the data statements still waiting for a commit.
                tr_.rollback();
                throw;
            }
            onParse_(text);
            return;
        }
    }
}

void ScriptRunner::run(const std::vector<std::string>& lines) {
    size_t next = 0;
    std::string buf;
    auto readLine = [&]() {
        if (next >= lines.size()) return false;
        // Every line is preceded by CR LF, so a statement's lines reach onParse joined by CR LF;
        // the one in front of the first line is erased as a leading blank.
        buf += "\r\n" + lines[next++];
        return true;
    };

    for (;;) {
        // Skip blank lines and the block comments that stand before a statement.
        for (;;) {
            buf.erase(0, firstNonBlank(buf));
            if (buf.empty()) {
                if (!readLine()) return;
                // next is now the 1-based number of the line just read.
                linha_ = next;
                continue;
            }
            // Only a comment standing before a statement is dropped here; comments inside a
            // statement stay for findTerminator to skip.
            if (buf.compare(0, 2, "/*") == 0) {
                const size_t end = buf.find("*/", 2);
                if (end == std::string::npos) {
                    if (!readLine())
                        throw ErroScript("comentário sem fim no script, a partir da linha " + std::to_string(linha_));
                    continue;
                }
                buf.erase(0, end + 2);
                continue;
            }
            break;
        }
        // The last line read is where the statement's text begins.
        linha_ = next;
        size_t pos;
        // Lines are appended until a terminator appears outside quotes and comments; the whole
        // buffer is scanned again after each line.
        while ((pos = findTerminator(buf)) == std::string::npos)
            if (!readLine())
                throw ErroScript("comando sem terminador no fim do script, a partir da linha " +
                                 std::to_string(linha_));
        const std::string text = buf.substr(0, pos);
        // The terminator is erased before execute, which for SET TERM replaces term_. What follows
        // it stays in buf, so "A; B;" on one line gives two statements.
        buf.erase(0, pos + term_.size());
        execute(text);
    }
}

std::vector<std::string> baselineLines() {
    std::vector<std::string> out;
    std::string s(reinterpret_cast<const char*>(kScript), kScriptSize);
    std::string line;
    std::istringstream in(s);
    // getline splits at LF; a trailing CR is dropped, so CR LF and LF line ends give the same
    // lines.
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(fb::fromLatin1(line));
    }
    return out;
}

}  // namespace baseline

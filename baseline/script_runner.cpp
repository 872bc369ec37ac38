// The baseline script run statement by statement on one attachment.
#include "baseline/script_runner.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace baseline {

extern const unsigned char kScript[];
extern const std::size_t kScriptSize;

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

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

size_t firstNonBlank(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && isBlank(s[i])) ++i;
    return i;
}

}  // namespace

ScriptRunner::ScriptRunner(fb::Attachment& db, std::function<void(const std::string&)> onParse)
    : db_(db), onParse_(std::move(onParse)) {}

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
            term_ = w[2];
            onParse_(term_);
            return;
        case Kind::Dialect:
            dialect_ = std::stoi(w[3]);
            onParse_("SQL DIALECT " + w[3]);
            return;
        case Kind::Names:
            names_ = w[2];
            onParse_("NAMES " + w[2]);
            return;
        case Kind::Data:
        case Kind::Schema: {
            const bool schema = classify(w) == Kind::Schema;
            if (!tr_.active()) tr_ = db_.begin();
            try {
                tr_.execute(text);
                if (schema) tr_.commit();
            } catch (...) {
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
        buf += "\r\n" + lines[next++];
        return true;
    };

    for (;;) {
        // Skip blank lines and the block comments that stand before a statement.
        for (;;) {
            buf.erase(0, firstNonBlank(buf));
            if (buf.empty()) {
                if (!readLine()) return;
                linha_ = next;
                continue;
            }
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
        linha_ = next;
        size_t pos;
        while ((pos = findTerminator(buf)) == std::string::npos)
            if (!readLine())
                throw ErroScript("comando sem terminador no fim do script, a partir da linha " +
                                 std::to_string(linha_));
        const std::string text = buf.substr(0, pos);
        buf.erase(0, pos + term_.size());
        execute(text);
    }
}

std::vector<std::string> baselineLines() {
    std::vector<std::string> out;
    std::string s(reinterpret_cast<const char*>(kScript), kScriptSize);
    std::string line;
    std::istringstream in(s);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(fb::fromLatin1(line));
    }
    return out;
}

}  // namespace baseline

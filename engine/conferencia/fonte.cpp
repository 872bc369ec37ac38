// Sources compared as Firebird reads them.
#include "engine/conferencia/fonte.h"

#include <cctype>

namespace engine::conferencia {

namespace {

// Word characters are letters, digits, '_', '$' and any byte from 0x80 up, so the bytes of a
// multibyte character count as one word; only between two such characters must a blank survive.
bool palavra(char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '$' || u >= 0x80;
}

// The six ASCII blanks, tested directly rather than through the locale.
bool branco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The closing delimiter of q'<d>...<d>' for an opening one.
char fechoAlternativo(char d) {
    // Any other delimiter closes itself, as in q'!text!'.
    switch (d) {
        case '(': return ')';
        case '[': return ']';
        case '{': return '}';
        case '<': return '>';
    }
    return d;
}

// One pass for both forms. Outside literals, quoted identifiers and comments,
// `dobra` folds the case; the end of a line comment is written as `fimComentario`.
std::string normaliza(const std::string& fonte, bool dobra) {
    // The state says where the scan is. Inside a literal, alternative literal or quoted
    // identifier, bytes are copied untouched. Inside a comment, only blanks are collapsed. In
    // code, blanks are collapsed and the case may be folded.
    enum class Em { codigo, literal, alternativo, identificador, linha, bloco } em = Em::codigo;
    std::string out;
    out.reserve(fonte.size());
    char fecho = 0;  // q'...' literal's closing delimiter
    bool espaco = false;
    const std::size_t n = fonte.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = fonte[i];
        switch (em) {
            case Em::literal:
            case Em::identificador:
                out += c;
                if (c == (em == Em::literal ? '\'' : '"')) em = Em::codigo;
                continue;
            case Em::alternativo:
                out += c;
                // The delimiter only closes when a quote follows it, so a lone ')' inside q'(...)'
                // stays text.
                if (c == fecho && i + 1 < n && fonte[i + 1] == '\'') {
                    out += fonte[++i];
                    em = Em::codigo;
                }
                continue;
            case Em::linha:
                // The read form keeps the line end so that the code after a line comment cannot
                // join the comment. The one-line form writes a blank instead, and clearing espaco
                // keeps a second blank from being added.
                if (c == '\n' || c == '\r') {
                    out += dobra ? '\n' : ' ';
                    em = Em::codigo;
                    espaco = false;
                    continue;
                }
                break;
            case Em::bloco:
                if (c == '*' && i + 1 < n && fonte[i + 1] == '/') {
                    out += "*/";
                    ++i;
                    em = Em::codigo;
                    espaco = false;
                    continue;
                }
                break;
            case Em::codigo: break;
        }
        if (branco(c)) {
            espaco = true;
            continue;
        }
        if (espaco && !out.empty() && palavra(out.back()) && palavra(c)) out += ' ';
        espaco = false;
        if (em != Em::codigo) {  // a comment's text, blanks collapsed
            out += c;
            continue;
        }
        if (c == '\'' || c == '"') {
            em = c == '\'' ? Em::literal : Em::identificador;
            out += c;
        } else if ((c == 'q' || c == 'Q') && i + 2 < n && fonte[i + 1] == '\'' &&
                   (out.empty() || !palavra(out.back()))) {
            em = Em::alternativo;
            fecho = fechoAlternativo(fonte[i + 2]);
            // Folding writes 'Q', so q'..' and Q'..' read alike. Then i skips the quote and the
            // delimiter already written.
            out += dobra ? 'Q' : c;
            out += '\'';
            out += fonte[i + 2];
            i += 2;
        } else if (c == '-' && i + 1 < n && fonte[i + 1] == '-') {
            em = Em::linha;
            out += "--";
            ++i;
        } else if (c == '/' && i + 1 < n && fonte[i + 1] == '*') {
            em = Em::bloco;
            out += "/*";
            ++i;
        } else {
            out += dobra ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        }
    }
    return out;
}

}  // namespace

std::string normalizaFonte(const std::string& fonte) { return normaliza(fonte, false); }

std::string formaLida(const std::string& fonte) { return normaliza(fonte, true); }

// Equal texts return before either one is normalized.
bool mesmaFonte(const std::string& a, const std::string& b) { return a == b || formaLida(a) == formaLida(b); }

std::vector<std::string> linhas(const std::string& texto) {
    // The vector starts with one empty line, and each line end opens another, so "a\r\nb\n" gives
    // {"a", "b", ""}.
    std::vector<std::string> v(1);
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
            v.emplace_back();
        } else {
            v.back() += c;
        }
    }
    return v;
}

std::string fonteEmLinhas(const std::string& fonte) {
    std::vector<std::string> v = linhas(fonte);
    for (auto& l : v)
        while (!l.empty() && branco(l.back())) l.pop_back();
    // Lines are trimmed first, so vazia in effect tests for an empty line. "\n  x  \r\n\n" yields
    // "  x": leading blanks stay and the lines around the text go.
    std::size_t b = 0, e = v.size();
    const auto vazia = [&](std::size_t i) { return v[i].find_first_not_of(" \t\f\v") == std::string::npos; };
    while (b < e && vazia(b)) ++b;
    while (e > b && vazia(e - 1)) --e;
    std::string out;
    for (std::size_t i = b; i < e; ++i) out += (i > b ? "\n" : "") + v[i];
    return out;
}

}  // namespace engine::conferencia

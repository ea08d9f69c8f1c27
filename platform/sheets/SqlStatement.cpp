/*
 * Turns statement text into a SqlStatement in two steps: Tokenize cuts the text into tokens, then
 * ParseTokens walks them through a Cursor, choosing the statement form by its first keyword. Each
 * grammar function consumes what it recognises and returns false at the first mismatch, which ends
 * the whole parse, as nothing backs up to try another form. Partial results stay in a local
 * statement until the parse has succeeded.
 */
#include "platform/sheets/SqlStatement.h"

#include <cctype>

namespace platform::sheets {

namespace {

struct Token {
    enum class Kind { Word, Name, Symbol, End };
    Kind kind = Kind::End;
    std::string text;
};

// Words (keywords and types, upper-cased), bracketed names, and single-character symbols.
bool Tokenize(const std::string& text, std::vector<Token>& tokens) {
    std::size_t i = 0;
    while (i < text.size()) {
        // The character functions are undefined for negative values, which a plain char above 127
        // can have, hence the casts to unsigned char.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isspace(c)) {
            ++i;
            continue;
        }
        if (c == '[') {
            // A name runs to the first closing bracket and keeps its case, blanks and symbols.
            // There is no escape, so a name cannot contain "]".
            const std::size_t close = text.find(']', i + 1);
            if (close == std::string::npos) {
                return false;
            }
            tokens.push_back({Token::Kind::Name, text.substr(i + 1, close - i - 1)});
            i = close + 1;
            continue;
        }
        // Digits count as word characters, so the 255 in char(255) arrives as a Word token.
        if (std::isalnum(c) || c == '_') {
            std::string word;
            while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) {
                word.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(text[i]))));
                ++i;
            }
            tokens.push_back({Token::Kind::Word, word});
            continue;
        }
        if (c == '(' || c == ')' || c == ',' || c == '*' || c == '?') {
            tokens.push_back({Token::Kind::Symbol, std::string(1, static_cast<char>(c))});
            ++i;
            continue;
        }
        // Any other character, such as a quote or a semicolon, rejects the whole text, so quoted
        // values cannot appear in a statement.
        return false;
    }
    tokens.push_back({Token::Kind::End, ""});
    return true;
}

// Reads the tokens from left to right. The End token that Tokenize appends is never consumed, so
// the position cannot run past the vector. The tokens are held by reference and must outlive the
// cursor.
class Cursor {
  public:
    explicit Cursor(const std::vector<Token>& tokens) : tokens_(tokens) {}
    bool Word(const char* word) { return Take(Token::Kind::Word, word); }
    bool Symbol(const char* symbol) { return Take(Token::Kind::Symbol, symbol); }
    bool Name(std::string& name) {
        if (tokens_[at_].kind != Token::Kind::Name) {
            return false;
        }
        name = tokens_[at_++].text;
        return true;
    }
    bool AtEnd() const { return tokens_[at_].kind == Token::Kind::End; }

  private:
    // Moves on only when both kind and text match, so after a false the caller can test for
    // something else at the same place.
    bool Take(Token::Kind kind, const char* text) {
        if (tokens_[at_].kind != kind || tokens_[at_].text != text) {
            return false;
        }
        ++at_;
        return true;
    }
    const std::vector<Token>& tokens_;
    std::size_t at_ = 0;
};

bool Table(Cursor& cursor, SqlStatement& statement) {
    std::string table;
    if (!cursor.Name(table) || table.empty()) {
        return false;
    }
    // "Sheet1$A1:IV65536" gives the sheet "Sheet1" with range set. The text after the last "$" is
    // dropped without being checked, and a name with nothing before it is refused.
    const std::size_t dollar = table.rfind('$');
    statement.range = dollar != std::string::npos;
    statement.sheet = statement.range ? table.substr(0, dollar) : table;
    return !statement.sheet.empty();
}

// "[a] char(255), [b] char(255))" after the opening parenthesis.
bool ColumnDefinitions(Cursor& cursor, std::vector<std::string>& columns) {
    // The body runs before the comma is tested, so at least one column is required, and a comma
    // with no column after it fails on the next pass.
    do {
        std::string name;
        if (!cursor.Name(name) || !cursor.Word("CHAR") || !cursor.Symbol("(") || !cursor.Word("255") ||
            !cursor.Symbol(")")) {
            return false;
        }
        columns.push_back(name);
    } while (cursor.Symbol(","));
    return cursor.Symbol(")");
}

bool ColumnNames(Cursor& cursor, std::vector<std::string>& columns) {
    do {
        std::string name;
        if (!cursor.Name(name)) {
            return false;
        }
        columns.push_back(name);
    } while (cursor.Symbol(","));
    return cursor.Symbol(")");
}

bool Placeholders(Cursor& cursor, std::size_t& count) {
    do {
        if (!cursor.Symbol("?")) {
            return false;
        }
        ++count;
    } while (cursor.Symbol(","));
    return cursor.Symbol(")");
}

bool ParseTokens(Cursor& cursor, SqlStatement& statement) {
    if (cursor.Word("SELECT")) {
        statement.kind = SqlStatement::Kind::Select;
        return cursor.Symbol("*") && cursor.Word("FROM") && Table(cursor, statement);
    }
    if (cursor.Word("DROP")) {
        statement.kind = SqlStatement::Kind::Drop;
        return cursor.Word("TABLE") && Table(cursor, statement);
    }
    if (cursor.Word("CREATE")) {
        statement.kind = SqlStatement::Kind::Create;
        return cursor.Word("TABLE") && Table(cursor, statement) && cursor.Symbol("(") &&
               ColumnDefinitions(cursor, statement.columns);
    }
    // The operands of && run from left to right, so the two counts are compared only after both
    // lists are read. Two columns with "(?, ?)" pass; with "(?)" the statement is refused.
    if (cursor.Word("INSERT")) {
        statement.kind = SqlStatement::Kind::Insert;
        return cursor.Word("INTO") && Table(cursor, statement) && cursor.Symbol("(") &&
               ColumnNames(cursor, statement.columns) && cursor.Word("VALUES") && cursor.Symbol("(") &&
               Placeholders(cursor, statement.parameters) && statement.parameters == statement.columns.size();
    }
    return false;
}

}  // namespace

bool SqlStatement::Parse(const std::string& text, SqlStatement& statement) {
    std::vector<Token> tokens;
    if (!Tokenize(text, tokens)) {
        return false;
    }
    Cursor cursor(tokens);
    SqlStatement parsed;
    // Tokens left over after a complete form make the text invalid, as in "DROP TABLE [a] [b]".
    // The caller's statement is assigned only after this test and keeps its old content on
    // failure.
    if (!ParseTokens(cursor, parsed) || !cursor.AtEnd()) {
        return false;
    }
    statement = std::move(parsed);
    return true;
}

}  // namespace platform::sheets

#pragma once
#include <cstdint>
#include <deque>
#include <string>

#include "updater/stapl/JamPlatform.h"

namespace trv::stapl {

enum class TokKind : uint8_t { End, Ident, Number, String, Literal, Symbol };

// Array data in '$' hex, '#' binary or '@' compressed form. Short data is kept
// as text; long data is read again from the program when it is needed.
struct LiteralRef {
    char form = '$';
    long start = 0;       // program offset of the first character after the prefix
    uint64_t digits = 0;  // data characters, whitespace not counted
    std::string text;     // the data characters when short, else empty
    bool inlineText = false;
};

struct Token {
    TokKind kind = TokKind::End;
    std::string text;  // upper-cased name, symbol, or string contents
    int64_t number = 0;
    long line = 1;
    long offset = 0;  // program offset of the token's first character
    LiteralRef literal;
};

// Splits the program into tokens, reading it only through JamGetc.
class JamLexer {
public:
    explicit JamLexer(JamPlatform& platform) : platform_(platform) {}

    const Token& peek(size_t ahead = 0);
    Token next();
    long line() const { return line_; }

    // Raw characters up to (not including) the next ';', for the CRC statement.
    std::string rawUntilSemicolon();

    static constexpr size_t kMaxInlineLiteral = 4096;
    static constexpr size_t kMaxName = 32;
    static constexpr size_t kMaxString = 65536;

private:
    int getc();
    void ungetc(int c);
    Token lex();
    void lexLiteral(Token& t, char form);

    JamPlatform& platform_;
    std::deque<Token> ahead_;
    int pushback_ = -2;  // -2: none
    long pos_ = 0;
    long line_ = 1;
};

}  // namespace trv::stapl

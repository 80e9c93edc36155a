#include "updater/stapl/JamLexer.h"

#include <cctype>

#include "updater/stapl/JamError.h"

namespace trv::stapl {
namespace {

bool IsNameStart(int c)
{
    return std::isalpha(c) || c == '_';
}
bool IsNameChar(int c)
{
    return std::isalnum(c) || c == '_';
}

bool IsDataChar(char form, int c)
{
    switch (form) {
        case '$':
            return std::isxdigit(c) != 0;
        case '#':
            return c == '0' || c == '1';
        default:
            return std::isalnum(c) || c == '_' || c == '@';
    }
}

}  // namespace

int JamLexer::getc()
{
    int c;
    if (pushback_ != -2) {
        c = pushback_;
        pushback_ = -2;
    } else {
        c = platform_.JamGetc();
        if (c < -1 || c > 255)
            JamFail(JAMC_IO_ERROR, line_);
    }
    if (c >= 0) {
        ++pos_;
        if (c == '\n')
            ++line_;
    }
    return c;
}

void JamLexer::ungetc(int c)
{
    if (c < 0)
        return;
    pushback_ = c;
    --pos_;
    if (c == '\n')
        --line_;
}

const Token& JamLexer::peek(size_t ahead)
{
    while (ahead_.size() <= ahead)
        ahead_.push_back(lex());
    return ahead_[ahead];
}

Token JamLexer::next()
{
    if (!ahead_.empty()) {
        Token t = std::move(ahead_.front());
        ahead_.pop_front();
        return t;
    }
    return lex();
}

std::string JamLexer::rawUntilSemicolon()
{
    std::string s;
    for (;;) {
        const int c = getc();
        if (c < 0)
            JamFail(JAMC_UNEXPECTED_END, line_);
        if (c == ';')
            return s;
        if (s.size() < 64)
            s.push_back(static_cast<char>(c));
    }
}

void JamLexer::lexLiteral(Token& t, char form)
{
    t.kind = TokKind::Literal;
    t.literal.form = form;
    t.literal.start = pos_;
    for (;;) {
        const int c = getc();
        if (c == ',' || c == ';' || c == ')' || c == ']' || c < 0) {
            ungetc(c);
            break;
        }
        if (std::isspace(c))
            continue;
        if (!IsDataChar(form, c))
            JamFail(JAMC_SYNTAX_ERROR, line_);
        if (t.literal.digits < kMaxInlineLiteral)
            t.literal.text.push_back(static_cast<char>(c));
        ++t.literal.digits;
    }
    if (t.literal.digits == 0)
        JamFail(JAMC_SYNTAX_ERROR, line_);
    t.literal.inlineText = t.literal.digits <= kMaxInlineLiteral;
    if (!t.literal.inlineText)
        t.literal.text.clear();
}

Token JamLexer::lex()
{
    int c;
    for (;;) {
        c = getc();
        if (c == '\'') {  // comment to the end of the line
            while (c >= 0 && c != '\n')
                c = getc();
            continue;
        }
        if (c >= 0 && std::isspace(c))
            continue;
        break;
    }
    Token t;
    t.line = line_;
    t.offset = pos_ - 1;
    if (c < 0) {
        t.kind = TokKind::End;
        t.offset = pos_;
        return t;
    }
    if (IsNameStart(c)) {
        t.kind = TokKind::Ident;
        while (IsNameChar(c)) {
            if (t.text.size() > kMaxName)
                JamFail(JAMC_ILLEGAL_SYMBOL, line_);
            t.text.push_back(static_cast<char>(std::toupper(c)));
            c = getc();
        }
        if (c == '$' && t.text == "CHR")
            t.text.push_back('$');
        else
            ungetc(c);
        if (t.text.size() > kMaxName)
            JamFail(JAMC_ILLEGAL_SYMBOL, line_);
        return t;
    }
    if (std::isdigit(c)) {
        t.kind = TokKind::Number;
        while (c >= 0 && std::isdigit(c)) {
            t.number = t.number * 10 + (c - '0');
            if (t.number > 0xFFFFFFFFLL)
                JamFail(JAMC_INTEGER_OVERFLOW, line_);
            c = getc();
        }
        if (c >= 0 && IsNameStart(c))
            JamFail(JAMC_ILLEGAL_SYMBOL, line_);
        ungetc(c);
        return t;
    }
    if (c == '"') {
        t.kind = TokKind::String;
        for (;;) {
            c = getc();
            if (c < 0)
                JamFail(JAMC_UNEXPECTED_END, line_);
            if (c == '"')
                break;
            if (c == '\n' || t.text.size() >= kMaxString)
                JamFail(JAMC_SYNTAX_ERROR, line_);
            t.text.push_back(static_cast<char>(c));
        }
        return t;
    }
    if (c == '$' || c == '#' || c == '@') {
        lexLiteral(t, static_cast<char>(c));
        return t;
    }
    t.kind = TokKind::Symbol;
    t.text.push_back(static_cast<char>(c));
    static constexpr const char* kPairs[] = {"..", "<=", ">=", "==", "!=", "<<", ">>", "&&", "||"};
    const int d = getc();
    for (const char* p : kPairs) {
        if (p[0] == c && p[1] == d) {
            t.text.push_back(static_cast<char>(d));
            return t;
        }
    }
    ungetc(d);
    static constexpr const char kSingles[] = ";,=()[]:+-*/%&|^~!<>";
    for (const char* s = kSingles; *s; ++s) {
        if (*s == c)
            return t;
    }
    JamFail(JAMC_SYNTAX_ERROR, line_);
}

}  // namespace trv::stapl

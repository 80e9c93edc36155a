#include "updater/stapl/JamParser.h"

#include <set>
#include <string_view>

#include "updater/stapl/JamError.h"

namespace trv::stapl {
namespace {

// Binary operators by precedence level, loosest first.
constexpr std::string_view kLevels[][4] = {
    {"||"},       {"&&"},     {"|"},           {"^"}, {"&"}, {"==", "!="}, {"<", "<=", ">", ">="},
    {"<<", ">>"}, {"+", "-"}, {"*", "/", "%"},
};
constexpr int kLevelCount = sizeof(kLevels) / sizeof(kLevels[0]);

constexpr std::string_view kFunctions[] = {"ABS", "INT", "LOG2", "SQRT", "CEIL", "FLOOR", "BOOL", "CHR$"};

bool IsFunction(const std::string& n)
{
    for (auto f : kFunctions)
        if (f == n)
            return true;
    return false;
}

}  // namespace

ExprPtr JamParser::node(ExprKind kind, long line)
{
    if (++nodes_ > nodeLimit_)
        JamFail(JAMC_OUT_OF_MEMORY, line);
    if (++expressionNodes_ > kMaxExpressionNodes)
        JamFail(JAMC_STACK_OVERFLOW, line);
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->line = line;
    return e;
}

void JamParser::expectSymbol(const char* symbol)
{
    if (!acceptSymbol(symbol)) {
        if (lexer_.peek().kind == TokKind::End)
            JamFail(JAMC_UNEXPECTED_END, line_);
        JamFail(JAMC_SYNTAX_ERROR, line_);
    }
}

bool JamParser::acceptSymbol(const char* symbol)
{
    const Token& t = lexer_.peek();
    if (t.kind == TokKind::Symbol && t.text == symbol) {
        lexer_.next();
        return true;
    }
    return false;
}

bool JamParser::acceptKeyword(const char* keyword)
{
    const Token& t = lexer_.peek();
    if (t.kind == TokKind::Ident && t.text == keyword) {
        lexer_.next();
        return true;
    }
    return false;
}

std::string JamParser::name()
{
    Token t = lexer_.next();
    if (t.kind == TokKind::End)
        JamFail(JAMC_UNEXPECTED_END, line_);
    if (t.kind != TokKind::Ident)
        JamFail(JAMC_SYNTAX_ERROR, line_);
    return t.text;
}

TapState JamParser::stateName(long line)
{
    TapState s;
    if (!TapStateFromStaplName(name(), s))
        JamFail(JAMC_SYNTAX_ERROR, line);
    return s;
}

ExprPtr JamParser::expr(int depth)
{
    if (depth > kMaxNesting)
        JamFail(JAMC_STACK_OVERFLOW, line_);
    if (depth == 0)
        expressionNodes_ = 0;
    return binary(0, depth);
}

ExprPtr JamParser::binary(int level, int depth)
{
    if (level == kLevelCount)
        return unary(depth);
    ExprPtr left = binary(level + 1, depth);
    for (;;) {
        const Token& t = lexer_.peek();
        if (t.kind != TokKind::Symbol)
            return left;
        bool matched = false;
        for (auto op : kLevels[level])
            if (!op.empty() && op == t.text)
                matched = true;
        if (!matched)
            return left;
        ExprPtr e = node(ExprKind::Binary, t.line);
        e->name = lexer_.next().text;
        e->args.push_back(std::move(left));
        e->args.push_back(binary(level + 1, depth));
        left = std::move(e);
    }
}

ExprPtr JamParser::unary(int depth)
{
    const Token& t = lexer_.peek();
    if (t.kind == TokKind::Symbol && (t.text == "-" || t.text == "!" || t.text == "~")) {
        if (depth > kMaxNesting)
            JamFail(JAMC_STACK_OVERFLOW, line_);
        ExprPtr e = node(ExprKind::Unary, t.line);
        e->name = lexer_.next().text;
        e->args.push_back(unary(depth + 1));
        return e;
    }
    return primary(depth);
}

ExprPtr JamParser::primary(int depth)
{
    Token t = lexer_.next();
    switch (t.kind) {
        case TokKind::End:
            JamFail(JAMC_UNEXPECTED_END, line_);
        case TokKind::Number: {
            ExprPtr e = node(ExprKind::Number, t.line);
            e->number = t.number;
            return e;
        }
        case TokKind::String: {
            ExprPtr e = node(ExprKind::String, t.line);
            e->name = std::move(t.text);
            return e;
        }
        case TokKind::Literal: {
            ExprPtr e = node(ExprKind::Literal, t.line);
            e->literal = std::make_unique<LiteralRef>(std::move(t.literal));
            return e;
        }
        case TokKind::Ident: {
            if (IsFunction(t.text) && lexer_.peek().kind == TokKind::Symbol && lexer_.peek().text == "(") {
                lexer_.next();
                ExprPtr e = node(ExprKind::Call, t.line);
                e->name = t.text;
                e->args.push_back(expr(depth + 1));
                expectSymbol(")");
                return e;
            }
            if (acceptSymbol("[")) {
                ExprPtr first = expr(depth + 1);
                if (acceptSymbol("..")) {
                    ExprPtr e = node(ExprKind::Slice, t.line);
                    e->name = t.text;
                    e->args.push_back(std::move(first));
                    e->args.push_back(expr(depth + 1));
                    expectSymbol("]");
                    return e;
                }
                expectSymbol("]");
                ExprPtr e = node(ExprKind::Index, t.line);
                e->name = t.text;
                e->args.push_back(std::move(first));
                return e;
            }
            ExprPtr e = node(ExprKind::Var, t.line);
            e->name = t.text;
            return e;
        }
        case TokKind::Symbol:
            if (t.text == "(") {
                ExprPtr e = expr(depth + 1);
                expectSymbol(")");
                return e;
            }
            break;
    }
    JamFail(JAMC_SYNTAX_ERROR, t.line);
}

ExprPtr JamParser::lvalue()
{
    expressionNodes_ = 0;
    ExprPtr e = primary(0);
    if (e->kind != ExprKind::Var && e->kind != ExprKind::Index && e->kind != ExprKind::Slice)
        JamFail(JAMC_SYNTAX_ERROR, e->line);
    return e;
}

void JamParser::declaration(Stmt& s, bool isBoolean)
{
    s.kind = StmtKind::Decl;
    s.isBoolean = isBoolean;
    s.name = name();
    if (acceptSymbol("[")) {
        s.isArray = true;
        s.exprs.push_back(expr());
        expectSymbol("]");
    } else {
        s.exprs.push_back(nullptr);
    }
    if (acceptSymbol("=")) {
        do {
            s.exprs.push_back(expr());
        } while (acceptSymbol(","));
    }
    expectSymbol(";");
}

void JamParser::scanOperands(Stmt& s, bool allowCompare)
{
    while (acceptSymbol(",")) {
        if (acceptKeyword("CAPTURE")) {
            if (s.capture >= 0)
                JamFail(JAMC_SYNTAX_ERROR, s.line);
            s.capture = static_cast<int>(s.exprs.size());
            s.exprs.push_back(lvalue());
        } else if (allowCompare && acceptKeyword("COMPARE")) {
            if (s.compare >= 0)
                JamFail(JAMC_SYNTAX_ERROR, s.line);
            s.compare = static_cast<int>(s.exprs.size());
            s.exprs.push_back(expr());
            expectSymbol(",");
            s.exprs.push_back(expr());
            expectSymbol(",");
            s.exprs.push_back(lvalue());
        } else {
            JamFail(JAMC_SYNTAX_ERROR, s.line);
        }
    }
    expectSymbol(";");
}

void JamParser::action(Program& program, long line)
{
    Action a;
    a.name = name();
    if (lexer_.peek().kind == TokKind::String)
        lexer_.next();
    expectSymbol("=");
    do {
        ActionStep step;
        step.procedure = name();
        if (acceptKeyword("OPTIONAL"))
            step.kind = ActionStep::Optional;
        else if (acceptKeyword("RECOMMENDED"))
            step.kind = ActionStep::Recommended;
        a.steps.push_back(std::move(step));
    } while (acceptSymbol(","));
    expectSymbol(";");
    for (const auto& other : program.actions)
        if (other.name == a.name)
            JamFail(JAMC_REDEFINED_SYMBOL, line);
    program.actions.push_back(std::move(a));
}

void JamParser::body(Stmt& s, const Token& kw, Program& program, int depth)
{
    const std::string& k = kw.text;
    if (k == "LET") {
        s.kind = StmtKind::Let;
        s.exprs.push_back(lvalue());
        expectSymbol("=");
        s.exprs.push_back(expr());
        expectSymbol(";");
    } else if (k == "IF") {
        s.kind = StmtKind::If;
        s.exprs.push_back(expr());
        if (!acceptKeyword("THEN"))
            JamFail(JAMC_SYNTAX_ERROR, s.line);
        if (depth > kMaxNesting)
            JamFail(JAMC_STACK_OVERFLOW, s.line);
        s.body = std::make_unique<Stmt>(statement(program, depth + 1));
        const StmtKind b = s.body->kind;
        if (b == StmtKind::Decl || b == StmtKind::Procedure || b == StmtKind::EndProc || b == StmtKind::Data ||
            b == StmtKind::EndData || b == StmtKind::For || b == StmtKind::Next)
            JamFail(JAMC_SYNTAX_ERROR, s.line);
    } else if (k == "GOTO" || k == "CALL") {
        s.kind = k == "GOTO" ? StmtKind::Goto : StmtKind::Call;
        s.name = name();
        expectSymbol(";");
    } else if (k == "RETURN") {
        s.kind = StmtKind::Return;
        expectSymbol(";");
    } else if (k == "FOR") {
        s.kind = StmtKind::For;
        s.name = name();
        expectSymbol("=");
        s.exprs.push_back(expr());
        if (!acceptKeyword("TO"))
            JamFail(JAMC_SYNTAX_ERROR, s.line);
        s.exprs.push_back(expr());
        if (acceptKeyword("STEP"))
            s.exprs.push_back(expr());
        expectSymbol(";");
    } else if (k == "NEXT") {
        s.kind = StmtKind::Next;
        s.name = name();
        expectSymbol(";");
    } else if (k == "PUSH" || k == "EXIT") {
        s.kind = k == "PUSH" ? StmtKind::Push : StmtKind::Exit;
        s.exprs.push_back(expr());
        expectSymbol(";");
    } else if (k == "POP") {
        s.kind = StmtKind::Pop;
        s.exprs.push_back(lvalue());
        expectSymbol(";");
    } else if (k == "PRINT") {
        s.kind = StmtKind::Print;
        if (!acceptSymbol(";")) {
            do {
                s.exprs.push_back(expr());
            } while (acceptSymbol(","));
            expectSymbol(";");
        }
    } else if (k == "EXPORT") {
        s.kind = StmtKind::Export;
        Token key = lexer_.next();
        if (key.kind != TokKind::String)
            JamFail(JAMC_SYNTAX_ERROR, s.line);
        s.name = key.text;
        expectSymbol(",");
        s.exprs.push_back(expr());
        expectSymbol(";");
    } else if (k == "IRSCAN" || k == "DRSCAN") {
        s.kind = StmtKind::Scan;
        s.isIr = k == "IRSCAN";
        s.exprs.push_back(expr());
        expectSymbol(",");
        s.exprs.push_back(expr());
        scanOperands(s, true);
    } else if (k == "PREIR" || k == "POSTIR" || k == "PREDR" || k == "POSTDR") {
        s.kind = StmtKind::Pad;
        s.pad = k == "PREIR"    ? PadKind::PreIr
                : k == "POSTIR" ? PadKind::PostIr
                : k == "PREDR"  ? PadKind::PreDr
                                : PadKind::PostDr;
        s.exprs.push_back(expr());
        if (acceptSymbol(","))
            s.exprs.push_back(expr());
        expectSymbol(";");
    } else if (k == "IRSTOP" || k == "DRSTOP") {
        s.kind = StmtKind::Stop;
        s.isIr = k == "IRSTOP";
        s.states.push_back(stateName(s.line));
        expectSymbol(";");
    } else if (k == "STATE") {
        s.kind = StmtKind::State;
        do {
            s.states.push_back(stateName(s.line));
            acceptSymbol(",");
        } while (!acceptSymbol(";"));
    } else if (k == "WAIT" || k == "TRST") {
        s.kind = k == "WAIT" ? StmtKind::Wait : StmtKind::Trst;
        s.exprs.resize(2);
        bool seenCount = false, haveWait = false, haveEnd = false;
        TapState wait = TapState::RUN_IDLE, endState = TapState::RUN_IDLE;
        do {
            TapState st;
            const Token& t = lexer_.peek();
            if (s.kind == StmtKind::Wait && t.kind == TokKind::Ident && TapStateFromStaplName(t.text, st)) {
                lexer_.next();
                // A state before the counts is where to wait, one after them where to end.
                if (!seenCount && !haveWait) {
                    wait = st;
                    haveWait = true;
                } else if (seenCount && !haveEnd) {
                    endState = st;
                    haveEnd = true;
                } else {
                    JamFail(JAMC_SYNTAX_ERROR, s.line);
                }
            } else {
                if (haveEnd)
                    JamFail(JAMC_SYNTAX_ERROR, s.line);
                ExprPtr count = expr();
                const int slot = acceptKeyword("CYCLES") ? 0 : acceptKeyword("USEC") ? 1 : -1;
                if (slot < 0 || s.exprs[slot])
                    JamFail(JAMC_SYNTAX_ERROR, s.line);
                s.exprs[slot] = std::move(count);
                seenCount = true;
            }
        } while (acceptSymbol(","));
        expectSymbol(";");
        if (!seenCount)
            JamFail(JAMC_SYNTAX_ERROR, s.line);
        s.states = {wait, haveEnd ? endState : wait};
    } else if (k == "FREQUENCY") {
        s.kind = StmtKind::Frequency;
        if (!acceptSymbol(";")) {
            s.exprs.push_back(expr());
            expectSymbol(";");
        }
    } else if (k == "VECTOR") {
        s.kind = StmtKind::Vector;
        s.exprs.push_back(expr());
        expectSymbol(",");
        s.exprs.push_back(expr());
        scanOperands(s, true);
    } else if (k == "VMAP") {
        s.kind = StmtKind::Vmap;
        do {
            Token t = lexer_.next();
            if (t.kind != TokKind::String)
                JamFail(JAMC_SYNTAX_ERROR, s.line);
            s.names.push_back(std::move(t.text));
        } while (acceptSymbol(","));
        expectSymbol(";");
    } else if (k == "BOOLEAN" || k == "INTEGER") {
        declaration(s, k == "BOOLEAN");
    } else if (k == "NOTE") {
        // Key and value only describe the program.
        s.kind = StmtKind::Nop;
        for (;;) {
            Token t = lexer_.next();
            if (t.kind == TokKind::End)
                JamFail(JAMC_UNEXPECTED_END, s.line);
            if (t.kind == TokKind::Symbol && t.text == ";")
                break;
        }
    } else if (k == "ACTION") {
        s.kind = StmtKind::Nop;
        action(program, s.line);
    } else if (k == "PROCEDURE") {
        s.kind = StmtKind::Procedure;
        s.name = name();
        if (acceptKeyword("USES")) {
            do {
                s.names.push_back(name());
            } while (acceptSymbol(","));
        }
        expectSymbol(";");
    } else if (k == "DATA") {
        s.kind = StmtKind::Data;
        s.name = name();
        expectSymbol(";");
    } else if (k == "ENDPROC" || k == "ENDDATA") {
        s.kind = k == "ENDPROC" ? StmtKind::EndProc : StmtKind::EndData;
        expectSymbol(";");
    } else {
        // An assignment without LET.
        const Token& after = lexer_.peek();
        if (after.kind == TokKind::Symbol && (after.text == "=" || after.text == "[")) {
            s.kind = StmtKind::Let;
            ExprPtr target = node(ExprKind::Var, kw.line);
            target->name = kw.text;
            if (acceptSymbol("[")) {
                ExprPtr first = expr();
                if (acceptSymbol("..")) {
                    target->kind = ExprKind::Slice;
                    target->args.push_back(std::move(first));
                    target->args.push_back(expr());
                } else {
                    target->kind = ExprKind::Index;
                    target->args.push_back(std::move(first));
                }
                expectSymbol("]");
            }
            s.exprs.push_back(std::move(target));
            expectSymbol("=");
            s.exprs.push_back(expr());
            expectSymbol(";");
        } else {
            JamFail(JAMC_SYNTAX_ERROR, s.line);
        }
    }
}

Stmt JamParser::statement(Program& program, int depth)
{
    Token kw = lexer_.next();
    line_ = kw.line;
    if (kw.kind == TokKind::End)
        JamFail(JAMC_UNEXPECTED_END, line_);
    if (kw.kind != TokKind::Ident)
        JamFail(JAMC_SYNTAX_ERROR, line_);
    Stmt s;
    s.line = kw.line;
    body(s, kw, program, depth);
    return s;
}

void JamParser::parse(Program& program)
{
    std::set<std::string> declared;
    long openBlock = -1;
    for (;;) {
        const Token& first = lexer_.peek();
        if (first.kind == TokKind::End)
            break;
        line_ = first.line;
        if (first.kind == TokKind::Ident && first.text == "CRC") {
            lexer_.next();
            lexer_.rawUntilSemicolon();
            program.hasCrc = true;
            break;  // nothing after the CRC statement belongs to the program
        }
        // A label names the statement that follows it.
        if (first.kind == TokKind::Ident && lexer_.peek(1).kind == TokKind::Symbol && lexer_.peek(1).text == ":") {
            const std::string label = lexer_.next().text;
            lexer_.next();
            if (!program.labels.emplace(label, program.stmts.size()).second)
                JamFail(JAMC_REDEFINED_SYMBOL, line_);
            continue;
        }
        if (++nodes_ > nodeLimit_)
            JamFail(JAMC_OUT_OF_MEMORY, line_);
        Stmt s = statement(program, 0);
        const size_t index = program.stmts.size();
        switch (s.kind) {
            case StmtKind::Procedure:
            case StmtKind::Data: {
                if (openBlock >= 0)
                    JamFail(JAMC_SYNTAX_ERROR, s.line);
                openBlock = static_cast<long>(index);
                auto& map = s.kind == StmtKind::Procedure ? program.procedures : program.dataBlocks;
                if (!map.emplace(s.name, index).second)
                    JamFail(JAMC_REDEFINED_SYMBOL, s.line);
                break;
            }
            case StmtKind::EndProc:
            case StmtKind::EndData: {
                const StmtKind opener = s.kind == StmtKind::EndProc ? StmtKind::Procedure : StmtKind::Data;
                if (openBlock < 0 || program.stmts[openBlock].kind != opener)
                    JamFail(JAMC_SYNTAX_ERROR, s.line);
                program.stmts[openBlock].end = static_cast<long>(index + 1);
                openBlock = -1;
                break;
            }
            case StmtKind::Decl:
                // Names declared in a procedure are its own; other procedures may reuse them.
                if (openBlock >= 0 && program.stmts[openBlock].kind == StmtKind::Procedure)
                    s.scope = program.stmts[openBlock].name;
                if (!declared.insert(s.scope + '\n' + s.name).second)
                    JamFail(JAMC_REDEFINED_SYMBOL, s.line);
                if (openBlock >= 0 && program.stmts[openBlock].kind == StmtKind::Data)
                    break;
                [[fallthrough]];
            default:
                if (openBlock >= 0 && program.stmts[openBlock].kind == StmtKind::Data)
                    JamFail(JAMC_SYNTAX_ERROR, s.line);  // DATA blocks hold declarations only
                break;
        }
        program.stmts.push_back(std::move(s));
    }
    if (openBlock >= 0)
        JamFail(JAMC_UNEXPECTED_END, line_);
    for (const auto& [label, index] : program.labels) {
        if (program.procedures.count(label) || program.dataBlocks.count(label))
            JamFail(JAMC_REDEFINED_SYMBOL, index < program.stmts.size() ? program.stmts[index].line : line_);
    }
}

}  // namespace trv::stapl

#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "updater/stapl/JamLexer.h"
#include "updater/jtag/TapState.h"

namespace trv::stapl {

using upd::TapPath;
using upd::TapState;

enum class ExprKind : uint8_t {
    Number,
    String,
    Literal,
    Var,
    Index,
    Slice,
    Unary,
    Binary,
    Call,
};

struct Expr {
    ExprKind kind = ExprKind::Number;
    int64_t number = 0;
    std::string name;  // variable, function or operator
    std::vector<std::unique_ptr<Expr>> args;
    std::unique_ptr<LiteralRef> literal;
    long line = 0;
};
using ExprPtr = std::unique_ptr<Expr>;

enum class StmtKind : uint8_t {
    Nop,
    Let,
    If,
    Goto,
    Call,
    Return,
    For,
    Next,
    Push,
    Pop,
    Exit,
    Print,
    Export,
    Scan,
    Pad,
    Stop,
    State,
    Wait,
    Frequency,
    Vector,
    Vmap,
    Trst,
    Decl,
    Procedure,
    EndProc,
    Data,
    EndData,
};

enum class PadKind : uint8_t { PreIr, PostIr, PreDr, PostDr };

struct Stmt {
    StmtKind kind = StmtKind::Nop;
    long line = 0;
    std::string name;                // target label/procedure, loop variable, declared name
    std::string scope;               // declarations: the enclosing procedure, empty for data and top level
    std::vector<std::string> names;  // USES list, VMAP signals
    std::vector<ExprPtr> exprs;      // operands, kind-specific order
    std::unique_ptr<Stmt> body;      // IF
    bool isIr = false;               // scans, stops
    bool isBoolean = false;          // declarations
    bool isArray = false;
    PadKind pad = PadKind::PreIr;
    std::vector<TapState> states;  // STATE, WAIT (wait state, end state), stops
    // Scans and VECTOR: indexes into exprs, -1 when absent.
    int capture = -1;
    int compare = -1;
    long end = -1;  // index after ENDPROC / ENDDATA for blocks
};

struct ActionStep {
    std::string procedure;
    enum Kind : uint8_t { Required, Optional, Recommended } kind = Required;
};

struct Action {
    std::string name;
    std::vector<ActionStep> steps;
};

struct Program {
    std::vector<Stmt> stmts;
    std::map<std::string, size_t> labels;      // name -> statement index
    std::map<std::string, size_t> procedures;  // name -> PROCEDURE statement
    std::map<std::string, size_t> dataBlocks;  // name -> DATA statement
    std::vector<Action> actions;
    bool hasCrc = false;
    int formatVersion() const { return actions.empty() ? 1 : 2; }
};

}  // namespace trv::stapl

// Statements and expressions of the language, run on the in-test chain model.
#include <gtest/gtest.h>

#include "tests/updater/stapl/TapModelPlatform.h"

namespace trv::stapl::test {
namespace {

long ExportOf(const TapModelPlatform& p, const std::string& key)
{
    for (const auto& [k, v] : p.exports)
        if (k == key)
            return v;
    ADD_FAILURE() << "no export " << key;
    return -999;
}

struct ExprCase {
    const char* expr;
    long value;
};

TEST(JamExpressions, IntegerAndBooleanOperators)
{
    const ExprCase cases[] = {
        {"7 * 6", 42},
        {"100 / 7", 14},
        {"-100 / 7", -14},
        {"100 % 7", 2},
        {"2 + 3 * 4", 14},
        {"(2 + 3) * 4", 20},
        {"1 << 31 >> 31", -1},
        {"-8 >> 1", -4},
        {"12 & 10", 8},
        {"12 | 10", 14},
        {"12 ^ 10", 6},
        {"~0", -1},
        {"3 < 4", 1},
        {"4 <= 3", 0},
        {"5 == 5 && 2 != 3", 1},
        {"0 || 0", 0},
        {"!0", 1},
        {"ABS(-9)", 9},
        {"LOG2(1024)", 10},
        {"LOG2(1025)", 11},
        {"SQRT(99)", 9},
        {"INT(B[7..0])", 0xA5},
        {"INT(B[3..0])", 5},
        {"B[0] + B[1]", 1},
        {"INT(B[7..4] ^ B[3..0])", 0xF},
        {"BOOL(17)", 1},
        {"A[2] * 10", 10},
        {"-A[0]", -3},
        {"i2 - 1", 4},
        {"INT(#1011)", 11},
        {"INT($C)", 12},
        {"B[7..4] == $A", 1},
    };
    for (const auto& c : cases) {
        const std::string program =
            "INTEGER A[3] = 1, 2, 3; BOOLEAN B[8] = $A5; INTEGER i2 = 5;\n"
            "EXPORT \"X\", " +
            std::string(c.expr) + ";\n";
        TapModelPlatform p(program);
        const JamResult r = p.run();
        ASSERT_EQ(r.status, JAMC_SUCCESS) << c.expr;
        EXPECT_EQ(ExportOf(p, "X"), c.value) << c.expr;
    }
}

TEST(JamStatements, LoopsStackCallsAndPrint)
{
    TapModelPlatform p(
        "' loops, the value stack and calls\n"
        "INTEGER I; INTEGER SUM = 0; INTEGER T;\n"
        "FOR I = 10 TO 1 STEP -3; LET SUM = SUM * 100 + I; NEXT I;\n"
        "EXPORT \"SUM\", SUM;\n"
        "FOR I = 5 TO 4; LET SUM = 0; NEXT I;\n"  // never runs
        "EXPORT \"AFTER\", SUM;\n"
        "PUSH 11; PUSH 22; POP T; EXPORT \"POP1\", T; POP T; EXPORT \"POP2\", T;\n"
        "CALL DOUBLE; EXPORT \"CALLED\", T;\n"
        "if t > 0 then goto skip;\n"
        "EXPORT \"NOT\", 1;\n"
        "skip: PRINT \"T=\", T, CHR$(33);\n"
        "EXIT 0;\n"
        "DOUBLE: LET T = T * 2; RETURN;\n");
    const JamResult r = p.run();
    ASSERT_EQ(r.status, JAMC_SUCCESS) << r.errorLine;
    EXPECT_EQ(r.formatVersion, 1);
    EXPECT_EQ(ExportOf(p, "SUM"), 10070401);
    EXPECT_EQ(ExportOf(p, "AFTER"), 10070401);
    EXPECT_EQ(ExportOf(p, "POP1"), 22);
    EXPECT_EQ(ExportOf(p, "POP2"), 11);
    EXPECT_EQ(ExportOf(p, "CALLED"), 22);
    for (const auto& [k, v] : p.exports)
        EXPECT_NE(k, "NOT");
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0], "T=22!");
    EXPECT_EQ(p.clocks, 0u) << "a program without JTAG statements never clocks";
}

TEST(JamStatements, BooleanArraysAssignAndCopy)
{
    TapModelPlatform p(
        "BOOLEAN A[16] = #1100000000000101; BOOLEAN B[16]; BOOLEAN C[4] = 1, 0, 1, 1; BOOLEAN F = 1;\n"
        "LET B = A; LET B[3..0] = C; LET B[15] = 0; LET B[11..8] = 9;\n"
        "EXPORT \"B\", INT(B[15..0]); EXPORT \"C\", INT(C); EXPORT \"F\", F;\n"
        "LET F = B[1] && !B[0]; EXPORT \"F2\", F;\n");
    const JamResult r = p.run();
    ASSERT_EQ(r.status, JAMC_SUCCESS) << r.errorLine;
    EXPECT_EQ(ExportOf(p, "B"), 0x490B);
    EXPECT_EQ(ExportOf(p, "C"), 0xB);
    EXPECT_EQ(ExportOf(p, "F"), 1);
    EXPECT_EQ(ExportOf(p, "F2"), 0);
}

TEST(JamStatements, ListInitialisersStartAtTheHighestIndex)
{
    // As vendor tools write their tables: the IDCODE table holds the count at
    // element 0 and the codes above it, the text table spells its word from
    // element 0 upwards, and both are listed highest index first.
    TapModelPlatform p(
        "INTEGER IDS[3] = 34553053, 34549981, 2;\n"
        "INTEGER WORD[4] = 70, 78, 79, 67;\n"
        "INTEGER SHORT[4] = 7, 9;\n"
        "BOOLEAN B[4] = 1, 1, 0, 1; BOOLEAN SAME;\n"
        "INTEGER I;\n"
        "EXPORT \"COUNT\", IDS[0]; EXPORT \"FIRST\", IDS[1]; EXPORT \"LAST\", IDS[IDS[0]];\n"
        "PRINT CHR$(WORD[0]), CHR$(WORD[1]), CHR$(WORD[2]), CHR$(WORD[3]);\n"
        "EXPORT \"S0\", SHORT[0]; EXPORT \"S1\", SHORT[1]; EXPORT \"S3\", SHORT[3];\n"
        "LET SAME = B[3..0] == #1101; EXPORT \"B\", INT(B); EXPORT \"SAME\", SAME;\n");
    const JamResult r = p.run();
    ASSERT_EQ(r.status, JAMC_SUCCESS) << r.errorLine;
    EXPECT_EQ(ExportOf(p, "COUNT"), 2);
    EXPECT_EQ(ExportOf(p, "FIRST"), 34549981);
    EXPECT_EQ(ExportOf(p, "LAST"), 34553053);
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0], "CONF");
    // A short list fills from element 0 up, like a short literal.
    EXPECT_EQ(ExportOf(p, "S0"), 9);
    EXPECT_EQ(ExportOf(p, "S1"), 7);
    EXPECT_EQ(ExportOf(p, "S3"), 0);
    // A Boolean list reads like the binary literal of the same digits.
    EXPECT_EQ(ExportOf(p, "B"), 0xD);
    EXPECT_EQ(ExportOf(p, "SAME"), 1);

    TapModelPlatform tooLong("INTEGER A[2] = 1, 2, 3;\n");
    EXPECT_EQ(tooLong.run().status, JAMC_BOUNDS_ERROR);
}

const char* kActionProgram =
    "NOTE \"CREATOR\" \"test\";\n"
    "ACTION PROGRAM \"Program the device\" = P_CHECK, P_ERASE OPTIONAL, P_WRITE, P_VERIFY RECOMMENDED;\n"
    "ACTION VERIFY = P_CHECK, P_VERIFY;\n"
    "DATA D;\n"
    "INTEGER COUNT = 100;\n"
    "ENDDATA;\n"
    "PROCEDURE P_CHECK USES D;\n"
    "  LET COUNT = COUNT + 1; PRINT \"check \", COUNT;\n"
    "ENDPROC;\n"
    "PROCEDURE P_ERASE USES D; PRINT \"erase\"; ENDPROC;\n"
    "PROCEDURE P_WRITE USES D, P_HELPER; CALL P_HELPER; PRINT \"write\"; ENDPROC;\n"
    "PROCEDURE P_HELPER; PRINT \"helper\"; ENDPROC;\n"
    "PROCEDURE P_VERIFY USES D; PRINT \"verify \", COUNT; EXIT COUNT - 101; ENDPROC;\n";

TEST(JamActions, ProceduresRunInActionOrder)
{
    struct Case {
        const char* action;
        std::vector<std::string> init;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"program", {}, {"check 101", "helper", "write", "verify 101"}},
        {"PROGRAM", {"P_ERASE=1", "P_VERIFY=0"}, {"check 101", "erase", "helper", "write"}},
        {"Verify", {"COUNT=7"}, {"check 8", "verify 8"}},
    };
    for (const auto& c : cases) {
        TapModelPlatform p(kActionProgram);
        const JamResult r = p.run(c.action, c.init);
        EXPECT_EQ(r.status, JAMC_SUCCESS) << c.action;
        EXPECT_EQ(r.formatVersion, 2);
        EXPECT_EQ(p.messages, c.messages) << c.action;
    }
    TapModelPlatform p(kActionProgram);
    EXPECT_EQ(p.run("verify", {"COUNT=50"}).exitCode, -50);
}

TEST(JamActions, ProceduresKeepTheirOwnDeclarations)
{
    TapModelPlatform p(
        "ACTION RUN = FIRST, SECOND;\n"
        "DATA D; INTEGER I = 100; INTEGER SHARED = 1; ENDDATA;\n"
        "PROCEDURE FIRST USES D;\n"
        "  INTEGER I = 7; LET SHARED = SHARED + I; EXPORT \"FIRST\", I;\n"
        "ENDPROC;\n"
        "PROCEDURE SECOND USES D;\n"
        "  INTEGER I; FOR I = 1 TO 3; NEXT I; CALL THIRD; EXPORT \"SECOND\", I; EXPORT \"SHARED\", SHARED;\n"
        "ENDPROC;\n"
        "PROCEDURE THIRD USES D; EXPORT \"THIRD\", I; ENDPROC;\n");
    const JamResult r = p.run("RUN");
    ASSERT_EQ(r.status, JAMC_SUCCESS) << r.errorLine;
    const std::vector<std::pair<std::string, long>> want = {{"FIRST", 7}, {"THIRD", 100}, {"SECOND", 4}, {"SHARED", 8}};
    EXPECT_EQ(p.exports, want);
}

TEST(JamActions, MissingOrUnknownActionIsStatus24)
{
    for (const char* action : {"", "erase"}) {
        TapModelPlatform p(kActionProgram);
        const JamResult r = p.run(action);
        EXPECT_EQ(r.status, JAMC_ACTION_NOT_FOUND) << action;
        EXPECT_EQ(r.formatVersion, 2);
        EXPECT_TRUE(p.messages.empty());
    }
}

struct StatusCase {
    const char* program;
    int status;
    long line;
};

TEST(JamStatus, FaultsOfAProgramGiveTheirStatusAndLine)
{
    std::vector<StatusCase> cases = {
        {"INTEGER A = 1;\nLET A = ;\n", JAMC_SYNTAX_ERROR, 2},
        {"INTEGER A = 1;\nLET A = 2", JAMC_UNEXPECTED_END, 2},
        {"LET B = 1;\n", JAMC_UNDEFINED_SYMBOL, 1},
        {"GOTO NOWHERE;\n", JAMC_UNDEFINED_SYMBOL, 1},
        {"INTEGER A;\nINTEGER A;\n", JAMC_REDEFINED_SYMBOL, 2},
        {"L: EXIT 0;\nL: EXIT 1;\n", JAMC_REDEFINED_SYMBOL, 2},
        {"INTEGER A = 2147483647;\nLET A = A + 1;\n", JAMC_INTEGER_OVERFLOW, 2},
        {"INTEGER A = 99999999999;\n", JAMC_INTEGER_OVERFLOW, 1},
        {"INTEGER A = 0;\n\nLET A = 5 / A;\n", JAMC_DIVIDE_BY_ZERO, 3},
        {"BOOLEAN B[8];\nLET B[8] = 1;\n", JAMC_BOUNDS_ERROR, 2},
        {"BOOLEAN B[8];\nDRSCAN 9, B;\n", JAMC_BOUNDS_ERROR, 2},
        {"INTEGER A[4];\nLET A[-1] = 0;\n", JAMC_BOUNDS_ERROR, 2},
        {"BOOLEAN B[40];\nEXPORT \"X\", INT(B);\n", JAMC_TYPE_MISMATCH, 2},
        {"INTEGER A[2];\nBOOLEAN B[4];\nLET B = A;\n", JAMC_TYPE_MISMATCH, 3},
        {"INTEGER I;\nNEXT I;\n", JAMC_NEXT_UNEXPECTED, 2},
        {"INTEGER I;\nPOP I;\n", JAMC_POP_UNEXPECTED, 2},
        {"RETURN;\n", JAMC_RETURN_UNEXPECTED, 1},
        {"INTEGER ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 = 1;\n", JAMC_ILLEGAL_SYMBOL, 1},
        {"INTEGER 9A = 1;\n", JAMC_ILLEGAL_SYMBOL, 1},
        {"BOOLEAN V[2];\nVECTOR V, V;\n", JAMC_VECTOR_MAP_FAILED, 2},
        {"L: CALL L;\n", JAMC_STACK_OVERFLOW, 1},
        {"INTEGER A = ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
         "(((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
         "((((((((((((((((((((((((((((((1;\n",
         JAMC_STACK_OVERFLOW, 1},
        {"BOOLEAN HUGE[2000000000];\n", JAMC_OUT_OF_MEMORY, 1},
        {"BOOLEAN BIG[8000000];\nL: PUSH BIG; GOTO L;\n", JAMC_OUT_OF_MEMORY, 2},
        {"L: GOTO L;\n", JAMC_USER_ABORT, 1},
        {"PROCEDURE P;\nEXIT 0;\n", JAMC_UNEXPECTED_END, 2},
        {"ENDPROC;\n", JAMC_SYNTAX_ERROR, 1},
        {"DATA D;\nEXIT 1;\nENDDATA;\n", JAMC_SYNTAX_ERROR, 2},
        {"INTEGER A = \"text\";\n", JAMC_TYPE_MISMATCH, 1},
        {"STATE NOWHERE;\n", JAMC_SYNTAX_ERROR, 1},
        {"WAIT DRSELECT, 3 CYCLES;\n", JAMC_SYNTAX_ERROR, 1},
        {"BOOLEAN B[4] = $1G;\n", JAMC_SYNTAX_ERROR, 1},
        {"BOOLEAN B[64] = @00;\n", JAMC_SYNTAX_ERROR, 1},
        {"GOTO INSIDE;\nPROCEDURE P;\nINSIDE: PRINT \"x\";\nENDPROC;\n", JAMC_PHASE_ERROR, 4},
        {"PROCEDURE P USES NOTHING;\nENDPROC;\nCALL P;\n", JAMC_UNDEFINED_SYMBOL, 3},
    };
    // A long operator chain nests as deeply as parentheses do.
    std::string chain = "\nEXPORT \"X\", 1";
    for (int i = 0; i < 100000; ++i)
        chain += "+1";
    const std::string longChain = chain + ";\n";
    cases.push_back({longChain.c_str(), JAMC_STACK_OVERFLOW, 2});
    for (const auto& c : cases) {
        TapModelPlatform p(c.program);
        JamLimits limits = TapModelPlatform::DefaultLimits();
        limits.maxSteps = 100000;
        const JamResult r = p.run("", {}, limits);
        EXPECT_EQ(r.status, c.status) << c.program;
        EXPECT_EQ(r.errorLine, c.line) << c.program;
        EXPECT_EQ(p.outstandingBlocks(), 0u) << c.program;
    }
}

TEST(JamMemory, ArraysComeFromJamMallocOrTheWorkspaceAndAreGivenBack)
{
    const std::string program = "BOOLEAN A[8000]; INTEGER B[100]; LET A[7999] = 1; EXPORT \"X\", A[7999];\n";
    {
        TapModelPlatform p(program);
        const JamResult r = p.run();
        EXPECT_EQ(r.status, JAMC_SUCCESS);
        EXPECT_GE(r.peakMemory, 1000u + 400u);
        EXPECT_EQ(p.outstandingBlocks(), 0u);
    }
    {
        TapModelPlatform p(program);
        p.mallocLimit = 1200;  // the host refuses
        EXPECT_EQ(p.run().status, JAMC_OUT_OF_MEMORY);
    }
    {
        std::vector<char> workspace(1500);
        TapModelPlatform p(program);
        p.mallocLimit = 0;  // everything must come from the workspace
        EXPECT_EQ(p.run("", {}, TapModelPlatform::DefaultLimits(), workspace.data(), 1500).status, JAMC_SUCCESS);
        // Captures and declarations run again and again reuse the top of the workspace.
        TapModelPlatform loop(
            "ACTION A = P;\nPROCEDURE P; INTEGER I; FOR I = 1 TO 50; CALL Q; NEXT I; ENDPROC;\n"
            "PROCEDURE Q; BOOLEAN B[8000]; DRSCAN 8000, B, CAPTURE B; ENDPROC;\n");
        loop.mallocLimit = 0;
        std::vector<char> twoBlocks(2100);
        EXPECT_EQ(loop.run("A", {}, TapModelPlatform::DefaultLimits(), twoBlocks.data(), 2100).status, JAMC_SUCCESS);
        TapModelPlatform small(program);
        EXPECT_EQ(small.run("", {}, TapModelPlatform::DefaultLimits(), workspace.data(), 1200).status,
                  JAMC_OUT_OF_MEMORY);
    }
}

}  // namespace
}  // namespace trv::stapl::test

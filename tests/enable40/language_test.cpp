// The language through the engine's ordinals: each script's printed lines,
// the run's result and its error messages (kind and line).
#include "script_runner.h"

#include <temp_path.h>

#include <gtest/gtest.h>

namespace
{

// Expected error list for a case with no errors; Errors() is then "".
const std::string kNoErrors = "";

// One script with the result it must return, its printed lines and its error list. In the error
// cases, the output field comes before the errors field.
struct Case {
    const char* what;
    std::string source;
    long result;
    std::string output;  // printed lines joined by "|"
    std::string errors;  // "kind:line" joined by "|"
};

// A fresh ScriptRunner per case keeps each script's variables and output separate. The first
// error's text is attached to the result and error checks to explain a failure.
void Check(const Case& c)
{
    SCOPED_TRACE(c.what);
    ScriptRunner runner;
    long result = runner.CompileAndRun(c.source);
    EXPECT_EQ(ResultName(c.result), ResultName(result)) << runner.FirstErrorText();
    EXPECT_EQ(c.output, runner.Output());
    EXPECT_EQ(c.errors, runner.Errors()) << runner.FirstErrorText();
}

TEST(Language, ExpressionsAndConversions)
{
    const Case cases[] = {
        {"integer arithmetic and precedence", "Print 1 + 2 * 3, -2 ^ 2, 7 \\ 2, 7 Mod 3, 2 ^ 10",
         kEngineOK, "7\t-4\t3\t1\t1024", kNoErrors},
        {"integers grow instead of overflowing",
         "x = 32767 + 1 : Print x, TypeName(x)\nPrint TypeName(2147483647 + 1)", kEngineOK,
         "32768\tLong|Double", kNoErrors},
        {"division and doubles", "Print 1 / 4, 10 / 4 * 2, 0.1 + 0.2 = 0.3", kEngineOK,
         "0.25\t5\tFalse", kNoErrors},
        {"strings", "s = \"Hello\" & \", \" & \"World\"\nPrint Len(s), UCase(Left(s, 5)), Mid(s, 8), "
                    "InStr(s, \"o\"), Replace(s, \"l\", \"L\")",
         kEngineOK, "12\tHELLO\tWorld\t5\tHeLLo, WorLd", kNoErrors},
        {"split, join, trim and friends",
         "a = Split(\"x,y,z\", \",\")\nPrint UBound(a), Join(a, \"-\"), Trim(\"  t  \") & \"|\", "
         "StrReverse(\"abc\"), String(3, \"*\"), Chr(65) & Asc(\"B\")",
         kEngineOK, "2\tx-y-z\tt|\tcba\t***\tA66", kNoErrors},
        {"conversions", "Print CInt(2.5), CInt(3.5), CLng(\"42\"), CStr(True), CDbl(\"1.5\") * 2, "
                        "Hex(255), IsNumeric(\"12\"), IsNumeric(\"x\")",
         kEngineOK, "2\t4\t42\tTrue\t3\tFF\tTrue\tFalse", kNoErrors},
        {"comparisons and logic", "Print 1 < 2 And \"a\" < \"b\", Not True, 5 And 3, 1 = 1 Or 1 = 2",
         kEngineOK, "True\tFalse\t1\tTrue", kNoErrors},
        {"dates", "d = DateSerial(2024, 2, 28)\nd = DateAdd(\"d\", 2, d)\nPrint Year(d), Month(d), "
                  "Day(d), DateDiff(\"d\", DateSerial(2024, 1, 1), d), Weekday(d)",
         kEngineOK, "2024\t3\t1\t60\t6", kNoErrors},
        {"empty, null and nothing", "Print IsEmpty(x), IsNull(Null), x & \"\" = \"\", "
                                    "TypeName(Nothing), Nothing Is Nothing",
         kEngineOK, "True\tTrue\tTrue\tNothing\tTrue", kNoErrors},
    };
    for (const Case& c : cases)
        Check(c);
}

// Worked values. n ends at 33 because Do While stops at 3, then the second loop adds 10 until it
// passes 30. The Step -3 loop gives 10,7,4,1. Twice doubles x twice, 3 to 12, while ByVal y stays
// 3. Storing i * 1.6 into Integers gives 0, 2, 3 and 5, which total 10, and name = 12 stays a
// String.
TEST(Language, StatementsAndProcedures)
{
    const Case cases[] = {
        {"if, elseif and one-line if",
         "For i = 1 To 3\n If i = 1 Then\n  Print \"one\"\n ElseIf i = 2 Then\n  Print \"two\"\n Else\n"
         "  Print \"more\"\n End If\nNext\nIf i = 4 Then Print \"four\" Else Print \"no\"",
         kEngineOK, "one|two|more|four", kNoErrors},
        {"select case", "For Each v In Array(1, 5, 12, 0)\n Select Case v\n  Case 1, 2: Print \"low\"\n"
                        "  Case 3 To 10: Print \"mid\"\n  Case Is > 10: Print \"high\"\n"
                        "  Case Else: Print \"other\"\n End Select\nNext",
         kEngineOK, "low|mid|high|other", kNoErrors},
        {"loops and exits",
         "Do While n < 3 : n = n + 1 : Loop\nDo : n = n + 10 : Loop Until n > 30\nWhile m < 2 : m = m + 1 : "
         "Wend\nFor k = 10 To 1 Step -3 : s = s & k & \",\" : Next\nFor j = 1 To 100 : If j = 4 Then Exit "
         "For\nNext\nPrint n, m, s, j",
         kEngineOK, "33\t2\t10,7,4,1,\t4", kNoErrors},
        {"goto", "i = 0\nagain:\ni = i + 1\nIf i < 3 Then GoTo again\nPrint i", kEngineOK, "3",
         kNoErrors},
        {"sub and function, byval and byref",
         "Sub Twice(ByRef a, ByVal b)\n a = a * 2 : b = b * 2\nEnd Sub\nFunction Fib(n)\n If n < 2 Then\n"
         "  Fib = n\n Else\n  Fib = Fib(n - 1) + Fib(n - 2)\n End If\nEnd Function\nx = 3 : y = 3\n"
         "Twice x, y\nCall Twice(x, y)\nPrint x, y, Fib(15)",
         kEngineOK, "12\t3\t610", kNoErrors},
        {"exit sub and recursion depth",
         "Sub S(n)\n If n = 0 Then Exit Sub\n S n - 1\n c = c + 1\nEnd Sub\nS 500\nPrint \"ok\"",
         kEngineOK, "ok", kNoErrors},
        {"typed variables, const and arrays",
         "Const Limit = 4\nDim total As Long, name As String, flag As Boolean\nDim a(3) As Integer\n"
         "For i = 0 To Limit - 1 : a(i) = i * 1.6 : total = total + a(i) : Next\nname = 12\n"
         "Print total, TypeName(name), name & \"!\", flag, TypeName(a(0))",
         kEngineOK, "10\tString\t12!\tFalse\tInteger", kNoErrors},
        {"redim preserve and copies of arrays",
         "Dim a()\nReDim a(1)\na(0) = \"x\" : a(1) = \"y\"\nReDim Preserve a(2)\na(2) = \"z\"\nb = a\n"
         "b(0) = \"changed\"\nPrint Join(a, \"\"), UBound(b), b(0)",
         kEngineOK, "xyz\t2\tchanged", kNoErrors},
        {"an append joins the value the variable had before its tail ran",
         "Dim s\nFunction F()\n s = String(3, \"X\")\n F = \"-tail\"\nEnd Function\n"
         "Function G()\n s = 5\n G = \"!\"\nEnd Function\n"
         "s = String(3, \"a\")\ns = s & F()\nPrint s\ns = s & G()\nPrint s\ns = s & \"+\"\nPrint s",
         kEngineOK, "aaa-tail|aaa-tail!|aaa-tail!+", kNoErrors},
        {"an element assignment reads its indexes before its value",
         "Dim a(1), i\nFunction F()\n i = 1\n F = \"!\"\nEnd Function\n"
         "i = 0 : a(0) = \"x\" : a(1) = \"y\"\na(i) = a(i) & F()\nPrint a(0), a(1), i",
         kEngineOK, "x!\ty\t1", kNoErrors},
        {"an assignment through an object reads its arguments before its value",
         "Dim i\nFunction F()\n i = 2\n F = \"value\"\nEnd Function\n"
         "Set d = CreateObject(\"Scripting.Dictionary\")\n"
         "Set e = CreateObject(\"Scripting.Dictionary\")\n"
         "i = 1 : d(i) = F()\ni = 1 : e.Item(i) = F()\n"
         "Print d.Exists(1), d.Exists(2), e.Exists(1), e.Exists(2), i",
         kEngineOK, "True\tFalse\tTrue\tFalse\t2", kNoErrors},
        {"redim preserve to another number of dimensions is refused and keeps the array",
         "ReDim a(2, 2)\na(1, 1) = \"kept\"\nOn Error Resume Next\nReDim Preserve a(5)\n"
         "Print Err.Number, a(1, 1), UBound(a, 1), UBound(a, 2)\nErr.Clear\n"
         "ReDim Preserve a(2, 4)\nPrint Err.Number, a(1, 1), UBound(a, 2)\n"
         "Dim b()\nReDim Preserve b(1, 1)\nPrint UBound(b, 2)",
         kEngineOK, "9\tkept\t2\t2|0\tkept\t4|1", kNoErrors},
        {"on error resume next and err",
         "On Error Resume Next\nx = 1 / 0\nPrint Err.Number, Err.Description\nErr.Clear\nPrint Err.Number\n"
         "Err.Raise 1000, \"me\", \"mine\"\nPrint Err.Number, Err.Source, Err.Description",
         kEngineOK, "11\tDivision by zero|0|1000\tme\tmine", kNoErrors},
        {"on error goto a label",
         "Sub Risky()\n On Error GoTo failed\n x = CLng(\"nope\")\n Print \"not here\"\n Exit Sub\n"
         "failed:\n Print \"caught \" & Err.Number\nEnd Sub\nRisky\nPrint \"after\"",
         kEngineOK, "caught 13|after", kNoErrors},
        {"an error in a procedure reaches the caller's handler",
         "Sub Inner()\n Err.Raise 5\nEnd Sub\nOn Error Resume Next\nInner\nPrint Err.Number", kEngineOK,
         "5", kNoErrors},
        {"end stops the script", "Print 1\nEnd\nPrint 2", kEngineOK, "1", kNoErrors},
    };
    for (const Case& c : cases)
        Check(c);
}

// An array element passed to a ByRef parameter takes what the procedure
// stores into it, at the indexes it had when the call began.
TEST(Language, ArrayElementsPassByReference)
{
    const Case cases[] = {
        {"with and without Call", "Sub P(ByRef q)\n q = \"changed\"\nEnd Sub\n"
                                  "Dim a(2)\na(1) = \"kept\" : a(2) = \"kept\"\nP a(1)\nCall P(a(2))\n"
                                  "Print a(0), a(1), a(2)",
         kEngineOK, "\tchanged\tchanged", kNoErrors},
        {"by default, in a typed array of two dimensions, but not ByVal",
         "Sub Inc(n)\n n = n + 1\nEnd Sub\nSub Keep(ByVal n)\n n = 9\nEnd Sub\n"
         "Dim b(1, 1) As Integer\nInc b(1, 0) : Inc b(1, 0) : Keep b(0, 1)\n"
         "Print b(1, 0), b(0, 1), TypeName(b(1, 0))",
         kEngineOK, "2\t0\tInteger", kNoErrors},
        {"through a procedure that passes it on",
         "Sub Inner(x)\n x = x & \"!\"\nEnd Sub\nSub Outer(y)\n Inner y\n y = y & \"?\"\nEnd Sub\n"
         "Dim a(0)\na(0) = \"v\"\nOuter a(0)\nPrint a(0)",
         kEngineOK, "v!?", kNoErrors},
        {"at the index it had when the call began",
         "Dim a(1), i\nSub P(q)\n i = 1\n q = \"set\"\nEnd Sub\ni = 0\nP a(i)\nPrint a(0), IsEmpty(a(1))",
         kEngineOK, "set\tTrue", kNoErrors},
    };
    for (const Case& c : cases)
        Check(c);
}

// The parameter is the element itself, as it is the variable itself for a
// variable: whatever the procedure does, the element and the parameter are
// one value, and where a variable can be compared the two give the same.
TEST(Language, AnElementPassedByReferenceIsTheElementItself)
{
    const Case cases[] = {
        {"the procedure stores into the element by the array's name",
         "Dim a(2)\nSub P(x)\n a(1) = \"stored-by-name\"\nEnd Sub\n"
         "a(1) = \"orig\"\nP a(1)\nPrint \"[\" & a(1) & \"]\"",
         kEngineOK, "[stored-by-name]", kNoErrors},
        {"it stores through the array also passed by reference",
         "Dim a(2)\nSub ViaArray(x, arr)\n arr(1) = \"stored-via-array\"\n Print \"[\" & x & \"]\"\n"
         "End Sub\na(1) = \"orig\"\nViaArray a(1), a\nPrint \"[\" & a(1) & \"]\"",
         kEngineOK, "[stored-via-array]|[stored-via-array]", kNoErrors},
        {"it erases the fixed array",
         "Dim a(2)\nSub E(x)\n Erase a\n Print \"[\" & x & \"]\"\nEnd Sub\n"
         "a(1) = \"orig\"\nE a(1)\nPrint IsEmpty(a(1))",
         kEngineOK, "[]|True", kNoErrors},
        {"one element for two parameters, as one variable for two",
         "Dim a(2), v\nSub Twice(x, y)\n x = \"set-through-x\"\nEnd Sub\n"
         "a(1) = \"orig\" : v = \"orig\"\nTwice a(1), a(1)\nTwice v, v\n"
         "Print \"[\" & a(1) & \"] [\" & v & \"]\"",
         kEngineOK, "[set-through-x] [set-through-x]", kNoErrors},
        {"recursion on the element, as on a variable",
         "Dim a(2), v\nSub R(x, n)\n If n > 0 Then R a(1), n - 1\n x = x + 1\nEnd Sub\n"
         "Sub RV(x, n)\n If n > 0 Then RV v, n - 1\n x = x + 1\nEnd Sub\n"
         "a(1) = 0 : v = 0\nR a(1), 3\nRV v, 3\nPrint a(1), v",
         kEngineOK, "4\t4", kNoErrors},
        {"an error leaves the procedure under On Error Resume Next",
         "Dim a(2), v\nSub Fails(x)\n x = x & \"+updated\"\n Err.Raise 5\nEnd Sub\n"
         "On Error Resume Next\na(1) = \"orig\" : v = \"orig\"\nFails a(1)\nFails v\nPrint a(1), v",
         kEngineOK, "orig+updated\torig+updated", kNoErrors},
        {"copies of the array that the procedure makes are their own",
         "Dim a(2)\nSub P(x)\n b = a\n For Each e In a\n  a(1) = \"in-loop\"\n Next\n"
         " x = x & \"!\"\n b(2) = \"b only\"\n Print b(1), b(2), a(2)\nEnd Sub\n"
         "a(1) = \"orig\"\nP a(1)\nPrint a(1)",
         kEngineOK, "orig\tb only\t|in-loop!", kNoErrors},
        {"copies made of the array keep what they had when the element changes",
         "Dim a(2)\nSub P(x, arr)\n b = arr\n x = x & \"+appended\"\n c = arr\n"
         " For Each e In arr\n  x = \"in-loop\"\n  Print e\n Next\n Print b(1), c(1), arr(1)\nEnd Sub\n"
         "a(0) = \"zero\" : a(1) = \"orig\" : a(2) = \"two\"\nP a(1), a\nPrint a(1)",
         kEngineOK, "zero|orig+appended|two|orig\torig+appended\tin-loop|in-loop", kNoErrors},
        {"the array is held during the call and free again after it",
         "Dim a()\nReDim a(2)\nSub P(x)\n On Error Resume Next\n ReDim a(5)\n Print Err.Number\n"
         " Err.Clear\n ReDim Preserve a(5)\n Print Err.Number\n Err.Clear\n Erase a\n"
         " Print Err.Number\n Err.Clear\n a = 5\n Print Err.Number\n x = \"set\"\nEnd Sub\n"
         "P a(1)\nReDim Preserve a(5)\nPrint a(1), UBound(a)",
         kEngineOK, "10|10|10|10|set\t5", kNoErrors},
    };
    for (const Case& c : cases)
        Check(c);
}

// An argument in its own parentheses is a value: P (w) without Call, and
// (w) anywhere, pass by value; Call P(w) and F(w) pass by reference.
TEST(Language, AnArgumentInItsOwnParenthesesPassesByValue)
{
    const Case cases[] = {
        {"variables and elements",
         "Sub P(q)\n q = q & \"+changed\"\nEnd Sub\n"
         "Sub P2(q, r)\n q = q & \"+changed\" : r = r & \"+changed\"\nEnd Sub\n"
         "Function F(q)\n q = q & \"+changed\"\nEnd Function\n"
         "Dim a(1)\nw = \"w\" : a(1) = \"a\"\nP (w) : P (a(1)) : P(w)\nPrint w, a(1)\n"
         "Call P((w)) : x = F((w)) : P2 (w), a(1)\nPrint w, a(1)\n"
         "Call P(w) : x = F(w)\nPrint w",
         kEngineOK, "w\ta|w\ta+changed|w+changed+changed", kNoErrors},
        {"a constant in parentheses still folds", "Const k = 2\nConst c = (k) * 3\nPrint c",
         kEngineOK, "6", kNoErrors},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST(Language, ErrorsCarryTheirKindAndLine)
{
    const Case cases[] = {
        {"a syntax error", "Print 1\nIf x Then\nPrint 2", kEngineSyntaxError, "", "2:3"},
        {"an unterminated string", "x = 1\ny = \"open", kEngineSyntaxError, "", "2:2"},
        {"a missing Next", "For i = 1 To 2\nPrint i", kEngineSyntaxError, "", "2:2"},
        {"an undefined label", "GoTo nowhere", kEngineSyntaxError, "", "2:1"},
        {"option explicit", "Option Explicit\nDim a\na = 1\nb = 2", kEngineSyntaxError, "", "2:4"},
        {"a run-time error after output", "Print \"before\"\nx = 1\ny = x / 0\nPrint \"after\"",
         kEngineRuntimeError, "before", "3:3"},
        {"a run-time error inside a procedure", "Sub Bad()\n Dim a(2)\n a(5) = 1\nEnd Sub\nBad",
         kEngineRuntimeError, "", "3:3"},
        {"an unknown procedure without extension", "Print 1\nNoSuchThing 1, 2", kEngineRuntimeError,
         "1", "3:2"},
        {"wrong argument count", "Sub S(a)\nEnd Sub\nS 1, 2", kEngineRuntimeError, "", "3:3"},
        {"runaway recursion", "Sub R()\n R\nEnd Sub\nR", kEngineRuntimeError, "", "3:2"},
        {"redim preserve to another number of dimensions",
         "ReDim a(2, 2)\nPrint 1\nReDim Preserve a(5)", kEngineRuntimeError, "1", "3:3"},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST(Language, TextFilesAreWrittenAppendedAndReadByLine)
{
    // The file is written, then appended to, then read back by line. Print #f, "second"; 2 joins
    // the two values with no separator, which gives "second2".
    std::string path = TempPath("lines.txt");
    std::string source =
        "f = FreeFile\nOpen \"" + path + "\" For Output As #f\nPrint #f, \"first\"\n"
        "Print #f, \"second\"; 2\nClose #f\nOpen \"" + path + "\" For Append As #1\n"
        "Print #1, \"third\"\nClose\nOpen \"" + path + "\" For Input As #2\n"
        "Do While Not EOF(2)\n Line Input #2, text\n n = n + 1\n Print n & \": \" & text\nLoop\n"
        "Close #2\nOn Error Resume Next\nLine Input #2, text\nPrint Err.Number\n"
        "Open \"" + path + ".missing\" For Input As #3\nPrint Err.Number";
    ScriptRunner runner;
    EXPECT_EQ(ResultName(kEngineOK), ResultName(runner.CompileAndRun(source)))
        << runner.FirstErrorText();
    // The last two values are Err.Number after a Line Input from the closed file number 2 (52) and
    // after an Open of a file that does not exist (53).
    EXPECT_EQ("1: first|2: second2|3: third|52|53", runner.Output());
    // EXPECT failures do not stop the test, so this delete is reached on both passing and failing
    // runs. It removes only lines.txt, since the .missing file was never created.
    DeleteFileA(path.c_str());
}

}  // namespace

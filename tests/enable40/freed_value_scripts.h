// Scripts whose expressions run code that re-dimensions, erases or
// reassigns what their statement is using (an array being indexed, an
// object being assigned through, a value held by a built-in or a loop, an
// element passed by reference).
// Each ends as one run-time error at one line, after the lines it printed:
// the engine's tests run them on the engine, the agent's as script steps.
#ifndef TESTS_ENABLE40_FREED_VALUE_SCRIPTS_H
#define TESTS_ENABLE40_FREED_VALUE_SCRIPTS_H

struct FreedValueScript {
    const char* what;
    const char* source;
    const char* output;  // printed lines, each followed by CR LF
    const char* error;   // the start of the run-time error's text
};

inline const FreedValueScript kFreedValueScripts[] = {
    {"an index shrinks the array assigned to",
     "Dim a(), b()\nReDim a(3)\nFunction F()\n ReDim a(0)\n ReDim b(3)\n F = 2\nEnd Function\n"
     "a(F()) = \"never assigned to b\"\nPrint \"a(0)=[\" & a(0) & \"] b(2)=[\" & b(2) & \"]\"",
     "", "Run-time error 9 at line 8"},
    {"an index shrinks the array read",
     "Dim a()\nReDim a(3)\nFunction F()\n ReDim a(0)\n F = 2\nEnd Function\nx = a(F())", "",
     "Run-time error 9 at line 7"},
    {"an index erases the array assigned to",
     "Dim a()\nReDim a(3)\nFunction F()\n Erase a\n F = 1\nEnd Function\na(F()) = 1", "",
     "Run-time error 9 at line 7"},
    {"an index makes the array a number",
     "Dim a()\nReDim a(3)\nFunction F()\n a = 5\n F = 1\nEnd Function\nPrint a(F())", "",
     "Run-time error 13 at line 7"},
    {"the assigned value shrinks the array",
     "Dim a()\nReDim a(3)\nFunction G()\n ReDim a(0)\n G = 1\nEnd Function\na(0) = G()\nPrint a(0)\n"
     "a(2) = G()",
     "1\r\n", "Run-time error 9 at line 9"},
    {"an index of the second dimension shrinks the array",
     "Dim b()\nReDim b(2, 2)\nFunction F()\n ReDim b(0, 0)\n F = 0\nEnd Function\nb(1, F()) = 1", "",
     "Run-time error 9 at line 7"},
    {"the assigned value replaces the object assigned through",
     "Dim d\nSet d = CreateObject(\"Scripting.Dictionary\")\nFunction F()\n d = 5\n F = 1\n"
     "End Function\nd(\"k\") = F()",
     "", "Run-time error 13 at line 7"},
    {"a loop's bound shrinks the array it reads",
     "Dim a()\nReDim a(3)\nFunction F()\n ReDim a(0)\n F = 3\nEnd Function\nFor i = 0 To a(F())\nNext", "",
     "Run-time error 9 at line 7"},
    {"a procedure's argument erases the array it indexes",
     "Dim a()\nReDim a(3)\nSub S(x)\n Print x\nEnd Sub\nFunction F()\n Erase a\n F = 1\nEnd Function\n"
     "S a(F())",
     "", "Run-time error 9 at line 10"},
    {"a built-in keeps the array that its second argument erases",
     "Dim a\na = Array(1, 2)\nFunction F()\n Erase a\n F = \",\"\nEnd Function\nPrint Join(a, F())\n"
     "Print a(0)",
     "1,2\r\n", "Run-time error 9 at line 8"},
    {"a built-in keeps the string that its second argument replaces",
     "Dim s\ns = \"abc\"\nFunction F()\n s = 5\n F = 2\nEnd Function\nPrint Mid(s, F())\nPrint s(1)",
     "bc\r\n", "Run-time error 13 at line 8"},
    {"a procedure re-dimensions the array whose element it has by reference",
     "Dim a()\nReDim a(3)\nSub P(x)\n Print x\n ReDim a(0)\n x = 1\nEnd Sub\na(2) = \"held\"\nP a(2)",
     "held\r\n", "Run-time error 10 at line 5"},
    {"a procedure replaces the array that holds the array whose element it has",
     "Dim a(1)\na(1) = Array(1, 2, 3)\nSub S(q)\n P q(2)\nEnd Sub\nSub P(r)\n a(1) = 0\n r = 5\n"
     "End Sub\nS a(1)",
     "", "Run-time error 10 at line 7"},
    {"a loop keeps the array that its body re-dimensions",
     "Dim a\na = Array(1, 2)\nFor Each v In a\n Print v\n ReDim a(0)\nNext\nPrint a(1)", "1\r\n2\r\n",
     "Run-time error 9 at line 7"},
};

#endif

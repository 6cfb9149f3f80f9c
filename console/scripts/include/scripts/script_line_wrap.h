// A script line too long for the editor, cut into lines that the script
// engine reads as that one line.
//
// GUARANTEES
// - The line is read as the engine reads it: ' and Rem start a comment (Rem
//   also right after a number: 1Rem, 1E5Rem, &H1Rem), a string runs to its
//   closing quote (a doubled quote is one character of it), and _ with
//   nothing after it continues the statement in the next line.
// - The pieces go on as the engine reads them: a comment as a comment ('),
//   a string closed and joined to its rest (" & _), code after a line
//   continuation ( _) at a blank. Since & binds looser than arithmetic, a
//   string that is an operand of + - * / \ ^ or Mod, also across the lines
//   the statement continues over, is never cut.
// - No piece ends inside a double-byte character of the code page.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// How the pieces of a cut line join again.
enum ScriptLineCut
{
    kCutNone = 0,
    kCutComment = 1,    // the next piece goes on with "'"
    kCutString = 2,     // this piece closes the string with " & _, the next reopens it
    kCutStatement = 4,  // this piece ends with _ after a blank
};

// Cuts line `index` of a script's lines (as a file holds them, in the code
// page) into pieces of at most nMax characters, each as long as it can be;
// `kinds` gets the ScriptLineCut kinds used. The lines around it tell
// whether its statement goes on from or into them. FALSE when nMax
// characters hold no place to cut.
BOOL WrapScriptLine(const std::vector<std::string>& lines, size_t index, size_t nMax, UINT codePage,
                    std::vector<std::string>& pieces, int& kinds);

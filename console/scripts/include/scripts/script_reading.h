// How the script engine reads a line's numbers and Rem comments, for the
// editor's colouring and the long-line import, which must read a line as
// the engine does.
//
// GUARANTEES
// - A number is &H with hexadecimal digits and an optional closing &, or
//   decimal digits (or a "." and digits) with an optional fraction and an
//   exponent (E or e, an optional sign, digits; without digits the E is no
//   part of the number).
// - Rem, in any letter case and as a whole word, starts a comment that runs
//   to the line's end, also right after a number (1Rem, 1E5Rem, &H1Rem).
#pragma once

#include <stddef.h>

// The bytes of the number that starts at `text` (which holds `length`
// bytes), 0 when none starts there; `real` (when given) is set when it has
// a fraction or an exponent.
size_t ScriptNumberLength(const char* text, size_t length, bool* real = nullptr);

// Whether the word of `length` bytes at `word` is Rem.
bool IsScriptRem(const char* word, size_t length);

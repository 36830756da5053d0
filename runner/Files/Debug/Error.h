// The error handler at the end of every run-time error: it throws the error as a
// script exception on the main thread, or shows it on the error console.
#pragma once

// message: the bare error text; fatal: the error ends the game once shown;
// noThrow: never turn it into a script exception.
void Error_Handle(const char* message, bool fatal, bool noThrow);
// The showing half of Error_Handle for a finished text.
void Error_Show(const char* text, bool fatal);

// Error state read by the built-in variables and by tests.
bool Error_Occurred();
const char* Error_LastText();
void Error_ClearState();

#pragma once
// The program's parts as the main window receives them, and the main window made
// with them (the shared entry icons handed to the lists as well). Tests build the
// window the way the program does.
#include "shell/MainForm.h"

// Every part that exists so far.
TMainFormParts ProgramParts();
// The main window over the parts; the lists draw its entry icons.
TFormMain* MakeMainForm(TMainFormParts parts);

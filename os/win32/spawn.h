// Starting a program of the driver's (the status program) hidden and without waiting: the
// program path and an argument vector go to posix_spawn as they are, so no argument is ever
// split or joined by a shell, and a printer name holding a quotation mark stays one argument.
// Output goes nowhere, as for a hidden window.
#pragma once

#include "os/win32k/wintypes.h"

#include <string>
#include <vector>

// TRUE when the program was started; the arguments follow the program's own name.
BOOL Win32StartProgram(const std::string& program, const std::vector<std::string>& arguments);

// Host control: a recorder that receives each start in place of running it (tests), or null
// to run programs again.
typedef void (*Win32ProgramRecorder)(const std::string& program, const std::vector<std::string>& arguments);
void Win32HostRecordPrograms(Win32ProgramRecorder recorder);

// The UI library's module instance and its resource module (TRVRES.DLL): the module dialogs,
// bitmaps, cursors and strings are loaded from, held while anyone uses it, and the strings
// read from it.
#pragma once

#include "os/kit/rwcstring.h"
#include "os/kit/rwwstring.h"
#include "os/win32/user.h"

// The module instance handle that the UI module's entry was given.
HINSTANCE GetModuleInstance();
void SetModuleInstance(HINSTANCE instance);

// The module dialogs, bitmaps, cursors and strings are loaded from.
HMODULE GetResourceModule();
// Counts one more user; only the first call loads the module.  Answers 1 while a module is
// held, 0 when loading failed (a failed load counts no user).
int LoadResourceModule(const char16_t* path);
// Counts one user less; the last one frees the module and answers FreeLibrary's answer.
// Otherwise 0.  A call without a matching load does nothing.
int FreeResourceModule();

// Loads the string (at most 255 characters) from the resource module into text, empty when
// there is none; answers its length.
int LoadResourceString(UINT id, RWWString& text);
// The same string as a value, empty when it does not load; and narrowed to the ANSI code page,
// as the settings keep texts.
RWWString ResourceString(UINT id);
RWCString ResourceStringAnsi(UINT id);

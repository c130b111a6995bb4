// The C runtime's locale as the UI library sets it.  The library asks for ".ACP", the system's
// ANSI code page, which glibc has no locale for: the layer keeps the name of each category
// itself and records every category it sets, so hosts and tests can see what was asked.
#pragma once

#include <string>
#include <utility>
#include <vector>

// The runtime's categories.
constexpr int RUNTIME_LC_ALL = 0;
constexpr int RUNTIME_LC_COLLATE = 1;
constexpr int RUNTIME_LC_CTYPE = 2;
constexpr int RUNTIME_LC_MONETARY = 3;
constexpr int RUNTIME_LC_NUMERIC = 4;
constexpr int RUNTIME_LC_TIME = 5;

// Sets the category (all of them for RUNTIME_LC_ALL) to "C" or ".ACP" and answers the name; a
// null name only answers the category's name; another name or category answers null and sets
// nothing.
const char* RuntimeSetLocale(int category, const char* locale);

// Host control: each category set since the last clearing, in order (RUNTIME_LC_ALL counts as
// one call), with the name it was set to; clearing also puts every category back to "C".
std::vector<std::pair<int, std::string>> Win32HostRuntimeLocaleCalls();
void Win32HostResetRuntimeLocale();

// Errors of the kit: a bounds error is thrown, and the fatal-error hook receives its text.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

class RWBoundsErr : public std::out_of_range {
 public:
  RWBoundsErr(size_t index, size_t count);
  size_t index;
  size_t count;
};

typedef void (*RWErrorHook)(const char* message);
// Installs the hook that receives the kit's error messages; answers the previous one.  The
// default hook discards them.
RWErrorHook rwSetErrorHook(RWErrorHook hook);
void rwReportError(const std::string& message);

// Reports and throws the kit's index error.
[[noreturn]] void rwThrowBounds(size_t index, size_t count);

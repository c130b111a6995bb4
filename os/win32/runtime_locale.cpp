// The runtime locale of the user-mode layer.
#include "os/win32/runtime_locale.h"

#include <cstring>
#include <mutex>

namespace {

// Categories index the names table, so RUNTIME_LC_TIME must stay the highest; a new one also needs
// its own "C" in the initializer, or its name starts null.
constexpr int kCategories = RUNTIME_LC_TIME + 1;
const char* const kNames[] = {"C", ".ACP"};

struct LocaleState {
  std::mutex lock;
  const char* names[kCategories] = {"C", "C", "C", "C", "C", "C"};
  std::vector<std::pair<int, std::string>> calls;
};

LocaleState& State() {
  // Never freed, so calls made while the process destroys its statics still find the lock.
  static LocaleState* state = new LocaleState;
  return *state;
}

// Answers the table's own string, not the caller's, so the pointer kept in the state outlives the
// caller's buffer.
const char* KnownName(const char* locale) {
  for (const char* name : kNames) {
    if (std::strcmp(locale, name) == 0) return name;
  }
  return nullptr;
}

}  // namespace

const char* RuntimeSetLocale(int category, const char* locale) {
  if (category < RUNTIME_LC_ALL || category >= kCategories) return nullptr;
  LocaleState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (!locale) return state.names[category];
  const char* name = KnownName(locale);
  if (!name) return nullptr;
  if (category == RUNTIME_LC_ALL) {
    for (const char*& each : state.names) each = name;
  } else {
    state.names[category] = name;
  }
  // Queries and refused names returned above, so neither is recorded.
  state.calls.emplace_back(category, name);
  return name;
}

std::vector<std::pair<int, std::string>> Win32HostRuntimeLocaleCalls() {
  LocaleState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.calls;
}

void Win32HostResetRuntimeLocale() {
  LocaleState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.calls.clear();
  for (const char*& each : state.names) each = "C";
}

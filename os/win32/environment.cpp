/*
 * Keeps a private table of environment variables, which the functions at the end read and change.
 * Each of them holds the lock of the single Environment object while it uses the map, and all but
 * the clearing one call LoadOnce first, so the process environment is copied at most once. Changes
 * stay in the map and do not reach environ.
 */
#include "os/win32/environment.h"

#include "os/win32k/eng_debug.h"
#include "os/win32k/utf.h"

#include <cstring>
#include <map>
#include <mutex>

extern char** environ;

namespace {

std::u16string Upper(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return text;
}

struct Environment {
  std::mutex lock;
  bool loaded = false;
  std::map<std::u16string, std::u16string> variables;  // by upper-cased name

  void LoadOnce() {
    if (loaded) return;
    loaded = true;
    for (char** entry = environ; entry && *entry; ++entry) {
      const char* equals = std::strchr(*entry, '=');
      // Entries without '=' or with an empty name are skipped. The first '=' divides the rest, so
      // "A=b=c" gives A the value "b=c".
      if (!equals || equals == *entry) continue;
      std::u16string name = Utf8ToUtf16(std::string(*entry, static_cast<size_t>(equals - *entry)));
      variables[Upper(name)] = Utf8ToUtf16(equals + 1);
    }
  }
};

Environment& Env() {
  static Environment environment;
  return environment;
}

}  // namespace

DWORD GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize) {
  if (!lpName) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string value;
  {
    Environment& env = Env();
    std::lock_guard<std::mutex> guard(env.lock);
    env.LoadOnce();
    auto found = env.variables.find(Upper(std::u16string(lpName, WideLength(lpName))));
    if (found == env.variables.end()) {
      EngSetLastError(ERROR_ENVVAR_NOT_FOUND);
      return 0;
    }
    value = found->second;
  }
  // The equal case counts as too small because of the NUL. For "abc", nSize 3 leaves the buffer
  // alone and answers 4, while nSize 4 copies and answers 3.
  if (!lpBuffer || nSize <= value.size()) return static_cast<DWORD>(value.size() + 1);
  std::memcpy(lpBuffer, value.data(), value.size() * sizeof(char16_t));
  lpBuffer[value.size()] = 0;
  return static_cast<DWORD>(value.size());
}

void Win32HostSetEnvironmentVariable(const std::u16string& name, const std::u16string& value) {
  Environment& env = Env();
  std::lock_guard<std::mutex> guard(env.lock);
  env.LoadOnce();
  env.variables[Upper(name)] = value;
}

void Win32HostRemoveEnvironmentVariable(const std::u16string& name) {
  Environment& env = Env();
  std::lock_guard<std::mutex> guard(env.lock);
  env.LoadOnce();
  env.variables.erase(Upper(name));
}

void Win32HostClearEnvironment() {
  Environment& env = Env();
  std::lock_guard<std::mutex> guard(env.lock);
  // Marked as loaded so that a clear made before any other call is not undone by a later LoadOnce.
  env.loaded = true;
  env.variables.clear();
}

// Process handles over the host's table of stand-in processes and the system's process list.
#include "os/win32/processes.h"

#include "os/win32/basics.h"
#include "os/win32/handles.h"
#include "os/win32k/utf.h"

#include <unistd.h>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace {

struct StandIns {
  std::mutex lock;
  std::map<DWORD, std::u16string> images;
};

// Never destroyed: handles may be closed while the process exits.
StandIns& Table() {
  static StandIns* table = new StandIns;
  return *table;
}

// The program path the process runs, or empty when no such process is known.
std::u16string ImageOf(DWORD processId) {
  {
    StandIns& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.images.find(processId);
    if (found != table.images.end()) return found->second;
  }
  if (processId == 0) return std::u16string();
  const std::string link = "/proc/" + std::to_string(processId) + "/exe";
  char target[PATH_MAX];
  ssize_t length = readlink(link.c_str(), target, sizeof target);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof target) return std::u16string();
  return Utf8ToUtf16(std::string(target, static_cast<size_t>(length)));
}

class ProcessObject : public KernelObject {
 public:
  explicit ProcessObject(std::u16string image) : image_(std::move(image)) {}
  const std::u16string& Image() const { return image_; }

 private:
  // Taken when the handle is opened: the answer names the program that was running then.
  std::u16string image_;
};

}  // namespace

HANDLE OpenProcess(DWORD, BOOL, DWORD dwProcessId) {
  std::u16string image = ImageOf(dwProcessId);
  if (image.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return AddHandle(std::make_shared<ProcessObject>(std::move(image)));
}

BOOL QueryFullProcessImageNameW(HANDLE hProcess, DWORD dwFlags, LPWSTR lpExeName, LPDWORD lpdwSize) {
  if (dwFlags != 0 || !lpdwSize || !lpExeName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto process = std::dynamic_pointer_cast<ProcessObject>(FindHandle(hProcess));
  if (!process) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const std::u16string& image = process->Image();
  if (*lpdwSize <= image.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(lpExeName, image.data(), image.size() * sizeof(char16_t));
  lpExeName[image.size()] = u'\0';
  *lpdwSize = static_cast<DWORD>(image.size());
  return TRUE;
}

void Win32HostSetProcessImage(DWORD processId, const std::u16string& path) {
  StandIns& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  if (path.empty()) {
    table.images.erase(processId);
  } else {
    table.images[processId] = path;
  }
}

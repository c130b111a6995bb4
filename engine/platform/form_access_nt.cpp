// The printer's forms database through the spooler's form calls.
#include "engine/platform/form_access_nt.h"

#include "os/win32k/eng_debug.h"
#include "os/win32k/eng_print.h"

#include <cstring>
#include <vector>

namespace {

// A record's name is taken only when it starts inside the buffer and ends there with a NUL;
// a database that answers anything else gives no name rather than a read outside the buffer.
bool NameWithin(const std::vector<BYTE>& buffer, LPCWSTR name, RWWString& out) {
  if (!name) return false;
  const BYTE* begin = buffer.data();
  const BYTE* end = begin + buffer.size();
  const BYTE* at = reinterpret_cast<const BYTE*>(name);
  if (at < begin || at >= end) return false;
  // The NUL is found first and the name copied once: the sheet reads the whole database on
  // every paper check.
  const BYTE* start = at;
  for (; at + sizeof(char16_t) <= end; at += sizeof(char16_t)) {
    if (at[0] != 0 || at[1] != 0) continue;
    std::u16string text((at - start) / sizeof(char16_t), u'\0');
    if (!text.empty()) std::memcpy(&text[0], start, text.size() * sizeof(char16_t));
    out = RWWString(text);
    return true;
  }
  return false;
}

bool ToRecord(const std::vector<BYTE>& buffer, const FORM_INFO_1& info, GFormRecord& record) {
  if (!NameWithin(buffer, info.pName, record.name)) return false;
  record.flags = info.Flags;
  record.width = info.Size.cx;
  record.height = info.Size.cy;
  record.left = info.ImageableArea.left;
  record.top = info.ImageableArea.top;
  record.right = info.ImageableArea.right;
  record.bottom = info.ImageableArea.bottom;
  return true;
}

// The size query may fail with ERROR_INSUFFICIENT_BUFFER and still give the size; any other
// failure, or a size of 0, means there is nothing to read.
bool SizeQuery(BOOL answered, DWORD needed) {
  if (!answered && EngGetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
  return needed != 0;
}

}  // namespace

const GSpoolerFormCalls& KernelFormCalls() {
  static const GSpoolerFormCalls calls{&EngEnumForms, &EngGetForm};
  return calls;
}

int GSpoolerFormAccess::EnumForms(std::vector<GFormRecord>& forms) {
  forms.clear();
  DWORD needed = 0;
  DWORD count = 0;
  BOOL answered = calls_.enumForms(printer_, 1, nullptr, 0, &needed, &count);
  if (!SizeQuery(answered, needed)) return 0;
  std::vector<BYTE> buffer(needed);
  count = 0;
  if (!calls_.enumForms(printer_, 1, buffer.data(), needed, &needed, &count)) return 0;
  size_t fit = buffer.size() / sizeof(FORM_INFO_1);
  if (count > fit) count = static_cast<DWORD>(fit);
  forms.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    FORM_INFO_1 info;
    std::memcpy(&info, buffer.data() + i * sizeof(FORM_INFO_1), sizeof info);
    GFormRecord record;
    // Keeping the database order matters more than keeping a damaged record: form numbers
    // are positions, so a record without a name stays as an unnamed form.
    if (!ToRecord(buffer, info, record)) record = GFormRecord{info.Flags, RWWString(), info.Size.cx, info.Size.cy};
    forms.push_back(record);
  }
  return 1;
}

int GSpoolerFormAccess::GetForm(const RWWString& name, GFormRecord& form) {
  std::u16string text(name.data(), name.length());
  std::vector<char16_t> wide(text.begin(), text.end());
  wide.push_back(0);
  DWORD needed = 0;
  BOOL answered = calls_.getForm(printer_, wide.data(), 1, nullptr, 0, &needed);
  if (!SizeQuery(answered, needed)) return 0;
  if (needed < sizeof(FORM_INFO_1)) return 0;
  std::vector<BYTE> buffer(needed);
  if (!calls_.getForm(printer_, wide.data(), 1, buffer.data(), needed, &needed)) return 0;
  FORM_INFO_1 info;
  std::memcpy(&info, buffer.data(), sizeof info);
  return ToRecord(buffer, info, form) ? 1 : 0;
}

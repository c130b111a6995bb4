// Registry keys over the spooler's store files, and the read-only view of the printers' data.
#include "os/win32/registry.h"

#include "os/spooler/spool_store.h"
#include "os/spooler/spooler.h"
#include "os/win32k/utf.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace {

// Split drops empty parts, so a normalised key path never holds two backslashes in a row; an entry
// name that contains this text is therefore a value and not a key.
const std::u16string kValueSeparator = u"\\\\";
const std::vector<std::u16string> kPrintersKey = {u"System", u"CurrentControlSet", u"Control", u"Print", u"Printers"};
const std::u16string kDriverDataKey = u"PrinterDriverData";

// What a handle stands for. With a printer handle the key is answered by the spooler; without one
// it is a path in the root's store file. The destructor closes the printer handle, so that happens
// when the last shared_ptr to the key goes, not necessarily inside RegCloseKey.
struct OpenKey {
  HKEY root;
  std::u16string path;
  REGSAM access;
  HANDLE printer = nullptr;  // the spooler handle of a printer's key
  bool driverData = false;   // the printer's PrinterDriverData key
  ~OpenKey() {
    // Closing a handle this table opened cannot fail in a way the key's user could act on.
    if (printer) (void)Spooler::ClosePrinter(printer);
  }
};

// The lock guards the folder, the handle table and the id counter. Handles are plain counter
// values and never pointers, so a stale or made-up handle is a failed lookup and not a bad
// dereference.
struct Registry {
  std::mutex lock;
  std::string folder;
  std::map<uintptr_t, std::shared_ptr<OpenKey>> keys;
  uintptr_t nextKey = 0x1000;
};

Registry& Reg() {
  static Registry registry;
  return registry;
}

bool IsRoot(HKEY key) { return key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER; }

// The store file of a root, or empty when the host named no folder.
std::string StorePath(HKEY root) {
  // The path is built under the lock and returned by value, so callers do their file work without
  // holding it.
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  if (reg.folder.empty()) return std::string();
  return reg.folder + (root == HKEY_LOCAL_MACHINE ? "/HKEY_LOCAL_MACHINE" : "/HKEY_CURRENT_USER") + ".trvstore";
}

// Cuts at backslashes and drops empty parts: "\SOFTWARE\\Vendor\" gives "SOFTWARE" and "Vendor",
// and an empty path gives no parts. After the last part, end is the path's size, so start moves
// one past it and the loop stops.
std::vector<std::u16string> Split(const std::u16string& path) {
  std::vector<std::u16string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(u'\\', start);
    if (end == std::u16string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::u16string Join(const std::vector<std::u16string>& parts) {
  std::u16string path;
  for (const std::u16string& part : parts) path += (path.empty() ? u"" : u"\\") + part;
  return path;
}

std::u16string Normalise(const std::u16string& path) { return Join(Split(path)); }

bool StartsWithIgnoringCase(const std::u16string& text, const std::u16string& prefix) {
  return text.size() >= prefix.size() && EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

bool KeyExistsIn(const StoreContents& contents, const std::u16string& path) {
  // The empty path is the root itself, which needs no entry.
  if (path.empty()) return true;
  for (const PrinterDataValue& entry : contents.values) {
    if (entry.name.find(kValueSeparator) != std::u16string::npos) continue;
    // The backslash added to the prefix keeps the match on whole parts: "SOFTWARE\Vendor" proves
    // that "SOFTWARE" exists, but not "SOFTWARE\Ven".
    if (EqualsIgnoringAsciiCase(entry.name, path) || StartsWithIgnoringCase(entry.name, path + u"\\")) return true;
  }
  return false;
}

// Adds the entries of a key and the keys above it that are missing.
void CreateKeyIn(StoreContents& contents, const std::u16string& path) {
  // One entry is enough for a whole path, because KeyExistsIn finds the upper keys by prefix:
  // adding "A\B\C" makes "A" and "A\B" exist too. A key already implied by a deeper one gets no
  // entry of its own.
  if (KeyExistsIn(contents, path)) return;
  PrinterDataValue key;
  key.name = path;
  contents.values.push_back(key);
}

// The printer named by a path below the printers key: {printer, driver-data flag}, or
// nothing.  Only HKEY_LOCAL_MACHINE has the view.
bool PrinterKey(HKEY root, const std::vector<std::u16string>& parts, std::u16string& printer, bool& driverData) {
  if (root != HKEY_LOCAL_MACHINE) return false;
  // The printers key has five parts, so six parts name a printer and seven name its
  // PrinterDriverData key. Paths of other lengths, such as the printers key itself, are looked up
  // in the store.
  size_t base = kPrintersKey.size();
  if (parts.size() != base + 1 && parts.size() != base + 2) return false;
  for (size_t i = 0; i < base; ++i) {
    if (!EqualsIgnoringAsciiCase(parts[i], kPrintersKey[i])) return false;
  }
  if (parts.size() == base + 2 && !EqualsIgnoringAsciiCase(parts[base + 1], kDriverDataKey)) return false;
  printer = parts[base];
  driverData = parts.size() == base + 2;
  return true;
}

// Hands out shared ownership, so a key in use on one thread stays alive, with its printer handle
// open, while another thread closes it.
std::shared_ptr<OpenKey> Find(HKEY key) {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  auto found = reg.keys.find(reinterpret_cast<uintptr_t>(key));
  return found == reg.keys.end() ? nullptr : found->second;
}

HKEY Register(std::shared_ptr<OpenKey> key) {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  // Ids only count up and are not given out again after a close, so an old handle does not come to
  // mean a newer key.
  uintptr_t id = reg.nextKey++;
  reg.keys[id] = std::move(key);
  return reinterpret_cast<HKEY>(id);
}

// Null becomes the empty string, which stands for the key itself as a subkey and for the default
// value as a value name.
std::u16string Text(LPCWSTR text) { return text ? std::u16string(text, WideLength(text)) : std::u16string(); }

DWORD Update(HKEY root, const std::function<DWORD(StoreContents&)>& change) {
  std::string path = StorePath(root);
  if (path.empty()) return ERROR_ACCESS_DENIED;
  return SpoolStore(path).Update(change);
}

DWORD SetValueIn(StoreContents& contents, const std::u16string& key, const std::u16string& name, DWORD type,
                 const BYTE* data, DWORD size) {
  // The key needs an entry of its own, since KeyExistsIn skips value entries; a value alone would
  // leave a key that cannot be opened.
  CreateKeyIn(contents, key);
  std::u16string entryName = key + kValueSeparator + name;
  for (PrinterDataValue& entry : contents.values) {
    if (!EqualsIgnoringAsciiCase(entry.name, entryName)) continue;
    // Replacing in place keeps one entry per name whatever its case; the spelling first stored
    // stays.
    entry.type = type;
    entry.data.assign(data, data + size);
    return ERROR_SUCCESS;
  }
  contents.values.push_back(PrinterDataValue{entryName, type, std::vector<uint8_t>(data, data + size)});
  return ERROR_SUCCESS;
}

// Copies a found value out by the registry's buffer rules.
LONG CopyOut(DWORD type, const uint8_t* bytes, DWORD size, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (lpType) *lpType = type;
  if (!lpcbData) return ERROR_SUCCESS;
  // The caller's capacity has to be read before the next line overwrites it with the size needed.
  // For a 12-byte value and an 8-byte buffer the caller gets 12 and ERROR_MORE_DATA, and no bytes
  // are copied.
  DWORD room = *lpcbData;
  *lpcbData = size;
  if (!lpData) return ERROR_SUCCESS;
  if (room < size) return ERROR_MORE_DATA;
  std::copy(bytes, bytes + size, lpData);
  return ERROR_SUCCESS;
}

LONG QueryPrinterValue(const OpenKey& key, const std::u16string& name, LPDWORD lpType, LPBYTE lpData,
                       LPDWORD lpcbData) {
  // A printer's own key shows no values; they are found only under PrinterDriverData.
  if (!key.driverData) return ERROR_FILE_NOT_FOUND;
  DWORD type = REG_NONE, needed = 0;
  // The first call passes no buffer and only learns the size, so ERROR_MORE_DATA is an expected
  // answer here. The second call fetches the bytes, and CopyOut then applies the caller's own
  // buffer limits.
  DWORD status = Spooler::GetPrinterData(key.printer, name, &type, nullptr, 0, &needed);
  if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return status;
  std::vector<uint8_t> data(needed);
  status = Spooler::GetPrinterData(key.printer, name, &type, data.data(), needed, &needed);
  if (status != ERROR_SUCCESS) return status;
  return CopyOut(type, data.data(), needed, lpType, lpData, lpcbData);
}

}  // namespace

LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD /*ulOptions*/, REGSAM samDesired, HKEY* phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  HKEY root = hKey;
  std::u16string base;
  // The two roots are fixed values outside the handle table, so they must be told apart before
  // Find. Under an opened key, the new path is that key's path plus the subkey, still relative to
  // the root.
  if (!IsRoot(hKey)) {
    std::shared_ptr<OpenKey> parent = Find(hKey);
    if (!parent) return ERROR_INVALID_HANDLE;
    root = parent->root;
    base = parent->path;
  }
  // Split removes the extra backslash when the base or the subkey is empty, so a null subkey opens
  // the same key again.
  std::vector<std::u16string> parts = Split(base + u"\\" + Text(lpSubKey));
  auto key = std::make_shared<OpenKey>();
  key->root = root;
  key->path = Join(parts);
  key->access = samDesired;
  std::u16string printerName;
  // Printer paths are tested before the store, so an entry of the same path in the store file does
  // not hide the spooler's view.
  if (PrinterKey(root, parts, printerName, key->driverData)) {
    // KEY_WRITE contains the KEY_SET_VALUE bit, so it is refused here as well. As no printer key
    // is ever registered with that bit, the access check in RegSetValueExW is what keeps printer
    // data read-only.
    if (samDesired & KEY_SET_VALUE) return ERROR_ACCESS_DENIED;
    if (Spooler::OpenPrinter(printerName, &key->printer) != ERROR_SUCCESS) return ERROR_FILE_NOT_FOUND;
    *phkResult = Register(std::move(key));
    return ERROR_SUCCESS;
  }
  // A root opens without touching its file, even before a folder is named.
  if (!key->path.empty()) {
    std::string path = StorePath(root);
    if (path.empty()) return ERROR_FILE_NOT_FOUND;
    std::shared_ptr<const StoreContents> contents;
    DWORD status = SpoolStore(path).Snapshot(contents);
    if (status != ERROR_SUCCESS) return status;
    if (!KeyExistsIn(*contents, key->path)) return ERROR_FILE_NOT_FOUND;
  }
  *phkResult = Register(std::move(key));
  return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD /*lpReserved*/, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData) {
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  std::shared_ptr<OpenKey> key = Find(hKey);
  if (!key) return ERROR_INVALID_HANDLE;
  // Both read and write checks rest on the access asked for at opening. The predefined roots are
  // not in the table, so values directly under a root need a handle from RegOpenKeyExW with an
  // empty subkey.
  if (!(key->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  std::u16string name = Text(lpValueName);
  if (key->printer) return QueryPrinterValue(*key, name, lpType, lpData, lpcbData);
  std::string path = StorePath(key->root);
  if (path.empty()) return ERROR_FILE_NOT_FOUND;
  std::shared_ptr<const StoreContents> contents;
  DWORD status = SpoolStore(path).Snapshot(contents);
  if (status != ERROR_SUCCESS) return status;
  // An empty value name gives an entry that ends in the separator, which is how the default value
  // is stored.
  std::u16string entryName = key->path + kValueSeparator + name;
  for (const PrinterDataValue& entry : contents->values) {
    if (!EqualsIgnoringAsciiCase(entry.name, entryName)) continue;
    return CopyOut(entry.type, entry.data.data(), static_cast<DWORD>(entry.data.size()), lpType, lpData, lpcbData);
  }
  return ERROR_FILE_NOT_FOUND;
}

LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD /*Reserved*/, DWORD dwType, const BYTE* lpData,
                    DWORD cbData) {
  if (cbData > 0 && !lpData) return ERROR_INVALID_PARAMETER;
  std::shared_ptr<OpenKey> key = Find(hKey);
  if (!key) return ERROR_INVALID_HANDLE;
  if (!(key->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  std::u16string name = Text(lpValueName);
  // The 2 is the length of the separator, so the limit applies to the whole entry name that
  // SetValueIn builds.
  if (name.size() + key->path.size() + 2 > kMaxStoreNameUnits || cbData > kMaxStoreValueBytes)
    return ERROR_INVALID_PARAMETER;
  return Update(key->root,
                [&](StoreContents& contents) { return SetValueIn(contents, key->path, name, dwType, lpData, cbData); });
}

LONG RegCloseKey(HKEY hKey) {
  if (IsRoot(hKey)) return ERROR_SUCCESS;
  Registry& reg = Reg();
  // Declared outside the locked block so that the last reference is dropped after the lock is
  // released; the destructor may call into the spooler, which should not run under this lock.
  std::shared_ptr<OpenKey> key;
  {
    std::lock_guard<std::mutex> guard(reg.lock);
    auto found = reg.keys.find(reinterpret_cast<uintptr_t>(hKey));
    if (found == reg.keys.end()) return ERROR_INVALID_HANDLE;
    key = found->second;
    reg.keys.erase(found);
  }
  return ERROR_SUCCESS;
}

void Win32HostSetRegistryFolder(const std::string& folder) {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  // Open keys hold only a root and a path, and StorePath reads the folder on each use, so handles
  // already open follow the new folder.
  reg.folder = folder;
}

DWORD Win32HostCreateRegistryKey(HKEY root, const std::u16string& path) {
  if (!IsRoot(root)) return ERROR_INVALID_HANDLE;
  std::u16string key = Normalise(path);
  // An empty path is the root, which always exists, so there is nothing to create.
  if (key.empty() || key.size() > kMaxStoreNameUnits) return ERROR_INVALID_PARAMETER;
  return Update(root, [&](StoreContents& contents) {
    CreateKeyIn(contents, key);
    return ERROR_SUCCESS;
  });
}

DWORD Win32HostSetRegistryValue(HKEY root, const std::u16string& path, const std::u16string& valueName, DWORD type,
                                const std::vector<uint8_t>& data) {
  if (!IsRoot(root)) return ERROR_INVALID_HANDLE;
  std::u16string key = Normalise(path);
  // Unlike key creation, an empty path is accepted here and stores the value directly under the
  // root. The size is checked before it is narrowed to DWORD below.
  if (key.size() + valueName.size() + 2 > kMaxStoreNameUnits || data.size() > kMaxStoreValueBytes)
    return ERROR_INVALID_PARAMETER;
  return Update(root, [&](StoreContents& contents) {
    return SetValueIn(contents, key, valueName, type, data.data(), static_cast<DWORD>(data.size()));
  });
}

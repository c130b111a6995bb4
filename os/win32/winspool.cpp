// The spooler client keeps, beside the spooler's handle table, the access each handle was
// granted; a handle the host opened directly on the spooler counts as opened for use.
#include "os/win32/winspool.h"

#include "os/spooler/spooler.h"
#include "os/win32k/eng_debug.h"
#include "os/win32k/eng_image.h"
#include "os/win32k/utf.h"

#include <cstring>
#include <map>
#include <mutex>

namespace {

// The fields of a DEVMODE that give its size: dmSize and dmDriverExtra, 16-bit, after the
// 32-character device name and the two version words.
constexpr size_t kDevModeSizeOffset = 68;
constexpr size_t kDevModeExtraOffset = 70;
// The fixed part must reach at least past dmDriverExtra: 64 bytes of name, 4 of versions and two
// 16-bit sizes make 72.
constexpr size_t kDevModeMinimumSize = 72;

// One lock guards both maps. An entry in granted exists only for a handle opened by OpenPrinterW
// here, from its opening until ClosePrinter.
struct AccessTable {
  std::mutex lock;
  std::map<HANDLE, DWORD> granted;
  std::map<std::u16string, std::string> serverFolders;  // by upper-cased server name
};

AccessTable& Table() {
  static AccessTable table;
  return table;
}

// Lets a call set the last error and return FALSE in one statement.
BOOL Fail(DWORD error) {
  EngSetLastError(error);
  return FALSE;
}

// Turns a spooler status into the BOOL form. Success leaves the last error as it was.
BOOL Answer(DWORD status) { return status == ERROR_SUCCESS ? TRUE : Fail(status); }

std::u16string Text(LPCWSTR text) { return text ? std::u16string(text, WideLength(text)) : std::u16string(); }

// Works on its own copy and changes only a to z, so server names that differ in the case of other
// letters stay distinct.
std::u16string Upper(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return text;
}

DWORD GrantedAccess(HANDLE printer) {
  AccessTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto found = table.granted.find(printer);
  return found == table.granted.end() ? PRINTER_ACCESS_USE : found->second;
}

// ERROR_SUCCESS when the handle may change the printer's data, forms and settings.
DWORD MayChange(HANDLE printer) {
  // Fetching the configuration also checks the handle: a status other than success is passed on
  // before any right is considered.
  SpoolPrinterConfig config;
  DWORD status = Spooler::GetConfig(printer, config);
  if (status != ERROR_SUCCESS) return status;
  // Either route is enough: the host lets the user write, or the handle was opened with
  // administration. PRINTER_ALL_ACCESS (0x000F000C) contains the administration bit 0x4, so it
  // counts too.
  if (config.userMayWrite || (GrantedAccess(printer) & PRINTER_ACCESS_ADMINISTER)) return ERROR_SUCCESS;
  return ERROR_ACCESS_DENIED;
}

// Puts a little-endian word together byte by byte, so p needs no alignment: DC 00 gives 0x00DC,
// 220.
WORD ReadWord(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

// No DEVMODE is a success that changes nothing. Otherwise the record's own two sizes decide how
// much is copied: dmSize 220 with dmDriverExtra 100 hands 320 bytes to the spooler, so the
// caller's memory must really be that long.
DWORD SetDefaultDevMode(HANDLE printer, const DEVMODEW* devMode) {
  if (!devMode) return ERROR_SUCCESS;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(devMode);
  size_t size = ReadWord(bytes + kDevModeSizeOffset);
  if (size < kDevModeMinimumSize) return ERROR_INVALID_PARAMETER;
  size += ReadWord(bytes + kDevModeExtraOffset);
  return Spooler::SetDefaultDevMode(printer, std::vector<uint8_t>(bytes, bytes + size));
}

// Packs in two passes with one fill function: the first, without a buffer, only measures, and the
// second writes. Both passes must ask for the same strings, or the size reported would not match
// what is written.
DWORD PackPrinterInfo7(HANDLE printer, LPBYTE buffer, DWORD size, DWORD* needed) {
  DWORD action = 0;
  std::u16string guid;
  DWORD status = Spooler::GetPublishing(printer, &action, guid);
  if (status != ERROR_SUCCESS) return status;
  auto fill = [&](PRINTER_INFO_7W* info, RecordPacker& packer) {
    // The string is requested before the null check below, because the measuring pass has no
    // record but must still count the text.
    LPWSTR text = guid.empty() ? nullptr : packer.String(guid);
    if (!info) return;
    info->pszObjectGUID = text;
    info->dwAction = action;
  };
  RecordPacker measure(nullptr, sizeof(PRINTER_INFO_7W));
  fill(nullptr, measure);
  *needed = static_cast<DWORD>(measure.Size());
  // The size has been stored by now, so a caller can pass no buffer, read the size and call again.
  // A buffer of exactly that size is enough.
  if (!buffer || size < measure.Size()) return ERROR_INSUFFICIENT_BUFFER;
  RecordPacker packer(buffer, sizeof(PRINTER_INFO_7W));
  fill(reinterpret_cast<PRINTER_INFO_7W*>(buffer), packer);
  return ERROR_SUCCESS;
}

DWORD PackDriverInfo2(HANDLE printer, LPBYTE buffer, DWORD size, DWORD* needed) {
  SpoolPrinterConfig config;
  DWORD status = Spooler::GetConfig(printer, config);
  if (status != ERROR_SUCCESS) return status;
  WCHAR renderer[MAX_PATH + 1] = {};
  // If the renderer's path cannot be had, the record carries an empty path and the call still
  // succeeds.
  std::u16string driverPath = EngGetFilePath(nullptr, &renderer) ? Text(renderer) : std::u16string();
  std::u16string configFile = Utf8ToUtf16(EngHostGetDriverDirectory() + "/libtrvuie.so");
  // Same two-pass scheme as PackPrinterInfo7: every string is requested before the early return,
  // so a new string field has to be added above it to be counted.
  auto fill = [&](DRIVER_INFO_2W* info, RecordPacker& packer) {
    LPWSTR name = packer.String(config.driverName);
    LPWSTR environment = packer.String(u"Windows NT x86");
    LPWSTR path = packer.String(driverPath);
    LPWSTR dataFile = packer.String(config.dataFile);
    LPWSTR configPath = packer.String(configFile);
    if (!info) return;
    // Version 2 drivers, whose files a print server keeps in print$\w32x86\2.
    info->cVersion = 2;
    info->pName = name;
    info->pEnvironment = environment;
    info->pDriverPath = path;
    info->pDataFile = dataFile;
    info->pConfigFile = configPath;
  };
  RecordPacker measure(nullptr, sizeof(DRIVER_INFO_2W));
  fill(nullptr, measure);
  *needed = static_cast<DWORD>(measure.Size());
  if (!buffer || size < measure.Size()) return ERROR_INSUFFICIENT_BUFFER;
  RecordPacker packer(buffer, sizeof(DRIVER_INFO_2W));
  fill(reinterpret_cast<DRIVER_INFO_2W*>(buffer), packer);
  return ERROR_SUCCESS;
}

// Copies the name, so the form handed to the spooler does not depend on the caller's record.
FormRecord FormOf(const FORM_INFO_1W& info) {
  FormRecord form;
  form.flags = info.Flags;
  form.name = Text(info.pName);
  form.size = info.Size;
  form.imageableArea = info.ImageableArea;
  return form;
}

}  // namespace

BOOL OpenPrinterW(LPCWSTR pPrinterName, HANDLE* phPrinter, const PRINTER_DEFAULTSW* pDefault) {
  if (!phPrinter) return Fail(ERROR_INVALID_PARAMETER);
  *phPrinter = nullptr;
  if (!pPrinterName) return Fail(ERROR_INVALID_PRINTER_NAME);
  // A DesiredAccess of 0 is treated like no defaults at all.
  DWORD access = pDefault && pDefault->DesiredAccess ? pDefault->DesiredAccess : PRINTER_ACCESS_USE;
  HANDLE printer = nullptr;
  DWORD status = Spooler::OpenPrinter(Text(pPrinterName), &printer);
  if (status != ERROR_SUCCESS) return Fail(status);
  SpoolPrinterConfig config;
  status = Spooler::GetConfig(printer, config);
  // Only the administration bit is tested against the user's rights; other requested bits are
  // recorded as asked.
  if (status == ERROR_SUCCESS && (access & PRINTER_ACCESS_ADMINISTER) && !config.userMayAdminister)
    status = ERROR_ACCESS_DENIED;
  if (status != ERROR_SUCCESS) {
    // The handle was never handed out; its close cannot fail in a way that matters.
    (void)Spooler::ClosePrinter(printer);
    return Fail(status);
  }
  {
    AccessTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    // Assignment replaces an entry left under the same handle value, so an old grant cannot carry
    // over to this opening.
    table.granted[printer] = access;
  }
  *phPrinter = printer;
  return TRUE;
}

BOOL ClosePrinter(HANDLE hPrinter) {
  {
    AccessTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    // Forgotten before the spooler closes the handle: were it done after, another thread could be
    // given the same value in between and lose its new entry. The entry goes even if the close
    // then fails.
    table.granted.erase(hPrinter);
  }
  return Answer(Spooler::ClosePrinter(hPrinter));
}

BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
  // Reading needs no right beyond a handle the spooler accepts; MayChange guards only the calls
  // that write.
  if (Level == 2) return Answer(PackPrinterInfo2(hPrinter, pPrinter, cbBuf, pcbNeeded));
  if (Level == 7) return Answer(PackPrinterInfo7(hPrinter, pPrinter, cbBuf, pcbNeeded));
  return Fail(ERROR_INVALID_LEVEL);
}

BOOL SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  if (Level != 2 && Level != 7) return Fail(ERROR_INVALID_LEVEL);
  if (!pPrinter || Command != 0) return Fail(ERROR_INVALID_PARAMETER);
  // Rights are checked after the arguments, so a bad level or a null record is reported as such
  // even to a user who may not change the printer.
  DWORD status = MayChange(hPrinter);
  if (status != ERROR_SUCCESS) return Fail(status);
  if (Level == 2) return Answer(SetDefaultDevMode(hPrinter, reinterpret_cast<PRINTER_INFO_2W*>(pPrinter)->pDevMode));
  const PRINTER_INFO_7W* info = reinterpret_cast<const PRINTER_INFO_7W*>(pPrinter);
  // A null GUID reaches the spooler as empty text, and PackPrinterInfo7 gives empty text back as
  // null.
  return Answer(Spooler::SetPublishing(hPrinter, info->dwAction, Text(info->pszObjectGUID)));
}

DWORD GetPrinterDataW(HANDLE hPrinter, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                      LPDWORD pcbNeeded) {
  if (!pValueName) return ERROR_INVALID_PARAMETER;
  // The status is the result itself and the last error is not set here, unlike in the BOOL calls.
  return Spooler::GetPrinterData(hPrinter, Text(pValueName), pType, pData, nSize, pcbNeeded);
}

DWORD SetPrinterDataW(HANDLE hPrinter, LPCWSTR pValueName, DWORD Type, const BYTE* pData, DWORD cbData) {
  if (!pValueName) return ERROR_INVALID_PARAMETER;
  // The same check as for forms and settings, but the refusal is returned directly as
  // ERROR_ACCESS_DENIED.
  DWORD status = MayChange(hPrinter);
  if (status != ERROR_SUCCESS) return status;
  return Spooler::SetPrinterData(hPrinter, Text(pValueName), Type, pData, cbData);
}

DWORD DeletePrinterDataW(HANDLE hPrinter, LPCWSTR pValueName) {
  if (!pValueName) return ERROR_INVALID_PARAMETER;
  DWORD status = MayChange(hPrinter);
  if (status != ERROR_SUCCESS) return status;
  return Spooler::DeletePrinterData(hPrinter, Text(pValueName));
}

BOOL GetPrinterDriverW(HANDLE hPrinter, LPCWSTR /*pEnvironment*/, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                       LPDWORD pcbNeeded) {
  if (Level != 2) return Fail(ERROR_INVALID_LEVEL);
  if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
  return Answer(PackDriverInfo2(hPrinter, pDriverInfo, cbBuf, pcbNeeded));
}

BOOL EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
  if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
  // PackForms writes both the size and the count, which is why neither pointer may be null.
  return Answer(PackForms(hPrinter, pForm, cbBuf, pcbNeeded, pcReturned));
}

BOOL GetFormW(HANDLE hPrinter, LPCWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded) {
  if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
  if (!pFormName || !pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
  return Answer(PackForm(hPrinter, Text(pFormName), pForm, cbBuf, pcbNeeded));
}

BOOL AddFormW(HANDLE hPrinter, DWORD Level, const BYTE* pForm) {
  if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
  if (!pForm) return Fail(ERROR_INVALID_PARAMETER);
  DWORD status = MayChange(hPrinter);
  if (status != ERROR_SUCCESS) return Fail(status);
  return Answer(Spooler::AddForm(hPrinter, FormOf(*reinterpret_cast<const FORM_INFO_1W*>(pForm))));
}

BOOL SetFormW(HANDLE hPrinter, LPCWSTR pFormName, DWORD Level, const BYTE* pForm) {
  if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
  if (!pFormName || !pForm) return Fail(ERROR_INVALID_PARAMETER);
  DWORD status = MayChange(hPrinter);
  if (status != ERROR_SUCCESS) return Fail(status);
  // pFormName picks the form to change, while the record brings its own name, which is passed
  // along as part of the new contents.
  FormRecord form = FormOf(*reinterpret_cast<const FORM_INFO_1W*>(pForm));
  return Answer(Spooler::SetForm(hPrinter, Text(pFormName), form));
}

BOOL DeleteFormW(HANDLE hPrinter, LPCWSTR pFormName) {
  if (!pFormName) return Fail(ERROR_INVALID_PARAMETER);
  DWORD status = MayChange(hPrinter);
  if (status != ERROR_SUCCESS) return Fail(status);
  return Answer(Spooler::DeleteForm(hPrinter, Text(pFormName)));
}

void Win32HostSetServerDriverFolder(const std::u16string& serverName, const std::string& folder) {
  AccessTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  // Setting a server again, in any case of A to Z, replaces its folder. Give the folder without a
  // closing slash, as Win32ServerDriverPath adds one.
  table.serverFolders[Upper(serverName)] = folder;
}

// For "\\srv\print$\w32x86\2\a.dll" the server ends at index 5, the 17 characters of the share
// follow, and the name starts at 22. With "/drv" set for "srv" the result is "/drv/a.dll".
std::string Win32ServerDriverPath(const std::u16string& serverPath) {
  static const std::u16string kShare = u"\\PRINT$\\W32X86\\2\\";
  if (serverPath.compare(0, 2, u"\\\\") != 0) return std::string();
  size_t serverEnd = serverPath.find(u'\\', 2);
  // An end at index 2 means that nothing stands between the leading backslashes and the next one.
  if (serverEnd == std::u16string::npos || serverEnd == 2) return std::string();
  std::u16string server = Upper(serverPath.substr(2, serverEnd - 2));
  // A path too short gives a shorter piece that cannot match. Once it does match, the start of the
  // name below lies within the string.
  if (Upper(serverPath.substr(serverEnd, kShare.size())) != kShare) return std::string();
  std::u16string name = serverPath.substr(serverEnd + kShare.size());
  // The name must be a single plain file name: both kinds of slash are refused, and so is a NUL,
  // at which a C string would end early. Its letters keep their case, which matters where the
  // host's file system distinguishes it.
  if (name.empty() || name == u"." || name == u".." || name.find_first_of(u"\\/") != std::u16string::npos ||
      name.find(u'\0') != std::u16string::npos)
    return std::string();
  AccessTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto found = table.serverFolders.find(server);
  if (found == table.serverFolders.end()) return std::string();
  return found->second + "/" + Utf16ToUtf8(name);
}

// Record packing shared by the kernel services and the user-mode spooler client.
#include "os/spooler/spool_records.h"

#include "os/spooler/spooler.h"

#include <cstring>

namespace {

// Packs forms and printer settings into a caller's buffer, with fixed records in front and the
// text and blobs they point to behind. Each Pack function gets its data from Spooler, runs its
// fill code on a null buffer to measure, and runs the same code again to write if the buffer is
// large enough. Both passes must place the same items in the same order, or the measured size
// would not match the written one. Align rounds an offset up, for example 13 to 16 for an
// alignment of 8.
size_t Align(size_t n, size_t a) { return (n + a - 1) / a * a; }

void FillForm(FORM_INFO_1* record, const FormRecord& form, RecordPacker& packer) {
  // Packed before the null test so that the measuring pass counts the name too.
  LPWSTR name = packer.String(form.name);
  if (!record) return;
  record->Flags = form.flags;
  record->pName = name;
  record->Size = form.size;
  record->ImageableArea = form.imageableArea;
}

}  // namespace

LPWSTR RecordPacker::String(const std::u16string& text) {
  size_t at = Align(next_, alignof(char16_t));
  // The extra unit is the terminating NUL: "A4" placed at offset 42 takes 6 bytes and leaves next_
  // at 48.
  next_ = at + (text.size() + 1) * sizeof(char16_t);
  if (!buffer_) return nullptr;
  LPWSTR place = reinterpret_cast<LPWSTR>(buffer_ + at);
  std::memcpy(place, text.data(), text.size() * sizeof(char16_t));
  place[text.size()] = 0;
  return place;
}

PVOID RecordPacker::Blob(const std::vector<uint8_t>& bytes) {
  // Returns before aligning, so an empty blob adds no padding to the size either.
  if (bytes.empty()) return nullptr;
  size_t at = Align(next_, 8);
  next_ = at + bytes.size();
  if (!buffer_) return nullptr;
  std::memcpy(buffer_ + at, bytes.data(), bytes.size());
  return buffer_ + at;
}

DWORD PackForm(HANDLE printer, const std::u16string& name, LPBYTE buffer, DWORD size, DWORD* needed) {
  FormRecord form;
  DWORD status = Spooler::GetForm(printer, name, form);
  if (status != ERROR_SUCCESS) return status;
  RecordPacker measure(nullptr, sizeof(FORM_INFO_1));
  FillForm(nullptr, form, measure);
  *needed = static_cast<DWORD>(measure.Size());
  // *needed is already set here, and nothing has been written to the buffer.
  if (!buffer || size < measure.Size()) return ERROR_INSUFFICIENT_BUFFER;
  RecordPacker packer(buffer, sizeof(FORM_INFO_1));
  FillForm(reinterpret_cast<FORM_INFO_1*>(buffer), form, packer);
  return ERROR_SUCCESS;
}

DWORD PackForms(HANDLE printer, LPBYTE buffer, DWORD size, DWORD* needed, DWORD* returned) {
  *returned = 0;
  std::vector<FormRecord> forms;
  DWORD status = Spooler::EnumForms(printer, forms);
  if (status != ERROR_SUCCESS) return status;
  // Strings start behind the whole array of records, not behind each record.
  size_t fixed = forms.size() * sizeof(FORM_INFO_1);
  RecordPacker measure(nullptr, fixed);
  for (const FormRecord& form : forms) FillForm(nullptr, form, measure);
  *needed = static_cast<DWORD>(measure.Size());
  if (!buffer || size < measure.Size()) return ERROR_INSUFFICIENT_BUFFER;
  RecordPacker packer(buffer, fixed);
  FORM_INFO_1* records = reinterpret_cast<FORM_INFO_1*>(buffer);
  for (size_t i = 0; i < forms.size(); ++i) FillForm(&records[i], forms[i], packer);
  *returned = static_cast<DWORD>(forms.size());
  return ERROR_SUCCESS;
}

DWORD PackPrinterInfo2(HANDLE printer, LPBYTE buffer, DWORD size, DWORD* needed) {
  SpoolPrinterConfig config;
  DWORD status = Spooler::GetConfig(printer, config);
  std::vector<uint8_t> devMode;
  if (status == ERROR_SUCCESS) status = Spooler::GetDefaultDevMode(printer, devMode);
  if (status != ERROR_SUCCESS) return status;
  auto fill = [&](PRINTER_INFO_2* info, RecordPacker& packer) {
    // An empty server name becomes a null pointer and takes no room, while the other names are
    // packed even when empty, as a lone NUL.
    LPWSTR server = config.serverName.empty() ? nullptr : packer.String(config.serverName);
    LPWSTR name = packer.String(config.printerName);
    LPWSTR port = packer.String(config.portName);
    LPWSTR driver = packer.String(config.driverName);
    LPWSTR processor = packer.String(u"WinPrint");
    LPWSTR datatype = packer.String(u"RAW");
    PVOID mode = packer.Blob(devMode);
    if (!info) return;
    // The caller's buffer may hold anything, so clearing it makes the fields not set below, such
    // as pShareName and Status, null or zero.
    std::memset(info, 0, sizeof *info);
    info->pServerName = server;
    info->pPrinterName = name;
    info->pPortName = port;
    info->pDriverName = driver;
    info->pPrintProcessor = processor;
    info->pDatatype = datatype;
    info->pDevMode = static_cast<DEVMODEW*>(mode);
    info->Priority = 1;
    info->DefaultPriority = 1;
  };
  RecordPacker measure(nullptr, sizeof(PRINTER_INFO_2));
  fill(nullptr, measure);
  *needed = static_cast<DWORD>(measure.Size());
  if (!buffer || size < measure.Size()) return ERROR_INSUFFICIENT_BUFFER;
  RecordPacker packer(buffer, sizeof(PRINTER_INFO_2));
  fill(reinterpret_cast<PRINTER_INFO_2*>(buffer), packer);
  return ERROR_SUCCESS;
}

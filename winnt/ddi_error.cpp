// Status to Win32 error: every status the engine reports that GDI should tell apart has its
// own error; the rest are a general failure.
#include "winnt/ddi_error.h"

#include "engine/services/output_channel.h"
#include "os/win32k/eng_debug.h"

namespace {

constexpr DWORD kErrorCancelled = 1223;
constexpr DWORD kErrorDeviceNotExist = 55;
constexpr DWORD kErrorStackOverflow = 1001;
constexpr DWORD kErrorNoSystemResources = 1450;
constexpr DWORD kErrorFileNotFound = 2;
constexpr DWORD kErrorFileCorrupt = 1392;

struct StatusError {
  GStatus status;
  DWORD error;
};

constexpr StatusError kStatusErrors[] = {
    {kStatusDiskFull, ERROR_DISK_FULL},
    {kStatusNoMemory, ERROR_NOT_ENOUGH_MEMORY},
    {kStatusCancelled, kErrorCancelled},
    {kChannelWriteFailed, kErrorCancelled},
    {kStatusInvalidParameter, ERROR_INVALID_PARAMETER},
    {kStatusNoGenerator, kErrorDeviceNotExist},
    {kStatusDrawingRefused, ERROR_NOT_SUPPORTED},
    {kStatusOutOfMemory, ERROR_OUTOFMEMORY},
    {kStatusStackOverflow, kErrorStackOverflow},
    {kStatusNoSystemResources, kErrorNoSystemResources},
    {kStatusJobFailed, ERROR_INVALID_PRINTER_STATE},
    {kStatusPageFileMissing, kErrorFileNotFound},
    {kStatusPageFileDamaged, kErrorFileCorrupt},
    // Text a generator cannot put on the page in its font (a font whose tables give no glyph
    // it can send): the font is what the caller is to change.
    {kStatusPsTextUnprintable, ERROR_INVALID_DATA},
    {kStatusXLTextNotPrintable, ERROR_INVALID_DATA},
};

}  // namespace

DWORD Win32ErrorFromStatus(uint32_t status) {
  GStatus code = static_cast<GStatus>(status);
  if (code == kStatusOk) return ERROR_SUCCESS;
  for (const StatusError& entry : kStatusErrors) {
    if (entry.status == code) return entry.error;
  }
  return ERROR_GEN_FAILURE;
}

void SetLastErrorFromStatusCode(uint32_t status) {
  DWORD error = Win32ErrorFromStatus(status);
  if (error != ERROR_SUCCESS) EngSetLastError(error);
}

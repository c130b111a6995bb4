// A printer's data values through the spooler's value calls.
#include "engine/platform/spooler_printer_data.h"

#include "engine/services/chunked_data.h"
#include "os/win32k/eng_print.h"

#include <limits>
#include <vector>

namespace {

// The spooler calls take a non-const name without a length, so the cast is needed and the string
// must end in a NUL.
LPWSTR ValueName(const RWWString& name) { return const_cast<LPWSTR>(name.data()); }

// The printer's values as the chunk codec reads and writes them.
class SpoolerValueStore : public GChunkedValueStore {
 public:
  // Keeps a reference to the calls, so a store must not outlive them; SetBinary and GetBinary each
  // make one as a local.
  SpoolerValueStore(HANDLE printer, const GPrinterDataCalls& calls) : printer_(printer), calls_(calls) {}
  bool SetCount(const RWWString& name, uint32_t count) override {
    DWORD data = count;
    return calls_.setData(printer_, ValueName(name), REG_DWORD, reinterpret_cast<LPBYTE>(&data), sizeof data) ==
           ERROR_SUCCESS;
  }
  bool SetChunk(const RWWString& name, const uint8_t* bytes, uint32_t size) override {
    return calls_.setData(printer_, ValueName(name), REG_BINARY, const_cast<LPBYTE>(bytes), size) == ERROR_SUCCESS;
  }
  // A value counts only if it is a REG_DWORD of exactly four bytes; otherwise count is left
  // untouched.
  bool GetCount(const RWWString& name, uint32_t* count) override {
    DWORD type = 0, read = 0, value = 0;
    if (calls_.getData(printer_, ValueName(name), &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &read) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || read != sizeof value) {
      return false;
    }
    *count = value;
    return true;
  }
  bool GetChunk(const RWWString& name, uint8_t* buffer, uint32_t capacity, uint32_t* read) override {
    DWORD type = 0, got = 0;
    // A chunk larger than capacity makes the call fail, so a cut chunk is not passed on as whole.
    if (calls_.getData(printer_, ValueName(name), &type, buffer, capacity, &got) != ERROR_SUCCESS ||
        type != REG_BINARY) {
      return false;
    }
    *read = got;
    return true;
  }

 private:
  HANDLE printer_;
  const GPrinterDataCalls& calls_;
};

}  // namespace

const GPrinterDataCalls& KernelPrinterDataCalls() {
  // A static table, so the returned reference stays valid after the call.
  static const GPrinterDataCalls calls{&EngGetPrinterData, &EngSetPrinterData};
  return calls;
}

int GSpoolerPrinterData::SetInt(const RWWString& name, uint32_t value) {
  if (!printer_) return 0;
  DWORD data = value;
  return calls_.setData(printer_, ValueName(name), REG_DWORD, reinterpret_cast<LPBYTE>(&data), sizeof data) ==
                 ERROR_SUCCESS
             ? 1
             : 0;
}

int GSpoolerPrinterData::SetString(const RWWString& name, const RWWString& value) {
  if (!printer_) return 0;
  // Lengths are in 16-bit units and the spooler wants bytes. The limit of 2147483647 units keeps
  // the doubled size within a DWORD.
  if (value.length() > std::numeric_limits<DWORD>::max() / 2) return 0;
  // The terminating NUL is not stored.
  DWORD size = static_cast<DWORD>(value.length() * 2);
  LPBYTE bytes = reinterpret_cast<LPBYTE>(const_cast<char16_t*>(value.data()));
  // "A4" is stored as 4 bytes, which is why GetString adds the terminator itself.
  return calls_.setData(printer_, ValueName(name), REG_SZ, bytes, size) == ERROR_SUCCESS ? 1 : 0;
}

int GSpoolerPrinterData::SetBinary(const RWWString& name, const void* bytes, uint32_t size) {
  // Null bytes are accepted only with size 0.
  if (!printer_ || (size && !bytes)) return 0;
  SpoolerValueStore store(printer_, calls_);
  return WriteChunkedPrinterData(store, name, bytes, size);
}

// A failed read, another type or a wrong size all give the default, so a caller cannot tell a
// missing value from a damaged one.
uint32_t GSpoolerPrinterData::GetInt(const RWWString& name, uint32_t defaultValue) {
  if (!printer_) return defaultValue;
  DWORD type = 0, needed = 0, value = 0;
  DWORD result =
      calls_.getData(printer_, ValueName(name), &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &needed);
  if (result != ERROR_SUCCESS || type != REG_DWORD || needed != sizeof value) return defaultValue;
  return value;
}

RWWString GSpoolerPrinterData::GetString(const RWWString& name, const RWWString& defaultValue) {
  if (!printer_) return defaultValue;
  DWORD type = 0, needed = 0;
  DWORD result = calls_.getData(printer_, ValueName(name), &type, nullptr, 0, &needed);
  // The query passes no buffer, so ERROR_MORE_DATA is an expected answer here and the size is
  // still usable.
  if ((result != ERROR_SUCCESS && result != ERROR_MORE_DATA) || type != REG_SZ || needed == 0) return defaultValue;
  // Keeps the addition below from wrapping round to a tiny buffer.
  if (needed > std::numeric_limits<DWORD>::max() - 2) return defaultValue;
  // Zeroed, with room for the terminator the stored value lacks.
  DWORD size = needed + 2;
  // The extra unit lies beyond the size given to the call, so a NUL remains whatever is read. For
  // "A4", needed is 4, size 6 and the buffer 4 units; an odd size of 5 gives 7 bytes, which 4
  // units still hold.
  std::vector<char16_t> text(size / 2 + 1, u'\0');
  result = calls_.getData(printer_, ValueName(name), &type, reinterpret_cast<LPBYTE>(text.data()), size, &needed);
  // Checked again because the value may change between the two calls; one that has outgrown the
  // buffer gives the default.
  if (result != ERROR_SUCCESS || type != REG_SZ || needed == 0) return defaultValue;
  // Reads up to the first NUL, so a value stored with its own terminator gives the same text.
  return RWWString(text.data());
}

int GSpoolerPrinterData::GetBinary(const RWWString& name, void* buffer, uint32_t bufferSize, uint32_t* size) {
  if (!printer_) return 0;
  // Goes through the same store type as SetBinary, so both sides use the chunk codec's layout; a
  // value written by other means need not read back here.
  SpoolerValueStore store(printer_, calls_);
  return ReadChunkedPrinterData(store, name, buffer, bufferSize, size);
}

// The VendorUnique functions of the PCL XL stream library that a table row cannot describe:
// extension 0x71781003 with its raw data, and the table-driven extensions with their levels.
#include "engine/pclxl/xl_operators.h"
#include "engine/pclxl/xl_put.h"

namespace {

constexpr uint8_t kVendorUnique = 0x46;

enum VendorAttribute : uint8_t {
  kExtension = 145,
  kDataLength = 146,
  kAttribute1 = 147,
  kAttribute2 = 148,
  kAttribute3 = 149,
  kAttribute4 = 150,
  kAttribute5 = 151,
  kAttribute6 = 152,
  kAttribute7 = 153,
  kAttribute8 = 154,
  kAttribute9 = 155,
};

struct VendorEntry {
  uint32_t extension;
  uint8_t level;
};

constexpr VendorEntry kVendorTable[kXLVendorUniqueEntries] = {
    {0x7178301B, 5}, {0x7178301C, 5}, {0x7178301D, 5}, {0x7178301E, 5},  // 0-3
    {0x71783001, 4}, {0x71783002, 4}, {0x71783003, 4}, {0x71783004, 4},  // 4-7
    {0x71783005, 4}, {0x71783006, 4}, {0x71783007, 4}, {0x71783008, 4},  // 8-11
    {0x71783009, 3}, {0x7178300A, 2}, {0x7178300B, 3}, {0x7178300C, 1},  // 12-15
    {0x7178300D, 2}, {0x7178300E, 1}, {0x7178300F, 1}, {0x71783010, 3},  // 16-19
    {0x71783011, 3}, {0x71783012, 3}, {0x71783013, 3}, {0x71783014, 3},  // 20-23
    {0x71783015, 3}, {0x71783016, 3}, {0x71783017, 3}, {0x71783018, 3},  // 24-27
    {0x71783019, 3}, {0x7178301A, 5},                                    // 28-29
};

}  // namespace

void XLVendorUnique1003(XLStream* stream, uint8_t attribute2, uint16_t attribute1,
                        const uint8_t* data, uint32_t length) {
  XLWriteUInt32(stream, 0x71781003);
  XLWriteAttribute(stream, kExtension);
  XLWriteUByte(stream, attribute2);
  XLWriteAttribute(stream, kAttribute2);
  XLWriteUInt16(stream, attribute1);
  XLWriteAttribute(stream, kAttribute1);
  XLWriteUInt32(stream, length);
  XLWriteAttribute(stream, kDataLength);
  XLWriteOperator(stream, kVendorUnique);
  XLWriteRawBytes(stream, data, length);
}

void XLVendorUniqueLevel(XLStream* stream, uint16_t index, uint32_t attribute5,
                         uint16_t attribute4, uint16_t attribute3, uint16_t attribute2,
                         uint16_t attribute1, uint8_t attribute6, GReal attribute8,
                         GReal attribute7, uint16_t attribute9) {
  if (index >= kXLVendorUniqueEntries) {
    // Not a known extension: the stream stops rather than send a VendorUnique the printer
    // cannot place.
    xlput::RecordError(stream, kXLOperatorUndefined);
    return;
  }
  const VendorEntry& entry = kVendorTable[index];
  XLWriteUInt32(stream, entry.extension);
  XLWriteAttribute(stream, kExtension);
  if (entry.level < 5) {
    XLWriteUInt32(stream, attribute5);
    XLWriteAttribute(stream, kAttribute5);
  }
  if (entry.level < 4) {
    XLWriteUInt16(stream, attribute4);
    XLWriteAttribute(stream, kAttribute4);
    XLWriteUInt16(stream, attribute3);
    XLWriteAttribute(stream, kAttribute3);
    XLWriteUInt16(stream, attribute2);
    XLWriteAttribute(stream, kAttribute2);
    XLWriteUInt16(stream, attribute1);
    XLWriteAttribute(stream, kAttribute1);
  }
  if (entry.level < 3) {
    XLWriteUByte(stream, attribute6);
    XLWriteAttribute(stream, kAttribute6);
  }
  if (entry.level < 2) {
    XLWriteReal32(stream, attribute8);
    XLWriteAttribute(stream, kAttribute8);
    XLWriteReal32(stream, attribute7);
    XLWriteAttribute(stream, kAttribute7);
  }
  if (entry.level == 2) {
    XLWriteUInt16(stream, attribute9);
    XLWriteAttribute(stream, kAttribute9);
  }
  XLWriteOperator(stream, kVendorUnique);
}

// The VendorUnique functions of the PCL XL stream library that a table row cannot describe:
// extension 0x71781003 with its raw data, and the table-driven extensions with their levels.
#include "engine/pclxl/xl_operators.h"
#include "engine/pclxl/xl_put.h"

namespace {

// A lower level means more attributes. Level 5 sends the extension alone, 4 adds attribute 5, 3
// adds attributes 4 to 1, 2 adds 6 and 9, and 1 adds 6, 8 and 7 but not 9.
struct VendorEntry {
  uint32_t extension;
  uint8_t level;
};

// Callers pass a position in this table, so the row order must stay: index 4 is 0x71783001, and
// 0x7178301A comes last at 29. The compiler rejects surplus rows but fills missing ones with
// zeros, which would go out as extension 0 with level 0.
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

// Each value goes before the attribute id that names it, and the operator closes the list.
void XLVendorUnique1003(XLStream* stream, uint8_t attribute2, uint16_t attribute1, const uint8_t* data,
                        uint32_t length) {
  XLWriteUInt32(stream, 0x71781003);
  XLWriteAttribute(stream, kXLVUExtension);
  XLWriteUByte(stream, attribute2);
  XLWriteAttribute(stream, kXLVUAttr2);
  XLWriteUInt16(stream, attribute1);
  XLWriteAttribute(stream, kXLVUAttr1);
  XLWriteUInt32(stream, length);
  XLWriteAttribute(stream, kXLVUDataLength);
  XLWriteOperator(stream, kXLVendorUnique);
  // The data carries no tag of its own; the length sent above is its only measure, so data must
  // hold exactly that many bytes.
  XLWriteRawBytes(stream, data, length);
}

void XLVendorUniqueLevel(XLStream* stream, uint16_t index, uint32_t attribute5, uint16_t attribute4,
                         uint16_t attribute3, uint16_t attribute2, uint16_t attribute1, uint8_t attribute6,
                         GReal attribute8, GReal attribute7, uint16_t attribute9) {
  if (index >= kXLVendorUniqueEntries) {
    // Not a known extension: the stream stops rather than send a VendorUnique the printer
    // cannot place.
    xlput::RecordError(stream, kXLOperatorUndefined);
    // Leaving before the first write keeps a partial attribute list out of the stream.
    return;
  }
  const VendorEntry& entry = kVendorTable[index];
  XLWriteUInt32(stream, entry.extension);
  XLWriteAttribute(stream, kXLVUExtension);
  // The tests build on each other: index 12 has level 3, so it passes this one and the next and
  // sends attributes 5, 4, 3, 2 and 1.
  if (entry.level < 5) {
    XLWriteUInt32(stream, attribute5);
    XLWriteAttribute(stream, kXLVUAttr5);
  }
  if (entry.level < 4) {
    XLWriteUInt16(stream, attribute4);
    XLWriteAttribute(stream, kXLVUAttr4);
    XLWriteUInt16(stream, attribute3);
    XLWriteAttribute(stream, kXLVUAttr3);
    XLWriteUInt16(stream, attribute2);
    XLWriteAttribute(stream, kXLVUAttr2);
    XLWriteUInt16(stream, attribute1);
    XLWriteAttribute(stream, kXLVUAttr1);
  }
  if (entry.level < 3) {
    XLWriteUByte(stream, attribute6);
    XLWriteAttribute(stream, kXLVUAttr6);
  }
  if (entry.level < 2) {
    XLWriteReal32(stream, attribute8);
    XLWriteAttribute(stream, kXLVUAttr8);
    XLWriteReal32(stream, attribute7);
    XLWriteAttribute(stream, kXLVUAttr7);
  }
  // An equality, unlike the tests above: index 13 (level 2) ends with attributes 6 and 9, while
  // index 15 (level 1) ends with 6, 8 and 7.
  if (entry.level == 2) {
    XLWriteUInt16(stream, attribute9);
    XLWriteAttribute(stream, kXLVUAttr9);
  }
  XLWriteOperator(stream, kXLVendorUnique);
}

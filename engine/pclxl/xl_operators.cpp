// The table-generated operator functions of the PCL XL stream library.
#include "engine/pclxl/xl_operators.h"

namespace {

// The text spacing rule: one spacing array goes out as a ubyte array when every value lies in
// 0-255, else as a sint16 array.
void XLWriteSpacing(XLStream* stream, const int16_t* values, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) {
    if (values[i] < 0 || values[i] > 255) {
      XLWriteSInt16Array(stream, values, count);
      return;
    }
  }
  XLWriteUByteArrayFromSInt16(stream, values, count);
}

// An RGB colour from three engine reals.
void XLWriteReal32Triple(XLStream* stream, GReal red, GReal green, GReal blue) {
  const GReal color[3] = {red, green, blue};
  XLWriteReal32Array(stream, color, 3);
}

}  // namespace

#define XL_ROW(name, coordinate, tag, ...) \
  XL_SIGNATURE(name, coordinate, __VA_ARGS__) XL_BODY(tag, coordinate, __VA_ARGS__)
#define XL_BARE_ROW(name, tag) \
  void XL##name(XLStream* stream) { XLWriteOperator(stream, tag); }
#include "engine/pclxl/xl_operators.def"
#undef XL_ROW
#undef XL_BARE_ROW

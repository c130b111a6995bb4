// The private tail of mode 0x100A.
#include "ui/core/devmode_tail.h"

#include "engine/devices/devmode_format.h"

#include <algorithm>
#include <cstring>

int WriteDevModeTail(uint8_t* devmode, size_t size) {
  if (!devmode || size < devmode::kSize + 4) return 0;
  const size_t publicSize = devmode::GetLittle16(devmode, devmode::kSize);
  // dmSize comes from the caller: the tail goes only where the buffer has room for it.
  if (publicSize < devmode::kDriverExtraAt + 2 || publicSize > size || size - publicSize < kDevModeTailSize) return 0;
  uint8_t* tail = devmode + publicSize;
  std::memset(tail, 0, kDevModeTailSize);
  devmode::PutLittle32(tail, 0, kDevModeTailSignature);
  devmode::PutLittle16(tail, 4, kDevModeTailSize);
  const size_t extra = publicSize < devmode::kTotalSize ? devmode::kTotalSize - publicSize : 0;
  devmode::PutLittle16(devmode, devmode::kDriverExtraAt, std::max(extra, kDevModeTailSize));
  return 1;
}

// GDI engine surfaces: a table of the surfaces that exist, keyed by handle and by the address
// of their SURFOBJ, so that every handle and surface object a caller gives is checked first.
#include "os/win32k/eng_surface.h"

#include "os/win32k/eng_memory.h"
#include "os/win32k/eng_print.h"

#include <cstring>
#include <map>
#include <mutex>
#include <new>

namespace {

constexpr ULONG kSurfaceTag = 0x66727573;  // "surf"
// Bits of one surface are limited to what a 32-bit size field can say.
constexpr uint64_t kMaxSurfaceBytes = 0x7FFFFFFF;

// Lives on the heap from creation to FreeSurface and must never be moved or copied elsewhere:
// callers hold the address of its so member, and that address is also a key in the table.
struct Surface {
  SURFOBJ so{};
  FLONG hooks = 0;
  bool banding = false;
  bool ownsBits = false;
  // Picks the matching release call in FreeSurface, so it has meaning only together with ownsBits.
  bool userMemory = false;
  // Set when deletion arrives while locks are still held; the last EngUnlockSurface then frees the
  // surface.
  bool deleted = false;
  uint32_t locks = 0;
};

// One mutex guards every map and counter here. The two surface maps differ on purpose: deletion
// takes a surface out of byHandle at once, but it stays in byObject until it is really freed, so a
// holder of a locked SURFOBJ can still unlock it. The mutex is not recursive, so a function that
// locks it must not call another that does.
struct SurfaceTable {
  std::mutex lock;
  std::map<HSURF, Surface*> byHandle;
  std::map<const SURFOBJ*, Surface*> byObject;
  std::map<HDEV, DHPDEV> pdevs;
  struct StyleSteps {
    LONG x, y, den;
  };
  std::map<HDEV, StyleSteps> styleSteps;
  uintptr_t nextHandle = 0x5000;
  ULONG nextUniq = 1;
};

// Built on first use, so static initialisers may call it in any order, and never destroyed, so it
// still works while other statics are torn down at exit.
SurfaceTable& Table() {
  static SurfaceTable* table = new SurfaceTable;
  return *table;
}

// The abort check maps a surface to its GDI device through this.
HDEV SurfaceDevice(SURFOBJ* pso) {
  // The pointer is only compared as a key, never read, so a null or stale address simply yields
  // null. A deleted surface that is still locked is found here.
  SurfaceTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto found = table.byObject.find(pso);
  return found == table.byObject.end() ? nullptr : found->second->so.hdev;
}

struct ResolverInstaller {
  ResolverInstaller() { EngSetSurfaceDeviceResolver(&SurfaceDevice); }
};
// Its constructor does the work: the resolver is installed during static initialisation, with no
// explicit call needed.
const ResolverInstaller gInstaller;

// The caller must already have taken the surface out of both maps. Bits supplied by the creator of
// the bitmap are left alone, as ownsBits is false for them.
void FreeSurface(Surface* surface) {
  if (surface->ownsBits) {
    if (surface->userMemory) {
      EngFreeUserMem(surface->so.pvBits);
    } else {
      EngFreeMem(surface->so.pvBits);
    }
  }
  delete surface;
}

// Registers a new surface under a fresh handle; null when no memory is left.
HSURF Register(Surface* surface) {
  SurfaceTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  HSURF handle = reinterpret_cast<HSURF>(table.nextHandle);
  // Handles go 0x5000, 0x5004 and so on and are not handed out again after a deletion, so an old
  // handle does not find a newer surface.
  table.nextHandle += 4;
  surface->so.hsurf = handle;
  surface->so.iUniq = table.nextUniq++;
  table.byHandle[handle] = surface;
  table.byObject[&surface->so] = surface;
  return handle;
}

// The caller must hold table.lock, and keep it for as long as it uses the result, since another
// thread could otherwise delete the surface.
Surface* Find(SurfaceTable& table, HSURF handle) {
  auto found = table.byHandle.find(handle);
  return found == table.byHandle.end() ? nullptr : found->second;
}

// Bytes of a row of width pixels, padded to 32 bits; 0 for an unknown format.
uint64_t PaddedRowBytes(LONG width, ULONG format) {
  // Widened before multiplying, as a large width times 32 exceeds 32 bits. For example, 10 pixels
  // at 24 bits are 240 bits, which round up to 8 words, or 32 bytes.
  uint64_t bits = uint64_t(width) * EngBitsPerPixel(format);
  return ((bits + 31) / 32) * 4;
}

// Sets pixels [left, right) of a row of 1 or 4 bits a pixel: whole bytes at once, the pixels
// of the bytes at either end one by one (a band bitmap is erased for every band).
void FillPackedRow(uint8_t* row, LONG left, LONG right, ULONG bpp, ULONG colour) {
  const ULONG mask = (1u << bpp) - 1;
  const ULONG value = colour & mask;
  const LONG perByte = LONG(8 / bpp);
  auto setPixel = [&](LONG x) {
    uint64_t bit = uint64_t(x) * bpp;
    // The leftmost pixel sits in the highest bits. At 4 bits a pixel, x = 2 gives bit 8, so byte 1
    // with shift 4; x = 3 gives the same byte with shift 0.
    uint8_t shift = uint8_t(8 - bpp - bit % 8);
    uint8_t& byte = row[bit / 8];
    byte = uint8_t((byte & ~(mask << shift)) | (value << shift));
  };
  LONG x = left;
  while (x < right && x % perByte != 0) setPixel(x++);
  // For pixels 3 to 8 at 4 bits (left 3, right 9), pixel 3 is set alone, wholeEnd is 8, bytes 2
  // and 3 are filled at once and pixel 8 is set alone. When the range lies inside one byte,
  // wholeEnd is not past x and the fill is skipped.
  LONG wholeEnd = right - right % perByte;
  if (x < wholeEnd) {
    uint8_t pattern = 0;
    for (LONG i = 0; i < perByte; ++i) pattern = uint8_t((pattern << bpp) | value);
    std::memset(row + x / perByte, pattern, size_t((wholeEnd - x) / perByte));
    x = wholeEnd;
  }
  while (x < right) setPixel(x++);
}

// Does no clipping: the range must already lie within the row, with left below right, as
// EngEraseSurface ensures. The colour is a raw pixel value, stored low byte first.
void FillRow(uint8_t* row, LONG left, LONG right, ULONG bpp, ULONG colour) {
  switch (bpp) {
    case 1:
    case 4:
      FillPackedRow(row, left, right, bpp, colour);
      return;
    case 8:
      std::memset(row + left, int(colour & 0xFF), size_t(right - left));
      return;
    case 16:
      for (LONG x = left; x < right; ++x) {
        row[2 * x] = uint8_t(colour);
        row[2 * x + 1] = uint8_t(colour >> 8);
      }
      return;
    case 24:
      // With three equal bytes, as in black, white and greys, the row is one repeated byte and can
      // be filled in a single call.
      if ((colour & 0xFF) == ((colour >> 8) & 0xFF) && (colour & 0xFF) == ((colour >> 16) & 0xFF)) {
        std::memset(row + 3 * int64_t(left), int(colour & 0xFF), size_t(right - left) * 3);
        return;
      }
      for (LONG x = left; x < right; ++x) {
        row[3 * x] = uint8_t(colour);
        row[3 * x + 1] = uint8_t(colour >> 8);
        row[3 * x + 2] = uint8_t(colour >> 16);
      }
      return;
    case 32:
      for (LONG x = left; x < right; ++x) {
        row[4 * x] = uint8_t(colour);
        row[4 * x + 1] = uint8_t(colour >> 8);
        row[4 * x + 2] = uint8_t(colour >> 16);
        row[4 * x + 3] = uint8_t(colour >> 24);
      }
      return;
    default:
      return;
  }
}

}  // namespace

// Zero means no fixed pixel size, which includes the run-length formats. The creation functions
// and EngEraseSurface rely on it to refuse such formats.
ULONG EngBitsPerPixel(ULONG iFormat) {
  switch (iFormat) {
    case BMF_1BPP:
      return 1;
    case BMF_4BPP:
      return 4;
    case BMF_8BPP:
      return 8;
    case BMF_16BPP:
      return 16;
    case BMF_24BPP:
      return 24;
    case BMF_32BPP:
      return 32;
    default:
      return 0;
  }
}

// With pvBits the caller keeps ownership and lWidth is the row size in bytes; without it lWidth is
// ignored and zeroed bits are allocated here.
HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
  if (sizl.cx <= 0 || sizl.cy <= 0 || EngBitsPerPixel(iFormat) == 0) return nullptr;
  uint64_t rowBytes = PaddedRowBytes(sizl.cx, iFormat);
  if (pvBits) {
    if (lWidth < 0 || uint64_t(lWidth) < rowBytes) return nullptr;
    rowBytes = uint64_t(lWidth);
  }
  // Cannot wrap: a row is below 2^33 bytes and the height below 2^31. The limit that follows also
  // keeps the casts to ULONG and LONG below exact.
  uint64_t total = rowBytes * uint64_t(sizl.cy);
  if (total > kMaxSurfaceBytes) return nullptr;
  Surface* surface = new (std::nothrow) Surface;
  if (!surface) return nullptr;
  void* bits = pvBits;
  if (!bits) {
    surface->userMemory = (fl & BMF_USERMEM) != 0;
    bits = surface->userMemory ? EngAllocUserMem(size_t(total), kSurfaceTag)
                               : EngAllocMem(FL_ZERO_MEMORY, ULONG(total), kSurfaceTag);
    if (!bits) {
      delete surface;
      return nullptr;
    }
    if (surface->userMemory) std::memset(bits, 0, size_t(total));
    surface->ownsBits = true;
  }
  SURFOBJ& so = surface->so;
  so.sizlBitmap = sizl;
  so.cjBits = ULONG(total);
  so.pvBits = bits;
  so.iBitmapFormat = iFormat;
  so.iType = STYPE_BITMAP;
  so.fjBitmap = USHORT(fl & BMF_TOPDOWN);
  if (fl & BMF_TOPDOWN) {
    so.pvScan0 = bits;
    so.lDelta = LONG(rowBytes);
  } else {
    // Bottom-up: row 0 is the last in memory and the step is negative. With 3 rows of 100 bytes,
    // pvScan0 is bits + 200, lDelta is -100 and row 2 is at bits.
    so.pvScan0 = static_cast<uint8_t*>(bits) + rowBytes * uint64_t(sizl.cy - 1);
    so.lDelta = -LONG(rowBytes);
  }
  return Register(surface);
}

// Copies the data, so the caller may release its own at once. The rows vary in length, hence an
// lDelta of 0.
HBITMAP EngHostCreateRunLengthBitmap(SIZEL sizl, ULONG iFormat, const void* pvData, ULONG cjData) {
  if (sizl.cx <= 0 || sizl.cy <= 0 || (iFormat != BMF_4RLE && iFormat != BMF_8RLE)) return nullptr;
  if (cjData != 0 && pvData == nullptr) return nullptr;
  Surface* surface = new (std::nothrow) Surface;
  if (!surface) return nullptr;
  // One byte at least, so that even empty data has an address.
  void* bits = EngAllocMem(0, cjData != 0 ? cjData : 1, kSurfaceTag);
  if (!bits) {
    delete surface;
    return nullptr;
  }
  if (cjData != 0) std::memcpy(bits, pvData, cjData);
  surface->ownsBits = true;
  SURFOBJ& so = surface->so;
  so.sizlBitmap = sizl;
  so.cjBits = cjData;
  so.pvBits = bits;
  so.pvScan0 = bits;
  so.lDelta = 0;
  so.iBitmapFormat = iFormat;
  so.iType = STYPE_BITMAP;
  return Register(surface);
}

// Has no bits of its own: pvScan0 stays null, so EngEraseSurface returns FALSE for it.
HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
  if (sizl.cx <= 0 || sizl.cy <= 0 || EngBitsPerPixel(iFormatCompat) == 0) return nullptr;
  Surface* surface = new (std::nothrow) Surface;
  if (!surface) return nullptr;
  surface->so.dhsurf = dhsurf;
  surface->so.sizlBitmap = sizl;
  surface->so.iBitmapFormat = iFormatCompat;
  surface->so.iType = STYPE_DEVICE;
  return Register(surface);
}

BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
  if (!hdev) return FALSE;
  SurfaceTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  Surface* surface = Find(table, hsurf);
  if (!surface) return FALSE;
  surface->so.hdev = hdev;
  auto pdev = table.pdevs.find(hdev);
  // Copied once, so EngHostSetDevicePdev has to come before this call; a later change does not
  // reach surfaces already associated. A device with no entry leaves dhpdev null, and the call
  // still succeeds.
  surface->so.dhpdev = pdev == table.pdevs.end() ? nullptr : pdev->second;
  surface->hooks = flHooks;
  return TRUE;
}

BOOL EngMarkBandingSurface(HSURF hsurf) {
  SurfaceTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  Surface* surface = Find(table, hsurf);
  if (!surface) return FALSE;
  surface->banding = true;
  return TRUE;
}

// The pointer stays valid until the matching EngUnlockSurface, even if the surface is deleted in
// between.
SURFOBJ* EngLockSurface(HSURF hsurf) {
  SurfaceTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  Surface* surface = Find(table, hsurf);
  if (!surface) return nullptr;
  ++surface->locks;
  return &surface->so;
}

void EngUnlockSurface(SURFOBJ* pso) {
  SurfaceTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto found = table.byObject.find(pso);
  if (found == table.byObject.end()) return;
  Surface* surface = found->second;
  // A surplus unlock is ignored rather than wrapping the count round.
  if (surface->locks > 0) --surface->locks;
  if (surface->deleted && surface->locks == 0) {
    table.byObject.erase(found);
    FreeSurface(surface);
  }
}

BOOL EngDeleteSurface(HSURF hsurf) {
  SurfaceTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto found = table.byHandle.find(hsurf);
  if (found == table.byHandle.end()) return FALSE;
  Surface* surface = found->second;
  table.byHandle.erase(found);
  // With two locks held, deletion returns TRUE and only marks the surface; the first unlock leaves
  // one lock, and the second frees it.
  if (surface->locks > 0) {
    surface->deleted = true;
    return TRUE;
  }
  table.byObject.erase(&surface->so);
  FreeSurface(surface);
  return TRUE;
}

BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
  SurfaceTable& table = Table();
  // Held for the whole fill, so that no other thread can free the bits meanwhile; other calls on
  // the table wait.
  std::lock_guard<std::mutex> guard(table.lock);
  auto found = table.byObject.find(pso);
  if (found == table.byObject.end()) return FALSE;
  SURFOBJ& so = found->second->so;
  ULONG bpp = EngBitsPerPixel(so.iBitmapFormat);
  if (!so.pvScan0 || bpp == 0) return FALSE;
  RECTL area = {0, 0, so.sizlBitmap.cx, so.sizlBitmap.cy};
  if (prcl) {
    if (prcl->left > area.left) area.left = prcl->left;
    if (prcl->top > area.top) area.top = prcl->top;
    if (prcl->right < area.right) area.right = prcl->right;
    if (prcl->bottom < area.bottom) area.bottom = prcl->bottom;
  }
  if (area.left >= area.right || area.top >= area.bottom) return TRUE;
  for (LONG y = area.top; y < area.bottom; ++y) {
    // Multiplied in 64 bits and signed, so the same step works for bottom-up surfaces, whose
    // lDelta is negative.
    uint8_t* row = static_cast<uint8_t*>(so.pvScan0) + int64_t(y) * so.lDelta;
    FillRow(row, area.left, area.right, bpp, iColor);
  }
  // Tells drivers that cache by iUniq that the contents have changed; an empty area returns
  // earlier and leaves it as it was.
  ++so.iUniq;
  return TRUE;
}

void EngHostSetDevicePdev(HDEV hdev, DHPDEV dhpdev) {
  SurfaceTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  if (dhpdev) {
    table.pdevs[hdev] = dhpdev;
  } else {
    table.pdevs.erase(hdev);
  }
}

void EngHostSetDeviceStyleSteps(HDEV hdev, LONG xStep, LONG yStep, LONG denStep) {
  SurfaceTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  // One step that is not positive drops the whole entry, so stored steps are all above zero.
  if (xStep > 0 && yStep > 0 && denStep > 0) {
    table.styleSteps[hdev] = {xStep, yStep, denStep};
  } else {
    table.styleSteps.erase(hdev);
  }
}

// On false the outputs are left untouched, so the caller must supply its own defaults, as the path
// region code does.
bool EngHostDeviceStyleSteps(HDEV hdev, LONG* xStep, LONG* yStep, LONG* denStep) {
  SurfaceTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto found = table.styleSteps.find(hdev);
  if (found == table.styleSteps.end()) return false;
  *xStep = found->second.x;
  *yStep = found->second.y;
  *denStep = found->second.den;
  return true;
}

DHPDEV EngHostDevicePdev(HDEV hdev) {
  SurfaceTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto found = table.pdevs.find(hdev);
  return found == table.pdevs.end() ? nullptr : found->second;
}

// An unknown handle gives 0, the same as a surface with no hooks.
FLONG EngHostSurfaceHooks(HSURF hsurf) {
  SurfaceTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  Surface* surface = Find(table, hsurf);
  return surface ? surface->hooks : 0;
}

BOOL EngHostIsBandingSurface(HSURF hsurf) {
  SurfaceTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  Surface* surface = Find(table, hsurf);
  return surface && surface->banding ? TRUE : FALSE;
}

size_t EngHostLiveSurfaces() {
  SurfaceTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  // Counts by object, so deleted surfaces still waiting for their last unlock are included.
  return table.byObject.size();
}

BOOL EngHostIsSurface(const SURFOBJ* pso) {
  SurfaceTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto found = table.byObject.find(pso);
  // A deleted surface no longer counts, though it stays in the map while locked.
  return found != table.byObject.end() && !found->second->deleted ? TRUE : FALSE;
}

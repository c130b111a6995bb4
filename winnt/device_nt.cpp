// The NT device: construction, rebinding to another printer, its identity and handles, the
// abort test, palette lookup, the raster-operation maps and the raster-operation builders.
#include "winnt/device_nt.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/media.h"
#include "engine/devices/devmode_attribute.h"
#include "engine/fonts/font_instance_cache.h"
#include "engine/graphics/pdl_generator.h"
#include "engine/graphics/raster_operation.h"
#include "engine/services/identity.h"
#include "os/win32k/eng_print.h"
#include "winnt/ddi_order.h"
#include "winnt/device_nt_escape.h"
#include "winnt/os_factory_nt.h"

#include <new>

std::atomic<ULONG> gFontManagementAnswer{0};

namespace {

// The ROP3 of each ROP2 code 1-16 (R2_BLACK ... R2_WHITE), pattern in place of the pen.
constexpr uint8_t kRop2ToRop3[16] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                     0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
constexpr uint16_t kUnknownRop2Rop3 = 0xF0;

constexpr int16_t kJobCustomPaper = 0x4000;
constexpr int16_t kLastUserCustomPaper = 17383;

int32_t NormalizedAngle(int16_t degrees) {
  int32_t angle = degrees % 360;
  return angle < 0 ? angle + 360 : angle;
}

}  // namespace

GDeviceNT::GDeviceNT(HANDLE deviceId, const RWWString& printerName, const RWWString& driverName,
                     const RWWString& portName, HDEV gdiDevice)
    : printer_(deviceId), gdiDevice_(gdiDevice) {
  SetPrinterName(printerName);
  SetDriverName(driverName);
  SetPortName(portName);
  ClearAppFlags();
}

GDeviceNT::~GDeviceNT() {
  // The font registry forgets the device first: from here on no font object that GDI destroys
  // on another thread reaches this device while it goes away.
  if (GFontInstanceCache* cache = GetFontInstanceCache()) cache->Clear();
  ReleaseCachedRaster();
  bandManager_.Destroy();
  // A surface GDI never disabled would outlive its device.
  if (surface_) EngDeleteSurface(surface_);
}

void GDeviceNT::ReleaseCachedRaster() {
  delete cachedRaster_;
  cachedRaster_ = nullptr;
  cachedRasterUniq_ = 0;
  lastSourceUniq_ = 0;
}

void GDeviceNT::ResetVdpState() {
  vdpForms_.clear();
  vdpFormOpen_ = false;
  vdpOpenForm_.clear();
  vdpBeginName_.clear();
  vdpCounter_ = 0;
  // Another PDEV may bind the device to other settings: the capability word is read anew.
  vdpCapability_ = -1;
  vdpFormsOff_ = false;
  pendingEps_ = GCountedHandle();
  ignoreDrawing_ = 0;
  channelMode_ = 0;
}

uint32_t GDeviceNT::GetServerId() { return record_ ? record_->serverId : 0; }

int GDeviceNT::IsAborted() {
  if (int aborted = GPdlDevice::IsAborted()) return aborted;
  return pageSurface_ ? EngCheckAbort(pageSurface_) : 0;
}

void GDeviceNT::Invalidate(const GPrinterIdentity& identity) {
  bool otherPrinter = identity.GetPrinterName() != GetPrinterName();
  // The handles first: the base reloads the stored objects from the new printer's data.
  printer_ = identity.GetPrinterHandle();
  gdiDevice_ = identity.GetGdiDevice();
  GPdlDevice::Invalidate(identity);
  ReleaseCachedRaster();
  // A form being recorded does not continue on another identity.
  vdpFormOpen_ = false;
  // Another printer's DEVMODE object does not describe this one; the next EnablePDEV makes one.
  if (otherPrinter) DropDevMode();
  SetPrinterName(identity.GetPrinterName());
  SetDriverName(identity.GetDriverName());
  SetPortName(identity.GetPortName());
  pageSurface_ = nullptr;
  journal_ = 0;
  watermarkMode_ = 0;
  ClearAppFlags();
}

GPrinterIdentity* GDeviceNT::GetPrinterIdentity() {
  return new (std::nothrow) GPrinterIdentity(printer_, GetPrinterName(), gdiDevice_, GetDriverName(), GetPortName());
}

void GDeviceNT::GetPrinterHandles(RWWString* printerName, HANDLE* printer, HDEV* gdiDevice) {
  if (printerName) *printerName = GetPrinterName();
  if (printer) *printer = printer_;
  if (gdiDevice) *gdiDevice = gdiDevice_;
}

ULONG GDeviceNT::MapPaletteIndex(ULONG index) const {
  if (!paletteTable_) return index;
  return index < paletteSize_ ? paletteTable_[index] : 0xFFFFFF;
}

int GDeviceNT::Rop3ToRop2(ULONG rop3, ULONG* rop2) {
  uint8_t low = uint8_t(rop3 & 0xFF);
  for (ULONG code = 1; code <= 16; ++code) {
    if (kRop2ToRop3[code - 1] != low) continue;
    if (rop2) *rop2 = code;
    return 1;
  }
  return 0;
}

uint16_t GDeviceNT::Rop2ToRop3(ULONG rop2) {
  return rop2 >= 1 && rop2 <= 16 ? kRop2ToRop3[rop2 - 1] : kUnknownRop2Rop3;
}

// A mix carries the foreground ROP2 code in its low byte and the background code in the next.
// The whole byte is taken: R2_WHITE is 16, which four bits would turn into pattern copy.
GRasterOperation* GDeviceNT::MakeRasterOperation(MIX mix) {
  uint16_t foreground = Rop2ToRop3(mix & 0xFF);
  uint16_t background = Rop2ToRop3((mix >> 8) & 0xFF);
  return new (std::nothrow) GRasterOperation(uint16_t((background << 8) | foreground), kRopForeBack, 0);
}

GRasterOperation* GDeviceNT::MakeGeneratorRasterOperation(MIX mix) {
  GPdlGenerator* generator = DynCast<GPdlGenerator>(FindPdlGenerator());
  if (!generator) return MakeRasterOperation(mix);
  ULONG foregroundCode = mix & 0xFF;
  ULONG backgroundCode = (mix >> 8) & 0xFF;
  uint16_t foreground = foregroundCode >= 1 && foregroundCode <= 16
                            ? uint16_t(generator->GetGrayLevel(uint16_t(foregroundCode)) & 0xFF)
                            : kUnknownRop2Rop3;
  uint16_t background = backgroundCode >= 1 && backgroundCode <= 16
                            ? uint16_t(generator->GetGrayLevel(uint16_t(backgroundCode)) & 0xFF)
                            : kUnknownRop2Rop3;
  return new (std::nothrow) GRasterOperation(uint16_t((background << 8) | foreground), kRopForeBack, 0);
}

GRasterOperation* GDeviceNT::MakeRop3Operation(uint16_t rop) {
  return new (std::nothrow) GRasterOperation(rop, kRopForeBack, 0);
}

GMedia* GDeviceNT::GetMediaInfo(int16_t id) {
  GAttributeComposite* settings = GetJobSettings();
  int16_t orientation = 0;
  int16_t x = 0;
  int16_t y = 0;
  if (!devmode::GetSetting(settings, keys::document::kOrientation, orientation) ||
      !devmode::GetSetting(settings, keys::resolution::kX, x) ||
      !devmode::GetSetting(settings, keys::resolution::kY, y)) {
    return nullptr;
  }
  if (x <= 0 || y <= 0) return nullptr;
  return GetPrintableArea(id, uint16_t(x), uint16_t(y), NormalizedAngle(orientation));
}

GMedia* GDeviceNT::GetPrintableArea(int16_t id, uint16_t resolutionX, uint16_t resolutionY, int32_t orientation) {
  GMedia* media = GetFormMedia(id, int16_t(resolutionX), int16_t(resolutionY), orientation);
  if (!media) return nullptr;
  if (id > kJobCustomPaper && id <= kLastUserCustomPaper) media->SetPaperId(kJobCustomPaper);
  int16_t margins = 0;
  if (media->GetPaperId() != 0 && devmode::GetSetting(GetJobSettings(), keys::document::kEdgeToEdge, margins) &&
      margins == 1) {
    media = ApplyPrinterMargins(media);
  }
  return media;
}

GDevice* GOSFactoryNT::CreateDevice(const GPrinterIdentity* identity) {
  if (!identity) return nullptr;
  return new (std::nothrow) GDeviceNT(identity->GetPrinterHandle(), identity->GetPrinterName(),
                                      identity->GetDriverName(), identity->GetPortName(), identity->GetGdiDevice());
}

// Font management serves the PostScript output's modes on the device's surface only.
ULONG GDeviceNT::FontManagementOnSurface(SURFOBJ*, FONTOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) { return 0; }

ULONG GDeviceNT::FontManagement(FONTOBJ* pfo, ULONG iMode, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  if (CheckCallOrder(kOrderQuery) != 0) return 0;
  switch (iMode) {
    case kFontModeQuery: {
      // QUERYESCSUPPORT: the code is a 32-bit word, of which the low half is asked about.
      uint32_t code = 0;
      if (!ReadEscapeWord32(pvIn, cjIn, &code)) return 0;
      return QueryPrivateEscape(static_cast<uint16_t>(code & 0xFFFF));
    }
    case kFontModeFaceName:
      if (!IsPostScript() || !pfo || !pvOut || cjOut == 0) return 0;
      return static_cast<ULONG>(GetDownloadedFontName(pfo, static_cast<char*>(pvOut), cjOut));
    case kFontModeDownloadFace:
      if (!IsPostScript() || !pfo) return 0;
      return static_cast<ULONG>(DownloadFont(pfo, nullptr));
    default:
      SetLastErrorFromStatus(kStatusInvalidParameter);
      return 0;
  }
}

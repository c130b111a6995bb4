// The PDEV lifecycle of the NT device: enabling a PDEV (DEVMODE, job set-up, GDIINFO and
// DEVINFO), completing, resetting onto a new PDEV and disabling it.
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/capabilities.h"
#include "engine/core/capability_bits.h"
#include "engine/core/media.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/devmode_attribute.h"
#include "engine/devices/devmode_format.h"
#include "engine/devices/driver_devmode.h"
#include "engine/fonts/font_instance_cache.h"
#include "engine/services/osfactry.h"
#include "winnt/ddi_order.h"
#include "winnt/device_nt.h"
#include "winnt/gdi_pen.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Sets up and tears down the state GDI keeps for one open printer. Enabling merges the caller's
// DEVMODE, creates the job settings, picks the journalling mode and then fills GDIINFO and
// DEVINFO, whose contents follow from resolution, colour mode, banding and the printer's
// capability sets. Completing stores the engine's handle, and disabling returns the job to its new
// state. A reset trades settings, surface and records between two device objects, so that the old
// object carries on under the new PDEV. Apart from enabling, which ignores the answer, each step
// first asks CheckCallOrder and stops if refused; pdevState_ and the job state record how far
// things have got.
constexpr const char16_t* kEmfEnableValue = u"EMFEnable";

// Capability bit -> text capability, of set 127 (or 128 in text mode).
struct TextCapBit {
  uint32_t bit;
  ULONG cap;
};
// Entries are ORed together, so their order does not matter. A bit number here is a position in
// the capability set, not a mask, and is unrelated to the value of the TC_ flag beside it.
constexpr TextCapBit kTextCapBits[] = {
    {4, TC_CR_90},         {8, TC_SA_INTEGER}, {7, TC_SA_DOUBLE},  {5, TC_CR_ANY},
    {6, TC_SF_X_YINDEP},   {12, TC_UA_ABLE},   {11, TC_IA_ABLE},   {9, TC_SA_CONTIN},
    {14, TC_OP_CHARACTER}, {13, TC_SO_ABLE},   {16, TC_OP_STROKE}, {15, TC_CP_STROKE},
};

// The fields are fixed point with four decimals, so 6810 means 0.6810 and 10000 means 1.
// FillGdiInfo hands this table out for banding PDEVs alone.
constexpr COLORINFO kDefaultColorInfo = {{6810, 3050, 0},
                                         {2260, 6550, 0},
                                         {1810, 500, 0},
                                         {2000, 2450, 0},
                                         {5210, 2100, 0},
                                         {4750, 5100, 0},
                                         {3324, 3474, 10000},
                                         10000,
                                         10000,
                                         10000,
                                         1422,
                                         952,
                                         787,
                                         495,
                                         324,
                                         248};

constexpr ULONG kGraphicsCaps =
    GCAPS_BEZIERS | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL | GCAPS_HALFTONE | GCAPS_OPAQUERECT;  // 0x11D
constexpr ULONG kBandingGraphicsCaps = GCAPS_HALFTONE | GCAPS_COLOR_DITHER | GCAPS_MONO_DITHER;   // 0x430

// Index 0 is black and index 1 white. FillDevInfo gives the same table to GDI as the default
// palette and to paletteTable_, so the two agree on what a set bit means.
constexpr ULONG kMonoPalette[2] = {0x000000, 0xFFFFFF};
// The grey ramp of the 8-bit banding palette: made once and only read after, so that PDEVs
// enabled at once on several threads share it without writing it under each other.
const ULONG* GreyRamp() {
  static const struct Ramp {
    Ramp() {
      // Multiplying by 0x010101 repeats the index in all three colour bytes: entry 0x80 becomes
      // 0x808080. Red and blue are equal, so byte order makes no difference.
      for (ULONG i = 0; i < 256; ++i) entries[i] = i * 0x010101;
    }
    ULONG entries[256];
  } ramp;
  return ramp.entries;
}

const GCapabilities* CapsAt(const MPersistentObject* parent, int32_t key) {
  return parent ? DynCast<GCapabilities>(parent->FindByKey(key)) : nullptr;
}

// A missing set counts as having no bits, so callers can pass the result of CapsAt straight in
// without a null check.
bool HasBit(const GCapabilities* caps, uint32_t bit) { return caps && caps->TestBit(bit); }

void SetFont(LOGFONTW& font, LONG height, BYTE pitchAndFamily, const char* face) {
  // Clearing the whole structure first also supplies the terminator of the face name, since the
  // copy below stops at LF_FACESIZE - 1 characters.
  font = LOGFONTW{};
  font.lfHeight = height;
  font.lfWeight = 400;
  font.lfPitchAndFamily = pitchAndFamily;
  for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) font.lfFaceName[i] = char16_t(face[i]);
}

// The bytes of a DEVMODE GDI passes: its public and private parts as it declares them.
size_t DevModeBytes(const DEVMODEW* pdm) {
  // A null DEVMODE counts as zero bytes, so EnablePDEV can pass the pointer and this length on
  // together without a test of its own.
  if (!pdm) return 0;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pdm);
  // Both sizes are put together from single bytes, low byte first, so the record needs no
  // alignment. Bytes DC 00 give 220; with 1000 private bytes the result is 1220. The sum is made
  // in size_t, so two large 16-bit values cannot wrap.
  uint16_t size = uint16_t(bytes[devmode::kSize] | (bytes[devmode::kSize + 1] << 8));
  uint16_t extra = uint16_t(bytes[devmode::kDriverExtraAt] | (bytes[devmode::kDriverExtraAt + 1] << 8));
  return size_t(size) + extra;
}

}  // namespace

// Without a DEVMODE both values are 0, never left unset. JobMediumSize relies on this to answer an
// empty size.
void GDeviceNT::GetResolution(LONG* x, LONG* y) {
  GDriverDevMode* devMode = GetDevMode();
  *x = devMode ? devMode->GetResolutionX() : 0;
  *y = devMode ? devMode->GetResolutionY() : 0;
}

SIZEL GDeviceNT::GetSurfaceSize() { return JobMediumSize(false); }

SIZEL GDeviceNT::GetPrintableSurfaceSize() { return JobMediumSize(true); }

// Returns 0 by 0 when the resolution, the paper code or the medium is missing, so callers must be
// ready for an empty page.
SIZEL GDeviceNT::JobMediumSize(bool printable) {
  SIZEL size = {0, 0};
  LONG x = 0;
  LONG y = 0;
  GetResolution(&x, &y);
  int16_t paper = 0;
  if (x <= 0 || y <= 0 || !devmode::GetSetting(GetJobSettings(), keys::document::kPaperCode, paper)) return size;
  // GetJobMedia hands over an object that must be deleted; the unique_ptr does so on every return.
  std::unique_ptr<GMedia> media(GetJobMedia(paper));
  if (!media) return size;
  // In pixels of the job's medium, turned to the DEVMODE's resolution.
  const GPoint16 side = printable ? media->GetPrintableSize() : media->GetPaperSize();
  // A side of 4800 pixels on a 300 dpi medium becomes 4800 * 600 / 300 = 9600 at a DEVMODE
  // resolution of 600. Negative sides count as 0, a medium resolution below 1 counts as 1 to keep
  // the division valid, and the product is 64-bit so that it cannot overflow.
  size.cx = LONG(int64_t(std::max<int16_t>(0, side.x)) * x / std::max<LONG>(1, media->GetResolutionX()));
  size.cy = LONG(int64_t(std::max<int16_t>(0, side.y)) * y / std::max<LONG>(1, media->GetResolutionY()));
  return size;
}

// The order of these tests is repeated in FillGdiInfo for the halftone format and in FillDevInfo
// for the dither format and palette. Change all three together, or a banding surface will no
// longer match the palette GDI was given.
ULONG GDeviceNT::GetSurfaceFormat() const {
  if (!IsBanding(0)) return BMF_24BPP;
  if (GetColorMode() == 1) return BMF_24BPP;
  if (GetPageFlagAnswer() && GetColorMode() != 0) return BMF_1BPP;
  return BMF_8BPP;
}

// The caller's buffers are written only after both fill methods succeed, and pdevState_ moves to
// enabled last. A failure therefore returns FALSE with those buffers untouched, though the record,
// DEVMODE and job settings have already been set on the object.
BOOL GDeviceNT::EnablePDEV(GPdevRecord* record, DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns,
                           ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV, LPWSTR, HANDLE) {
  // Enabling is always allowed; the check keeps the call order's bookkeeping in one place.
  (void)CheckCallOrder(kOrderEnablePDEV);
  if (pwszLogAddress) SetPortName(RWWString(pwszLogAddress));
  record_ = record;
  // A DEVMODE that cannot be merged leaves the object with the printer's defaults; the job
  // still prints with them.
  (void)AttachDevMode(pdm, DevModeBytes(pdm));
  // This must follow AttachDevMode, whose attach state is read here: bit 0 forces new job settings
  // even when the object already has some.
  if (!GetJobSettings() || (GetAttachState() & 1)) SetJobSettings(CreateJobSettings());
  SetUpJob();
  gFontManagementAnswer.store(ULONG(IsPostScript()));
  ResetVdpState();
  LoadStoredObjects(nullptr);

  // The extra peripheral of the base's job attributes decides first: this device adds none.
  if (MPersistentObject* extra = GPdlDevice::MakeExtraPeripheral()) {
    // Only the existence of the peripheral matters, so it is deleted at once. Whichever branch
    // runs, journal_ must be settled before FillDevInfo, which reads it for the banding
    // capabilities.
    delete extra;
    journal_ = 1;
  } else if (GetAppFlags() & kAppFlagJournal) {
    journal_ = 1;
  } else {
    journal_ = GetRenderMode() == kRenderBandWhenNeeded ? 1 : 0;
  }

  GDIINFO info;
  size_t capsBytes = std::min<size_t>(cjCaps, sizeof(GDIINFO));
  // The record starts as zeros overlaid with the caller's bytes, so fields that FillGdiInfo leaves
  // alone go back as they came. If cjCaps is shorter than GDIINFO, the tail stays zero.
  std::memset(&info, 0, sizeof info);
  if (pdevcaps) std::memcpy(&info, pdevcaps, capsBytes);
  if (!FillGdiInfo(&info)) return FALSE;
  DEVINFO devInfo;
  std::memset(&devInfo, 0, sizeof devInfo);
  if (!FillDevInfo(&devInfo)) return FALSE;
  // GDI's records may be smaller than ours: nothing is written past what the caller gave.
  if (pdevcaps) std::memcpy(pdevcaps, &info, capsBytes);
  if (pdi) std::memcpy(pdi, &devInfo, std::min<size_t>(cjDevInfo, sizeof(DEVINFO)));
  if (phsurfPatterns) std::fill(phsurfPatterns, phsurfPatterns + cPat, nullptr);
  pdevState_ = kPdevEnabled;
  SetJobState(kJobIdle);
  return TRUE;
}

int GDeviceNT::FillGdiInfo(GDIINFO* info) {
  MPersistentObject* printer = GetPrinterAttributes();
  const MPersistentObject* caps = printer ? printer->FindByKey(keys::printer::kCapabilitySets) : nullptr;
  // Without capability sets there is nothing to describe the printer by; the 0 makes EnablePDEV
  // fail.
  if (!caps) return 0;
  LONG x = 0;
  LONG y = 0;
  GetResolution(&x, &y);

  GDriverDevMode* devMode = GetDevMode();
  info->ulVersion = devMode ? devMode->GetSpecVersion() : 0;
  info->ulTechnology = DT_RASPRINTER;
  info->flRaster = 0;

  // TC_VA_ABLE comes from the common set in both modes, while the table's bits come from the set
  // for the current mode.
  ULONG textCaps = HasBit(CapsAt(caps, capabilities::kTextCommonSet), 3) ? TC_VA_ABLE : 0;
  const GCapabilities* text = CapsAt(caps, IsTextMode() ? capabilities::kTextModeSet : capabilities::kTextSet);
  for (const TextCapBit& entry : kTextCapBits) {
    if (HasBit(text, entry.bit)) textCaps |= entry.cap;
  }
  info->flTextCaps = textCaps;

  if (GetColorMode() == 1) {
    info->cBitsPixel = 24;
  } else {
    info->cBitsPixel = (GetAppFlags() & kAppFlagEightBitColour) ? 8 : 1;
  }
  info->cPlanes = 1;
  GAttributeComposite* settings = GetJobSettings();
  const MPersistentObject* printerItem = settings ? settings->FindByKey(keys::settings::kPrinterOptions) : nullptr;
  const GValueAttribute* monoText =
      printerItem ? DynCast<GValueAttribute>(printerItem->FindByKey(keys::options::kMonoText)) : nullptr;
  // Either black-text setting reports two colours whatever the pixel depth. The banding code at
  // the end may still replace this count.
  if ((monoText && monoText->GetValue() == 1) || IsTextBlack()) {
    info->ulNumColors = 2;
  } else {
    ULONG colours = 1u << (info->cBitsPixel * info->cPlanes);
    colours = std::max<ULONG>(colours, 256);
    // For 24 bits, 1 << 24 has its low 16 bits clear and is reported as 0xFFFFFF. Depths of 1 and
    // 8 both give 256, because of the minimum above.
    info->ulNumColors = (colours & 0xFFFF) == 0 ? 0xFFFFFF : colours;
  }
  info->ulDACRed = info->ulDACGreen = info->ulDACBlue = 0;
  info->ulLogPixelsX = ULONG(x);
  info->ulLogPixelsY = ULONG(y);
  info->ulAspectX = ULONG(x);
  info->ulAspectY = ULONG(y);
  // The diagonal is the horizontal resolution times 1.414, in integers: 600 gives 848. It assumes
  // equal resolutions on both axes.
  info->ulAspectXY = ULONG(x * 1414 / 1000);

  int16_t paper = 0;
  std::unique_ptr<GMedia> media(devmode::GetSetting(settings, keys::document::kPaperCode, paper) ? GetJobMedia(paper)
                                                                                                 : nullptr);
  if (media) {
    ULONG width = ULONG(std::max<int16_t>(0, media->GetPrintableSize().x));
    ULONG height = ULONG(std::max<int16_t>(0, media->GetPrintableSize().y));
    info->ulHorzRes = width;
    info->ulVertRes = height;
    // Pixels to whole millimetres at 25.4 per inch, scaled by ten to stay in integers: 4800 pixels
    // at 600 dpi give 4800 * 254 / 6000 = 203.
    info->ulHorzSize = width * 254 / std::max<ULONG>(1, ULONG(media->GetResolutionX()) * 10);
    info->ulVertSize = height * 254 / std::max<ULONG>(1, ULONG(media->GetResolutionY()) * 10);
    info->szlPhysSize = SIZEL{media->GetPaperSize().x, media->GetPaperSize().y};
    info->ptlPhysOffset = POINTL{media->GetPrintableOrigin().x, media->GetPrintableOrigin().y};
  } else {
    // No medium for the job's paper: the page has no geometry to report.
    info->ulHorzRes = info->ulVertRes = info->ulHorzSize = info->ulVertSize = 0;
    info->szlPhysSize = SIZEL{0, 0};
    info->ptlPhysOffset = POINTL{0, 0};
  }

  info->xStyleStep = 1;
  info->yStyleStep = 1;
  info->denStyleStep = CosmeticStyleStep(x);
  info->ulDevicePelsDPI = 600;
  info->ulPrimaryOrder = 0;
  info->flHTFlags = HT_FLAG_HAS_BLACK_DYE;
  // Without banding the method ends here, so ulNumPalReg and ciDevice keep whatever the record
  // held on entry.
  if (!IsBanding(0)) {
    info->ulHTOutputFormat = HT_FORMAT_4BPP;
    info->ulHTPatternSize = HT_PATSIZE_6x6_M;
    return 1;
  }
  if (GetColorMode() == 1) {
    info->ulHTOutputFormat = HT_FORMAT_24BPP;
    info->ulNumPalReg = 0;
  } else if (GetPageFlagAnswer() && GetColorMode() != 0) {
    info->ulHTOutputFormat = HT_FORMAT_1BPP;
    info->ulNumPalReg = 2;
  } else {
    info->ulHTOutputFormat = HT_FORMAT_8BPP;
    info->ulNumPalReg = 256;
  }
  info->ulHTPatternSize = HT_PATSIZE_16x16_M;
  info->ciDevice = kDefaultColorInfo;
  if (info->ulNumPalReg) {
    // Both counts take the smaller value: 256 colours with a two-entry palette give 2, and black
    // text with the grey palette also gives 2. In 24-bit mode there is no palette, and the count
    // becomes 0xFFFFFF even for black text.
    info->ulNumColors = info->ulNumPalReg = std::min(info->ulNumColors, info->ulNumPalReg);
  } else {
    info->ulNumColors = 0xFFFFFF;
  }
  return 1;
}

int GDeviceNT::FillDevInfo(DEVINFO* info) {
  LONG x = 0;
  LONG y = 0;
  GetResolution(&x, &y);
  GOSFactory* factory = GOSFactory::Instance();
  uint32_t emf = factory ? factory->GetPrinterDataInt(this, RWWString(kEmfEnableValue), 0) : 0;
  MPersistentObject* printer = GetPrinterAttributes();
  const MPersistentObject* caps = printer ? printer->FindByKey(keys::printer::kCapabilitySets) : nullptr;
  if (emf) {
    // A stored setting of nonzero survives only if the EMF capability set allows spooling; when
    // the printer has no such set, the stored value stands. The application flag below overrides
    // both.
    if (const GCapabilities* emfCaps = CapsAt(caps, capabilities::kEmfSet))
      emf = emfCaps->TestBit(capabilities::kEmfSpooling) ? 1 : 0;
  }
  if (GetAppFlags() & kAppFlagNoEmf) emf = 0;

  // These flags last only when not banding, as the banding branch below replaces them entirely. So
  // emf decides GCAPS_DONTJOURNAL without banding, and journal_ decides it with banding.
  info->flGraphicsCaps = kGraphicsCaps | (emf ? 0 : GCAPS_DONTJOURNAL) |
                         ((GetAppFlags() & kAppFlagGeometricWide) ? GCAPS_GEOMETRICWIDE : 0);
  // Ten points at 72 per inch, negative to ask for character height rather than cell height. The
  // -36 rounds to the nearest pixel, as division truncates toward zero: at 600 dpi, -6036 / 72
  // gives -83.
  LONG height = (-36 - 10 * y) / 72;
  SetFont(info->lfDefaultFont, height, 0x31, "Courier");
  SetFont(info->lfAnsiVarFont, height, 0x22, "Helvetica");
  SetFont(info->lfAnsiFixFont, height, 0x31, "Courier");
  info->cFonts = 0;

  HPALETTE palette = nullptr;
  if (IsBanding(0)) {
    info->cxDither = info->cyDither = 16;
    if (GetColorMode() == 1) {
      info->iDitherFormat = BMF_24BPP;
      // paletteTable_ and paletteSize_ describe the same colours as the palette created beside
      // them and must change with it. They point at static tables, so the device must never free
      // them.
      paletteTable_ = nullptr;
      paletteSize_ = 0;
      palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    } else if (GetPageFlagAnswer() && GetColorMode() != 0) {
      info->iDitherFormat = BMF_1BPP;
      paletteTable_ = kMonoPalette;
      paletteSize_ = 2;
      palette = EngCreatePalette(PAL_INDEXED, 2, const_cast<ULONG*>(kMonoPalette), 0, 0, 0);
    } else {
      info->iDitherFormat = BMF_8BPP;
      paletteTable_ = GreyRamp();
      paletteSize_ = 256;
      palette = EngCreatePalette(PAL_INDEXED, 256, const_cast<ULONG*>(GreyRamp()), 0, 0, 0);
    }
    info->flGraphicsCaps = journal_ ? (kBandingGraphicsCaps | GCAPS_DONTJOURNAL) : kBandingGraphicsCaps;
  } else {
    info->iDitherFormat = BMF_24BPP;
    info->cxDither = info->cyDither = 0;
    paletteTable_ = nullptr;
    paletteSize_ = 0;
    palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  }
  // Without a palette GDI cannot translate colours for this PDEV.
  if (!palette) return 0;
  info->hpalDefault = palette;
  if (record_) record_->palette = palette;
  return 1;
}

// A missing device, a call-order refusal or a failed DEVMODE exchange returns before any of the
// swaps below.
BOOL GDeviceNT::ResetPDEV(GDeviceNT* newDevice) {
  if (!newDevice) return FALSE;
  if (CheckCallOrder(kOrderResetPDEVOld) || newDevice->CheckCallOrder(kOrderResetPDEVNew)) return FALSE;
  if (!ExchangeDevMode(*newDevice)) return FALSE;

  // The job settings change hands; each device deletes what it held, so both go as copies.
  GAttributeComposite* mine = GetJobSettings();
  GAttributeComposite* theirs = newDevice->GetJobSettings();
  // Both copies must exist before either SetJobSettings call, because the first call deletes the
  // settings that mine points to. A side without settings passes on null.
  GAttributeComposite* mineCopy = mine ? DynCast<GAttributeComposite>(mine->DeepCopy()) : nullptr;
  GAttributeComposite* theirsCopy = theirs ? DynCast<GAttributeComposite>(theirs->DeepCopy()) : nullptr;
  SetJobSettings(theirsCopy);
  newDevice->SetJobSettings(mineCopy);
  int textBlack = IsTextBlack();
  SetTextBlack(newDevice->IsTextBlack());
  newDevice->SetTextBlack(textBlack);
  // The fonts realised so far go to the new device's cache; the new device keeps those it has.
  GFontInstanceCache* fonts = GetFontInstanceCache();
  GFontInstanceCache* newFonts = newDevice->GetFontInstanceCache();
  if (fonts && newFonts) fonts->MoveAllTo(newFonts);

  // GDI disables the old PDEV's surface through the record that will reach the new object.
  bool surfaceMoved = surface_ != nullptr;
  newDevice->surface_ = surface_;
  newDevice->surfaceBands_ = surfaceBands_;
  surface_ = nullptr;
  surfaceBands_ = 0;
  engineDevice_ = newDevice->engineDevice_;
  // An empty page in the new band manager means it has no geometry yet, so this object keeps its
  // own.
  if (newDevice->bandManager_.GetPageSize().cx > 0) bandManager_.AdoptGeometry(newDevice->bandManager_);
  SetRenderMode(newDevice->GetRenderMode());

  GPdevRecord* oldRecord = record_;
  GPdevRecord* newRecord = newDevice->record_;
  if (oldRecord && newRecord) {
    // The objects change places under the records: afterwards the new record points to this object
    // and the old record to newDevice, and the record_ pointers below are crossed to match. The
    // palette is not swapped, so each record keeps the one made for it.
    std::swap(oldRecord->serverId, newRecord->serverId);
    std::swap(oldRecord->device, newRecord->device);
  }
  record_ = newRecord;
  newDevice->record_ = oldRecord;

  // In mid-document this object keeps its job state and continues the job under the new PDEV. The
  // other is marked as handed over, and left surface-enabled so that the old surface can still be
  // disabled through it.
  if (GetJobState() == kJobInDocument) {
    pdevState_ = kPdevCompleted;
    newDevice->pdevState_ = kPdevSurfaceEnabled;
    newDevice->SetJobState(kJobHandedOver);
  } else {
    pdevState_ = kPdevCompleted;
    newDevice->SetJobState(kJobIdle);
    // The surface that moved must still be disabled through the new object: with PDEV state 0
    // the call order would refuse DisableSurface and the surface would never be deleted.
    newDevice->pdevState_ = surfaceMoved ? kPdevSurfaceEnabled : kPdevEnabled;
  }
  GPdlDevice::AfterReset();
  return TRUE;
}

// The order check comes first, so a refused call leaves both the PDEV state and the stored engine
// handle as they were.
GStatus GDeviceNT::CompletePDEV(HDEV hdev) {
  GStatus status = CheckCallOrder(kOrderCompletePDEV);
  if (status) return status;
  pdevState_ = kPdevCompleted;
  engineDevice_ = hdev;
  return 0;
}

GStatus GDeviceNT::DisablePDEV() {
  GStatus status = CheckCallOrder(kOrderDisablePDEV);
  if (status) return status;
  // The same SetUpJob and ResetVdpState pair that EnablePDEV runs, so no set-up of the finished
  // job carries over when the state returns to new.
  SetUpJob();
  ResetVdpState();
  SetJobState(kJobNew);
  return 0;
}

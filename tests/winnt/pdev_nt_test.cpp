// The NT device over the Corvane 9100 model: the PDEV records GDI gets in each render mode,
// the device surface, the PDEV reset that moves the job, and the band sent to the device.
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/media.h"
#include "engine/core/value_attribute.h"
#include "engine/graphics/bundle.h"
#include "engine/graphics/raster_operation.h"
#include "os/win32k/eng_objects.h"
#include "tests/support/server_fixture.h"
#include "winnt/device_nt.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr const char16_t* kDriver = u"Corvane 9100 PCL";

// Records the bit-block transfers the band path hands to the device.
class RecordingDeviceNT : public GDeviceNT {
 public:
  using GDeviceNT::GDeviceNT;
  // The factory's makeDevice hook takes a plain function, so this is static. It passes on the
  // identity's handles and names just as the device's own constructor expects them.
  static GDevice* Make(const GPrinterIdentity& identity) {
    return new RecordingDeviceNT(identity.GetPrinterHandle(), identity.GetPrinterName(), identity.GetDriverName(),
                                 identity.GetPortName(), identity.GetGdiDevice());
  }
  BOOL BitBlt(SURFOBJ* source, SURFOBJ*, CLIPOBJ* clip, XLATEOBJ* translation, RECTL* target, POINTL*, POINTL*,
              BRUSHOBJ* brush, POINTL*, ROP4 rop4) override {
    // The target is copied because the caller's rectangle may be gone when the test looks at it.
    // The source stays a pointer, which the tests only compare. 0xFF stands for a call without a
    // clip object.
    blits.push_back(Blit{source, *target, clip ? clip->iDComplexity : BYTE(0xFF),
                         translation ? translation->cEntries : 0, brush ? brush->iSolidColor : kNoBrush, rop4});
    return TRUE;
  }
  // Differs from 0, the colour of black ink, so a missing brush cannot pass for a black one.
  static constexpr ULONG kNoBrush = 0xFFFFFFFEu;
  struct Blit {
    SURFOBJ* source;
    RECTL target;
    BYTE clipComplexity;
    ULONG translationEntries;
    ULONG brushColour;  // the brush's solid colour; kNoBrush without a brush
    ROP4 rop4;
  };
  std::vector<Blit> blits;
};

class NtDeviceTest : public ServerTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because the factory hook below is set on the factory it
    // provides.
    ServerTest::SetUp();
    factory_->makeDevice = &RecordingDeviceNT::Make;
  }
  void TearDown() override {
    for (GPdevRecord* record : records_) {
      // A record owns the palette of its last enable; one that never got that far has none. The
      // records go before the base fixture takes the server down.
      if (record->palette) EngDeletePalette(record->palette);
      delete record;
    }
    ServerTest::TearDown();
  }

  // A device of a new printer of the model, with its PDEV record.
  RecordingDeviceNT* Bind(const std::u16string& name, GPdevRecord** record) {
    GPrinterIdentity* identity = AddPrinter(name, kDriver, TRV_DRIVER_DATA_FILE);
    // The server keeps the identity passed to it, so the fixture holds its own copy for later
    // handles and comparisons.
    identities_.emplace_back(new GPrinterIdentity(*identity));
    // Names the printer of the latest Bind. After two calls, Enable uses the second printer's
    // handles for whichever device it is given.
    identity_ = identities_.back().get();
    uint32_t id = 0;
    // The server takes the identity it is given.
    auto* device = dynamic_cast<RecordingDeviceNT*>(server_->GetDevice(identity, &id));
    *record = new GPdevRecord{id, device, nullptr};
    records_.push_back(*record);
    return device;
  }

  // The job attribute 255 of item 364 chooses the render mode of the next job set-up.
  static void ChooseRenderMode(GDeviceNT* device, int16_t mode) {
    // The settings exist only after a first EnablePDEV, so a device that was never enabled fails
    // here.
    GAttributeComposite* settings = device->GetJobSettings();
    ASSERT_NE(settings, nullptr);
    MPersistentObject* job = settings->FindByKey(keys::settings::kJobAttributes);
    if (!job) {
      job = new GAttributeComposite(keys::settings::kJobAttributes);
      settings->AddChild(job);
    }
    // The removed attribute belongs to the caller, hence the delete, which does nothing when none
    // was found. Without the removal the old value would stay beside the new one under the same
    // key.
    delete job->RemoveDescendantByKey(keys::document::kRenderMode);
    job->AddChild(new GValueAttribute(mode, keys::document::kRenderMode));
  }

  // Calls EnablePDEV as GDI would, without a DEVMODE. The size cjCaps can be made smaller than the
  // record to test a caller with a shorter GDIINFO.
  BOOL Enable(GDeviceNT* device, GPdevRecord* record, GDIINFO* info, DEVINFO* devInfo, ULONG cjCaps = sizeof(GDIINFO)) {
    // The enable puts a new palette into the record, so the one from an earlier enable has to be
    // deleted first or it would be lost.
    if (record->palette) EngDeletePalette(record->palette);
    record->palette = nullptr;
    return device->EnablePDEV(record, nullptr, const_cast<LPWSTR>(u"LPT1:"), 0, nullptr, cjCaps,
                              reinterpret_cast<ULONG*>(info), sizeof(DEVINFO), devInfo, identity_->GetGdiDevice(),
                              nullptr, identity_->GetPrinterHandle());
  }

  // Enables the PDEV in the render mode (a first enable makes the job settings).
  void EnableInMode(GDeviceNT* device, GPdevRecord* record, int16_t mode, GDIINFO* info, DEVINFO* devInfo) {
    // What the first enable writes is thrown away; it is done only so that there are job settings
    // to change. The second enable then reads the chosen mode from them.
    GDIINFO scratch{};
    DEVINFO scratchInfo{};
    ASSERT_TRUE(Enable(device, record, &scratch, &scratchInfo));
    ChooseRenderMode(device, mode);
    *info = GDIINFO{};
    *devInfo = DEVINFO{};
    ASSERT_TRUE(Enable(device, record, info, devInfo));
    ASSERT_EQ(device->GetRenderMode(), mode);
  }

  // Points into identities_, which keeps the copy alive.
  GPrinterIdentity* identity_ = nullptr;
  std::vector<std::unique_ptr<GPrinterIdentity>> identities_;
  std::vector<GPdevRecord*> records_;
};

std::u16string Face(const LOGFONTW& font) { return std::u16string(font.lfFaceName); }

// Letter at 600 dpi: paper 5100 x 6600 pixels, 1/6 inch (100 pixels) margins on every side.
void ExpectLetterGeometry(const GDIINFO& info) {
  EXPECT_EQ(info.ulVersion, 0x401u);
  EXPECT_EQ(info.ulTechnology, DT_RASPRINTER);
  // The printable area: 5100 less two margins of 100 is 4900, and 6600 less 200 is 6400.
  EXPECT_EQ(info.ulHorzRes, 4900u);
  EXPECT_EQ(info.ulVertRes, 6400u);
  // Millimetres, rounded down: 4900 x 254 / 6000 is 207.4, and for the height 270.9 becomes 270,
  // not 271.
  EXPECT_EQ(info.ulHorzSize, 207u);  // 4900 x 254 / 6000
  EXPECT_EQ(info.ulVertSize, 270u);  // 6400 x 254 / 6000
  EXPECT_EQ(info.szlPhysSize.cx, 5100);
  EXPECT_EQ(info.szlPhysSize.cy, 6600);
  EXPECT_EQ(info.ptlPhysOffset.x, 100);
  EXPECT_EQ(info.ptlPhysOffset.y, 100);
  EXPECT_EQ(info.ulLogPixelsX, 600u);
  EXPECT_EQ(info.ulLogPixelsY, 600u);
  EXPECT_EQ(info.ulAspectX, 600u);
  EXPECT_EQ(info.ulAspectY, 600u);
  // The diagonal of a 600 by 600 square, 848.5, also rounded down.
  EXPECT_EQ(info.ulAspectXY, 848u);
  EXPECT_EQ(info.xStyleStep, 1);
  EXPECT_EQ(info.yStyleStep, 1);
  EXPECT_EQ(info.denStyleStep, 24);
  EXPECT_EQ(info.cBitsPixel, 1u);
  EXPECT_EQ(info.cPlanes, 1u);
  EXPECT_EQ(info.flRaster, 0u);
  // The model's text set 127 has bit 11 of the mapped bits (italic simulation); set 126 lacks bit 3.
  EXPECT_EQ(info.flTextCaps, TC_IA_ABLE);
  EXPECT_EQ(info.ulDevicePelsDPI, 600u);
  EXPECT_EQ(info.ulPrimaryOrder, 0u);
  EXPECT_EQ(info.flHTFlags, HT_FLAG_HAS_BLACK_DYE);
}

void ExpectDefaultFonts(const DEVINFO& info) {
  // A negative height is the character height without internal leading. 83 pixels at 600 dpi are
  // 10 points: 10 x 600 / 72 = 83.3.
  EXPECT_EQ(info.lfDefaultFont.lfHeight, -83);
  EXPECT_EQ(info.lfDefaultFont.lfWeight, 400);
  // Fixed pitch (1) with the modern family (0x30); Helvetica's 0x22 below is variable pitch with
  // the swiss family.
  EXPECT_EQ(info.lfDefaultFont.lfPitchAndFamily, 0x31);
  EXPECT_EQ(Face(info.lfDefaultFont), u"Courier");
  EXPECT_EQ(info.lfAnsiVarFont.lfHeight, -83);
  EXPECT_EQ(info.lfAnsiVarFont.lfPitchAndFamily, 0x22);
  EXPECT_EQ(Face(info.lfAnsiVarFont), u"Helvetica");
  EXPECT_EQ(info.lfAnsiFixFont.lfPitchAndFamily, 0x31);
  EXPECT_EQ(Face(info.lfAnsiFixFont), u"Courier");
  EXPECT_EQ(info.cFonts, 0u);
}

TEST_F(NtDeviceTest, DirectModeRecordsForLetterAt600Dpi) {
  GPdevRecord* record = nullptr;
  RecordingDeviceNT* device = Bind(u"First", &record);
  ASSERT_NE(device, nullptr);
  GDIINFO info;
  DEVINFO devInfo;
  EnableInMode(device, record, kRenderDirect, &info, &devInfo);
  ExpectLetterGeometry(info);
  EXPECT_EQ(info.ulNumColors, 256u);
  EXPECT_EQ(info.ulHTOutputFormat, HT_FORMAT_4BPP);
  EXPECT_EQ(info.ulHTPatternSize, HT_PATSIZE_6x6_M);
  EXPECT_EQ(info.ulNumPalReg, 0u);
  EXPECT_EQ(info.ciDevice.Red.x, 0) << "no colour information without banding";

  // No "EMFEnable" printer data: EMF is not allowed, so GDI is told not to journal.
  EXPECT_EQ(devInfo.flGraphicsCaps, 8477u);
  ExpectDefaultFonts(devInfo);
  EXPECT_EQ(devInfo.iDitherFormat, BMF_24BPP);
  EXPECT_EQ(devInfo.cxDither, 0);
  EXPECT_EQ(devInfo.cyDither, 0);
  ASSERT_NE(devInfo.hpalDefault, nullptr);
  // The palette is entered in the record too, and through it the fixture finds the palette to
  // delete.
  EXPECT_EQ(record->palette, devInfo.hpalDefault);
  EXPECT_EQ(EngHostPaletteMode(devInfo.hpalDefault), PAL_BGR);
  EXPECT_EQ(device->GetJobState(), kJobIdle);
  EXPECT_EQ(device->GetPdevState(), kPdevEnabled);
  EXPECT_EQ(device->GetPortName(), RWWString(u"LPT1:"));
}

TEST_F(NtDeviceTest, EmfEnableWithThePrintersCapabilityAllowsJournaling) {
  GPdevRecord* record = nullptr;
  RecordingDeviceNT* device = Bind(u"First", &record);
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(factory_->SetPrinterDataInt(device, RWWString(u"EMFEnable"), 1));
  GDIINFO info;
  DEVINFO devInfo;
  EnableInMode(device, record, kRenderDirect, &info, &devInfo);
  // 8477 less 0x2000, the bit that tells GDI not to journal; the other capabilities stay as they
  // are.
  EXPECT_EQ(devInfo.flGraphicsCaps, 285u);
}

// The render mode and the capability bits expected for it; all other values are the same for both
// banding modes.
struct BandingCase {
  int16_t mode;
  ULONG graphicsCaps;
};

class NtDeviceBanding : public NtDeviceTest, public ::testing::WithParamInterface<BandingCase> {};

TEST_P(NtDeviceBanding, BandingModesDrawThroughAn8BitGreyBitmap) {
  const BandingCase& c = GetParam();
  GPdevRecord* record = nullptr;
  RecordingDeviceNT* device = Bind(u"First", &record);
  ASSERT_NE(device, nullptr);
  GDIINFO info;
  DEVINFO devInfo;
  EnableInMode(device, record, c.mode, &info, &devInfo);
  ExpectLetterGeometry(info);
  EXPECT_EQ(info.ulHTOutputFormat, HT_FORMAT_8BPP);
  EXPECT_EQ(info.ulHTPatternSize, HT_PATSIZE_16x16_M);
  EXPECT_EQ(info.ulNumPalReg, 256u);
  EXPECT_EQ(info.ulNumColors, 256u);
  const COLORINFO& ci = info.ciDevice;
  // COLORINFO holds its values in ten-thousandths, so 10000 stands for 1.0 and 6810 for 0.681.
  EXPECT_EQ(ci.Red.x, 6810);
  EXPECT_EQ(ci.Red.y, 3050);
  EXPECT_EQ(ci.Green.y, 6550);
  EXPECT_EQ(ci.Blue.y, 500);
  EXPECT_EQ(ci.AlignmentWhite.x, 3324);
  EXPECT_EQ(ci.AlignmentWhite.Y, 10000);
  EXPECT_EQ(ci.BlueGamma, 10000);
  EXPECT_EQ(ci.MagentaInCyanDye, 1422);
  EXPECT_EQ(ci.MagentaInYellowDye, 248);

  EXPECT_EQ(devInfo.flGraphicsCaps, c.graphicsCaps);
  ExpectDefaultFonts(devInfo);
  EXPECT_EQ(devInfo.iDitherFormat, BMF_8BPP);
  EXPECT_EQ(devInfo.cxDither, 16);
  EXPECT_EQ(devInfo.cyDither, 16);
  ASSERT_NE(devInfo.hpalDefault, nullptr);
  EXPECT_EQ(EngHostPaletteMode(devInfo.hpalDefault), PAL_INDEXED);
  // The palette is a grey ramp in which entry i has i in all three components: 128 gives 0x808080.
  ULONG colours[256] = {};
  ASSERT_EQ(EngHostPaletteColors(devInfo.hpalDefault, 0, 256, colours), 256u);
  EXPECT_EQ(colours[0], 0x000000u);
  EXPECT_EQ(colours[128], 0x808080u);
  EXPECT_EQ(colours[255], 0xFFFFFFu);
  EXPECT_EQ(device->MapPaletteIndex(3), 0x030303u);
  // An index past the last entry answers white instead of reading beyond the palette.
  EXPECT_EQ(device->MapPaletteIndex(256), 0xFFFFFFu);
}

// Banding when needed journals (0x2000 added); always banding does not.
INSTANTIATE_TEST_SUITE_P(Modes, NtDeviceBanding,
                         ::testing::Values(BandingCase{kRenderBandWhenNeeded, 0x2430},
                                           BandingCase{kRenderAlwaysBand, 0x430}));

TEST_F(NtDeviceTest, GdiInfoIsWrittenOnlyUpToTheCallersSize) {
  GPdevRecord* record = nullptr;
  RecordingDeviceNT* device = Bind(u"First", &record);
  ASSERT_NE(device, nullptr);
  // The caller's record ends just before this field, as if it had been built with a shorter
  // GDIINFO.
  const size_t given = offsetof(GDIINFO, ulLogPixelsX);
  // The filler makes a write past the given size visible: behind that point each byte must still
  // be 0xAB.
  std::vector<uint8_t> buffer(sizeof(GDIINFO), 0xAB);
  DEVINFO devInfo{};
  ASSERT_TRUE(Enable(device, record, reinterpret_cast<GDIINFO*>(buffer.data()), &devInfo, ULONG(given)));
  GDIINFO written;
  std::memcpy(&written, buffer.data(), sizeof written);
  EXPECT_EQ(written.ulTechnology, DT_RASPRINTER);
  EXPECT_EQ(written.ulHorzRes, 4900u);
  for (size_t i = given; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xAB) << "byte " << i;
}

TEST_F(NtDeviceTest, DirectSurfaceHooksTheDrawingCallsAtThePaperSize) {
  GPdevRecord* record = nullptr;
  RecordingDeviceNT* device = Bind(u"First", &record);
  ASSERT_NE(device, nullptr);
  GDIINFO info;
  DEVINFO devInfo;
  EnableInMode(device, record, kRenderDirect, &info, &devInfo);
  HDEV hdev = identity_->GetGdiDevice();
  // The surface depends on the HDEV that CompletePDEV hands over, which is why the order of the
  // two calls is enforced.
  EXPECT_EQ(device->EnableSurface(), nullptr) << "refused before CompletePDEV";
  ASSERT_EQ(device->CompletePDEV(hdev), 0);
  size_t before = EngHostLiveSurfaces();
  HSURF surface = device->EnableSurface();
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(device->GetPdevState(), kPdevSurfaceEnabled);
  // The banding surface's mask, 0x47B, differs in two bits: 0x80 is set here but not there, and
  // 0x10 the other way round.
  EXPECT_EQ(EngHostSurfaceHooks(surface), 0x4EBu);
  EXPECT_FALSE(EngHostIsBandingSurface(surface));
  SURFOBJ* so = EngLockSurface(surface);
  ASSERT_NE(so, nullptr);
  EXPECT_EQ(so->iType, STYPE_DEVICE);
  EXPECT_EQ(so->iBitmapFormat, BMF_24BPP);
  // The surface covers the whole paper, not just the printable 4900 x 6400 that GDIINFO reports.
  EXPECT_EQ(so->sizlBitmap.cx, 5100);
  EXPECT_EQ(so->sizlBitmap.cy, 6600);
  EXPECT_EQ(so->hdev, hdev);
  // The lock has to be given back before DisableSurface deletes the surface.
  EngUnlockSurface(so);
  device->DisableSurface();
  EXPECT_EQ(device->GetSurface(), nullptr);
  // The state goes back one step only, to completed, so a surface can be enabled again without
  // another CompletePDEV.
  EXPECT_EQ(device->GetPdevState(), kPdevCompleted);
  EXPECT_EQ(EngHostLiveSurfaces(), before);
  EXPECT_EQ(device->DisablePDEV(), 0);
  // Disabling the PDEV takes the job from idle back to new, the state before a first enable.
  EXPECT_EQ(device->GetJobState(), kJobNew);
}

TEST_F(NtDeviceTest, AlwaysBandingSurfaceIsMarkedAndItsBandReachesTheDeviceAsOneBlit) {
  GPdevRecord* record = nullptr;
  RecordingDeviceNT* device = Bind(u"First", &record);
  ASSERT_NE(device, nullptr);
  GDIINFO info;
  DEVINFO devInfo;
  EnableInMode(device, record, kRenderAlwaysBand, &info, &devInfo);
  ASSERT_EQ(device->CompletePDEV(identity_->GetGdiDevice()), 0);
  HSURF surface = device->EnableSurface();
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(EngHostSurfaceHooks(surface), 0x47Bu);
  EXPECT_TRUE(EngHostIsBandingSurface(surface));
  GBandManagerNT& bands = device->GetBandManager();
  EXPECT_EQ(bands.GetFormat(), BMF_8BPP);
  // Letter in 8 bpp: 6600 / 3 = 2200, down to 2192 rows; four bands.
  EXPECT_EQ(bands.GetBandHeight(), 2192);
  // 2192 is 137 x 16, the largest multiple of 16 within 2200. Three bands cover 6576 rows, so the
  // last 24 of the 6600 need a fourth.
  EXPECT_EQ(bands.GetBandCount(), 4u);

  GRealPoint unscaled(GReal(1.0f), GReal(1.0f));
  POINTL origin;
  // The first call only starts band one, and nothing has been drawn into it yet, so no transfer
  // may happen. The second call ends that band, sends it and moves on.
  EXPECT_EQ(bands.NextBand(&origin, unscaled), kBandFirstStarted);
  EXPECT_TRUE(device->blits.empty());
  EXPECT_EQ(bands.NextBand(&origin, unscaled), kBandContinue);
  ASSERT_EQ(device->blits.size(), 1u);
  const RecordingDeviceNT::Blit& blit = device->blits[0];
  // 0x88 in both halves is source AND destination, so white pixels of the band leave the page as
  // it is and black ones print.
  EXPECT_EQ(blit.rop4, 0x8888u);
  EXPECT_EQ(blit.source, bands.GetBandSurface());
  EXPECT_EQ(blit.target.top, 0);
  EXPECT_EQ(blit.target.bottom, 2192);
  // The band stops at the page's printable width (Letter's 5100 less two 100-dot margins).
  EXPECT_EQ(blit.target.right, 4900);
  EXPECT_EQ(blit.clipComplexity, DC_RECT);
  // One entry for each of the 256 grey levels of the 8-bit band.
  EXPECT_EQ(blit.translationEntries, 256u);
  // The band goes in black ink: a generator that prints it as a mask paints it in the brush.
  EXPECT_EQ(blit.brushColour, 0u);

  size_t live = EngHostLiveSurfaces();
  device->DisableSurface();
  EXPECT_EQ(EngHostLiveSurfaces(), live - 2) << "the device surface and the band bitmap";
}

// One state of the old device at the moment of the reset, with the job and PDEV states expected
// after the reset and after the moved surface is disabled.
struct ResetCase {
  const char* name;
  bool inDocument;
  int32_t oldJobStateAfter;
  int32_t newJobStateAfter;
  int32_t newPdevStateAfter;
  int32_t newPdevStateAfterDisable;
};

class NtDeviceReset : public NtDeviceTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(NtDeviceReset, TheJobMovesAndTheMovedSurfaceCanStillBeDisabled) {
  const ResetCase& c = GetParam();
  GPdevRecord* oldRecord = nullptr;
  RecordingDeviceNT* oldDevice = Bind(u"First", &oldRecord);
  GPdevRecord* newRecord = nullptr;
  RecordingDeviceNT* newDevice = Bind(u"Second", &newRecord);
  ASSERT_NE(oldDevice, nullptr);
  ASSERT_NE(newDevice, nullptr);
  ASSERT_NE(oldDevice, newDevice);
  GDIINFO info;
  DEVINFO devInfo;
  // The old PDEV bands and the new one draws directly, so the render mode checked after the reset
  // shows whose settings the job has taken over.
  EnableInMode(oldDevice, oldRecord, kRenderAlwaysBand, &info, &devInfo);
  ASSERT_EQ(oldDevice->CompletePDEV(identity_->GetGdiDevice()), 0);
  HSURF surface = oldDevice->EnableSurface();
  ASSERT_NE(surface, nullptr);
  EnableInMode(newDevice, newRecord, kRenderDirect, &info, &devInfo);
  ASSERT_EQ(newDevice->CompletePDEV(identity_->GetGdiDevice()), 0);
  // A mark in the new PDEV's job settings shows where they end up.
  newDevice->GetJobSettings()->AddChild(new GValueAttribute(int16_t(77), 9999));
  // The records trade places in the reset, so the ids have to be noted before it.
  uint32_t oldId = oldRecord->serverId;
  uint32_t newId = newRecord->serverId;
  if (c.inDocument) {
    // A document is open with a page ready: the device must keep the job, while the other ends up
    // as handed over.
    oldDevice->SetJobState(kJobInDocument);
    oldDevice->SetPageReady(1);
  } else {
    // Between documents the call order takes a reset only of a completed PDEV; this one still
    // holds the surface it enabled.
    oldDevice->SetPdevState(kPdevCompleted);
  }
  size_t live = EngHostLiveSurfaces();

  ASSERT_TRUE(oldDevice->ResetPDEV(newDevice));
  // GDI's new PDEV reaches the device that keeps the document; its old PDEV the other one.
  EXPECT_EQ(newRecord->device, oldDevice);
  EXPECT_EQ(newRecord->serverId, oldId);
  EXPECT_EQ(oldRecord->device, newDevice);
  EXPECT_EQ(oldRecord->serverId, newId);
  EXPECT_EQ(oldDevice->GetRecord(), newRecord);
  EXPECT_EQ(newDevice->GetRecord(), oldRecord);
  EXPECT_EQ(oldDevice->GetRenderMode(), kRenderDirect) << "the new PDEV's render mode";
  ASSERT_NE(oldDevice->GetJobSettings(), nullptr);
  EXPECT_NE(oldDevice->GetJobSettings()->FindByKey(9999), nullptr);
  EXPECT_EQ(newDevice->GetJobSettings()->FindByKey(9999), nullptr);
  EXPECT_EQ(oldDevice->GetSurface(), nullptr);
  // The surface belongs to GDI's old PDEV, so it moves to the device which the old record now
  // reaches. Otherwise GDI's disable would miss it and the surface would stay alive.
  EXPECT_EQ(newDevice->GetSurface(), surface);
  EXPECT_EQ(oldDevice->GetPdevState(), kPdevCompleted);
  EXPECT_EQ(oldDevice->GetJobState(), c.oldJobStateAfter);
  EXPECT_EQ(newDevice->GetJobState(), c.newJobStateAfter);
  EXPECT_EQ(newDevice->GetPdevState(), c.newPdevStateAfter);

  // GDI disables the old PDEV's surface and then the old PDEV, through the old record.
  oldRecord->device->DisableSurface();
  EXPECT_EQ(newDevice->GetSurface(), nullptr) << c.name;
  EXPECT_EQ(EngHostLiveSurfaces(), live - 1) << c.name << ": the moved surface is deleted";
  // Where the disable leads depends on the case: to completed between documents, but to enabled
  // after a job was handed over.
  EXPECT_EQ(newDevice->GetPdevState(), c.newPdevStateAfterDisable);
  // The handed-over state does not block this, whereas a device that is still inside a document
  // refuses with 401.
  EXPECT_EQ(oldRecord->device->DisablePDEV(), 0) << c.name;
  // And enables the new PDEV's surface on the device that kept the job.
  if (!c.inDocument) {
    // The device that kept the job is now completed and without a surface, so it must accept an
    // enable through GDI's new record.
    HSURF fresh = newRecord->device->EnableSurface();
    EXPECT_NE(fresh, nullptr);
    newRecord->device->DisableSurface();
  }
}

INSTANTIATE_TEST_SUITE_P(States, NtDeviceReset,
                         ::testing::Values(ResetCase{"between documents", false, kJobIdle, kJobIdle,
                                                     kPdevSurfaceEnabled, kPdevCompleted},
                                           ResetCase{"inside a document", true, kJobInDocument, kJobHandedOver,
                                                     kPdevSurfaceEnabled, kPdevEnabled}));

TEST_F(NtDeviceTest, ResetIsRefusedWhenTheNewPdevIsNotCompleted) {
  GPdevRecord* oldRecord = nullptr;
  RecordingDeviceNT* oldDevice = Bind(u"First", &oldRecord);
  GPdevRecord* newRecord = nullptr;
  RecordingDeviceNT* newDevice = Bind(u"Second", &newRecord);
  GDIINFO info;
  DEVINFO devInfo;
  EnableInMode(oldDevice, oldRecord, kRenderDirect, &info, &devInfo);
  ASSERT_EQ(oldDevice->CompletePDEV(identity_->GetGdiDevice()), 0);
  EnableInMode(newDevice, newRecord, kRenderDirect, &info, &devInfo);
  // The new PDEV was enabled but CompletePDEV was not called on it. The refusal has to come before
  // anything is exchanged, as the unchanged records show.
  EXPECT_FALSE(oldDevice->ResetPDEV(newDevice));
  EXPECT_EQ(oldRecord->device, oldDevice);
  EXPECT_EQ(newRecord->device, newDevice);
}

TEST_F(NtDeviceTest, DisableInADocumentIsRefusedAndChangesNothing) {
  GPdevRecord* record = nullptr;
  RecordingDeviceNT* device = Bind(u"First", &record);
  GDIINFO info;
  DEVINFO devInfo;
  EnableInMode(device, record, kRenderDirect, &info, &devInfo);
  device->SetJobState(kJobInDocument);
  // Any result other than 0 is a refusal. The job state must survive it, because the document is
  // still being printed.
  EXPECT_EQ(device->DisablePDEV(), 401);
  EXPECT_EQ(device->GetJobState(), kJobInDocument);
}

TEST_F(NtDeviceTest, IdentityAndRebindingFollowThePrinter) {
  GPdevRecord* record = nullptr;
  RecordingDeviceNT* device = Bind(u"First", &record);
  GDIINFO info;
  DEVINFO devInfo;
  EnableInMode(device, record, kRenderDirect, &info, &devInfo);
  // The device makes a new identity for each request and the caller deletes it.
  std::unique_ptr<GPrinterIdentity> identity(device->GetPrinterIdentity());
  ASSERT_NE(identity, nullptr);
  EXPECT_TRUE(identity->IsEqual(*identity_));
  EXPECT_NE(device->GetDevMode(), nullptr);

  GPrinterIdentity* second = AddPrinter(u"Second", kDriver, TRV_DRIVER_DATA_FILE);
  // Binds the device to another printer: name and handles are taken over from the identity, which
  // remains the caller's and is deleted at the end of the test.
  device->Invalidate(*second);
  RWWString name;
  HANDLE printer = nullptr;
  HDEV gdi = nullptr;
  device->GetPrinterHandles(&name, &printer, &gdi);
  EXPECT_EQ(name, RWWString(u"Second"));
  EXPECT_EQ(printer, second->GetPrinterHandle());
  EXPECT_EQ(gdi, second->GetGdiDevice());
  EXPECT_EQ(device->GetDevMode(), nullptr) << "another printer's DEVMODE object is dropped";
  delete second;
}

struct RopCase {
  ULONG rop3;
  // Whether the ROP3 has a ROP2 at all. Where it is 0, the rop2 field is not looked at.
  int known;
  ULONG rop2;
};

class RasterOperationMap : public ::testing::TestWithParam<RopCase> {};

TEST_P(RasterOperationMap, Rop3ToRop2AndBack) {
  const RopCase& c = GetParam();
  // A value that no ROP2 has, so the test can tell an untouched result from one that was written.
  ULONG rop2 = 0xDEAD;
  EXPECT_EQ(GDeviceNT::Rop3ToRop2(c.rop3, &rop2), c.known);
  EXPECT_EQ(rop2, c.known ? c.rop2 : 0xDEADu) << "untouched when there is no ROP2";
  if (c.known) {
    // Only the low byte of a ROP3 counts: 0x1F0 gives 13 like 0xF0, and the way back yields 0xF0.
    EXPECT_EQ(GDeviceNT::Rop2ToRop3(c.rop2), c.rop3 & 0xFF);
  }
}

// A ROP2 mixes pen and destination only. 0x66 and 0xCC also depend on the source, so they have no
// counterpart, while 0x5A, pattern XOR destination, is 7.
INSTANTIATE_TEST_SUITE_P(Table, RasterOperationMap,
                         ::testing::Values(RopCase{0x00, 1, 1}, RopCase{0x05, 1, 2}, RopCase{0x50, 1, 5},
                                           RopCase{0x5A, 1, 7}, RopCase{0xAA, 1, 11}, RopCase{0xF0, 1, 13},
                                           RopCase{0xFF, 1, 16}, RopCase{0x66, 0, 0}, RopCase{0xCC, 0, 0},
                                           RopCase{0x1F0, 1, 13}));

TEST(RasterOperation, UnknownRop2CodesBecomePatternCopyAndMixesKeepWhite) {
  EXPECT_EQ(GDeviceNT::Rop2ToRop3(13), 0xF0);
  // ROP2 codes run from 1 to 16. Values outside, such as 99 and 0, fall back to the pattern copy
  // 0xF0, which 13 gives by right.
  EXPECT_EQ(GDeviceNT::Rop2ToRop3(99), 0xF0);
  EXPECT_EQ(GDeviceNT::Rop2ToRop3(0), 0xF0);
}

TEST_F(NtDeviceTest, BundlesCarryTheRasterOperationOfTheMixOrOfTheWatermark) {
  GPdevRecord* record = nullptr;
  RecordingDeviceNT* device = Bind(u"First", &record);
  GDIINFO info;
  DEVINFO devInfo;
  EnableInMode(device, record, kRenderDirect, &info, &devInfo);
  struct Case {
    int watermark;
    // The low byte is the foreground ROP2 and the high byte the background one. Both are mapped
    // separately: 0x0B0D gives 0xAA for 11 and 0xF0 for 13, together 0xAAF0.
    MIX mix;
    int hasOperation;
    uint16_t rop;
  };
  const Case cases[] = {
      {0, 0x0D0D, 1, 0xF0F0},  // R2_COPYPEN both ways
      {0, 0x0B0D, 1, 0xAAF0},  // R2_NOP in the background
      {0, 0x1010, 1, 0xFFFF},  // R2_WHITE is 16, not 0
      {0, 0xFFFF, 0, 0},       // no mix: no raster operation
      {1, 0x0D0D, 1, 0xA0F0},  // the PCL generator's copy pen, 0xA0 over it
      {1, 0xFFFF, 1, 0xA0F0},
  };
  for (const Case& c : cases) {
    // With the watermark on, the mix no longer matters: the copy pen and the missing mix both give
    // 0xA0F0.
    device->SetWatermarkMode(c.watermark);
    std::unique_ptr<GGraphicBundle> bundle(
        device->MakeGraphicBundle(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, c.mix));
    ASSERT_NE(bundle, nullptr);
    GRasterOperation* operation = bundle->GetRasterOperation();
    ASSERT_EQ(operation != nullptr, c.hasOperation != 0) << std::hex << c.mix;
    if (!operation) continue;
    EXPECT_EQ(operation->GetRop(), c.rop) << std::hex << c.mix;
    EXPECT_EQ(operation->GetRopKind(), kRopForeBack);
  }
  device->SetWatermarkMode(1);
  // This bundle is made without a mix, so it has a raster operation only while the watermark is
  // on; the plain one further down has none.
  std::unique_ptr<GGraphicBundle> text(device->MakeClipBrushBundle(nullptr, nullptr));
  ASSERT_NE(text, nullptr);
  ASSERT_NE(text->GetRasterOperation(), nullptr);
  EXPECT_EQ(text->GetRasterOperation()->GetRop(), 0xA0F0);
  device->SetWatermarkMode(0);
  std::unique_ptr<GGraphicBundle> plain(device->MakeClipBrushBundle(nullptr, nullptr));
  EXPECT_EQ(plain->GetRasterOperation(), nullptr);
}

TEST_F(NtDeviceTest, TheKernelFactoryMakesNtDevicesAndAbortFollowsTheFlag) {
  GPrinterIdentity* identity = AddPrinter(u"First", kDriver, TRV_DRIVER_DATA_FILE);
  // The class name in the call bypasses the fixture's own override, which would make a recording
  // device. The factory does not take the identity, so the test deletes it.
  std::unique_ptr<GDevice> made(factory_->GOSFactoryNT::CreateDevice(identity));
  auto* device = dynamic_cast<GDeviceNT*>(made.get());
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->GetPrinterName(), RWWString(u"First"));
  EXPECT_EQ(device->GetDevicePrinterHandle(), identity->GetPrinterHandle());
  EXPECT_EQ(device->GetDeviceGdiHandle(), identity->GetGdiDevice());
  EXPECT_EQ(factory_->GOSFactoryNT::CreateDevice(nullptr), nullptr);
  EXPECT_EQ(device->IsAborted(), 0);
  device->SetAborted(1);
  EXPECT_EQ(device->IsAborted(), 1);
  delete identity;
}

struct FlagCase {
  const char* name;
  uint32_t appFlags;
  int16_t mode;
  // 0 leaves the printer data without the value rather than storing a 0.
  uint32_t emfEnable;
  ULONG graphicsCaps;
  ULONG bitsPerPixel;
};

class NtDeviceAppFlags : public NtDeviceTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(NtDeviceAppFlags, ApplicationFlagsShapeTheRecords) {
  const FlagCase& c = GetParam();
  GPdevRecord* record = nullptr;
  RecordingDeviceNT* device = Bind(u"First", &record);
  ASSERT_NE(device, nullptr);
  if (c.emfEnable) {
    ASSERT_TRUE(factory_->SetPrinterDataInt(device, RWWString(u"EMFEnable"), c.emfEnable));
  }
  GDIINFO info;
  DEVINFO devInfo;
  EnableInMode(device, record, c.mode, &info, &devInfo);
  // A PDEV enabled again without a DEVMODE keeps the DEVMODE object and its flags.
  device->SetAppFlags(c.appFlags);
  // Clearing both records makes sure that the values checked come from the enable with the flags
  // and not from the one before.
  info = GDIINFO{};
  devInfo = DEVINFO{};
  ASSERT_TRUE(Enable(device, record, &info, &devInfo));
  // Wide pens add 2: 8477 becomes 8479 and 285 becomes 287. The flag 0x20 gives 8477 even though
  // the printer data allows EMF.
  EXPECT_EQ(devInfo.flGraphicsCaps, c.graphicsCaps) << c.name;
  EXPECT_EQ(info.cBitsPixel, c.bitsPerPixel) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, NtDeviceAppFlags,
                         ::testing::Values(FlagCase{"geometric wide pens", 0x4, kRenderDirect, 0, 8479, 1},
                                           FlagCase{"no EMF overrides the printer data", 0x20, kRenderDirect, 1, 8477,
                                                    1},
                                           FlagCase{"EMF allowed, wide pens", 0x4, kRenderDirect, 1, 287, 1},
                                           FlagCase{"eight-bit colour", 0x80000, kRenderDirect, 0, 8477, 8},
                                           FlagCase{"journal flag while always banding", 0x200000 | 0x2000000,
                                                    kRenderAlwaysBand, 0, 0x2430, 1}));

TEST_F(NtDeviceTest, PrintableAreaOfTheJobsPaperCodes) {
  GPdevRecord* record = nullptr;
  RecordingDeviceNT* device = Bind(u"First", &record);
  GDIINFO info;
  DEVINFO devInfo;
  EnableInMode(device, record, kRenderDirect, &info, &devInfo);
  struct Case {
    int16_t id;
    uint16_t resolution;
    int32_t orientation;
    int16_t width, height;
  };
  // Letter is paper code 1 and A4 code 23 in the model; sizes in pixels of the resolution.
  for (Case c : {Case{1, 600, 0, 5100, 6600}, Case{1, 300, 90, 3300, 2550}, Case{23, 600, 0, 4960, 7015}}) {
    std::unique_ptr<GMedia> media(device->GetPrintableArea(c.id, c.resolution, c.resolution, c.orientation));
    ASSERT_NE(media, nullptr) << c.id;
    EXPECT_EQ(media->GetPaperSize().x, c.width) << c.id;
    EXPECT_EQ(media->GetPaperSize().y, c.height) << c.id;
    EXPECT_EQ(media->GetPaperId(), c.id);
  }
  // A paper code the model does not have gives null, so callers must check before they use the
  // media.
  EXPECT_EQ(device->GetPrintableArea(9999, 600, 600, 0), nullptr);
  std::unique_ptr<GMedia> job(device->GetMediaInfo(1));
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->GetResolutionX(), 600);
}

}  // namespace

// DrvEnableDriver and DrvDisableDriver: the checks before the table is handed out, the table
// itself, the singletons they make and undo, and the entries that find no device.
#include "engine/devices/drvrsrvr.h"
#include "engine/fonts/ttflpool.h"
#include "engine/services/provider.h"
#include "engine/services/spooler_provider.h"
#include "os/win32k/eng_surface.h"
#include "winnt/ddi_entry.h"
#include "winnt/device_nt.h"
#include "winnt/kernel_start.h"
#include "winnt/os_factory_nt.h"
#include "winnt/truetype_font_file_pool_nt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <stdexcept>

// The allocation size that non-throwing new refuses while a test sets it (0: none).  It stands
// in for a heap too short for one object.
static size_t gRefusedNothrowSize = 0;

// Replaces the global non-throwing new for the whole test program. Only a request of exactly
// gRefusedNothrowSize bytes is refused, so one chosen class can fail to allocate while the rest
// succeed. Other sizes go through the throwing new.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (gRefusedNothrowSize != 0 && size == gRefusedNothrowSize) return nullptr;
  try {
    // A bad_alloc from here must not leave a noexcept function, which would end the program. The
    // catch turns it into the null that callers of this form test for.
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

namespace {

// Set by a test to make the runtime's start throw, as a failing static initialiser would.
bool gThrowAtRuntimeStart = false;
void MaybeThrow() {
  if (gThrowAtRuntimeStart) throw std::runtime_error("initialiser failed");
}
// Constructed before any test runs, so the function is in place for every start. The flag alone
// decides whether a start fails.
kmrt::RuntimeInitialiser throwingInitialiser(&MaybeThrow);

// The iFunc values by position: position 0 holds 0, position 6 holds 35 and the last, position 25,
// holds 13. Adding, dropping or moving an entry in the driver's table has to be matched here.
const ULONG kTableOrder[] = {0,  7,  1,  2,  3,  4,  35, 34, 33, 32, 12, 14, 15,
                             16, 17, 18, 20, 19, 23, 43, 47, 24, 25, 57, 58, 13};

// Fills the record with marker values, so that a refused enable which still wrote to it shows up
// as a changed field.
DRVENABLEDATA Untouched() {
  DRVENABLEDATA data;
  data.iDriverVersion = 0xDEAD;
  data.c = 0xBEEF;
  data.pdrvfn = nullptr;
  return data;
}

class DdiEnableTest : public ::testing::Test {
 protected:
  // The flag is set before the call, because an enable that is refused or fails still has to be
  // paired with a DrvDisableDriver.
  BOOL Enable(ULONG version, ULONG size, DRVENABLEDATA* data) {
    started_ = true;
    return DrvEnableDriver(version, size, data);
  }
  // The throw flag is cleared first, so it can't reach the disable or the next test. The checks
  // run after each test that left the driver started, so a failed enable must be undone as
  // completely as a good one.
  void TearDown() override {
    gThrowAtRuntimeStart = false;
    if (!started_) return;
    DrvDisableDriver();
    EXPECT_EQ(GOSFactory::Instance(), nullptr);
    EXPECT_EQ(GDriverServer::Instance(), nullptr);
  }
  bool started_ = false;
};

TEST_F(DdiEnableTest, RefusesAnOldEngineBeforeWritingTheTable) {
  DRVENABLEDATA data = Untouched();
  // 0x1FFFF is one below 0x20000, the lowest version the other tests enable with.
  EXPECT_FALSE(Enable(0x1FFFF, sizeof data, &data));
  EXPECT_EQ(data.iDriverVersion, 0xDEADu);
  EXPECT_EQ(data.c, 0xBEEFu);
  EXPECT_EQ(GDriverServer::Instance(), nullptr);
}

TEST_F(DdiEnableTest, RefusesARecordTooSmallForTheTable) {
  // With an 8-byte pointer the record takes 4 + 4 + 8 = 16 bytes. So 12, enough for two counts and
  // a 4-byte pointer, must be refused just like 15.
  for (ULONG size : {0u, 11u, 12u, static_cast<ULONG>(sizeof(DRVENABLEDATA) - 1)}) {
    DRVENABLEDATA data = Untouched();
    EXPECT_FALSE(Enable(0x20000, size, &data)) << size;
    EXPECT_EQ(data.c, 0xBEEFu) << size;
    // Every enable, refused or not, starts the runtime; GDI unloads the image after each.
    DrvDisableDriver();
    // The loop has already disabled the driver, so TearDown must not do it a second time.
    started_ = false;
  }
}

TEST_F(DdiEnableTest, HandsOutTheTableOfTwentySixInOrder) {
  DRVENABLEDATA data = Untouched();
  ASSERT_TRUE(Enable(0x20000, sizeof data, &data));
  EXPECT_EQ(data.iDriverVersion, 0x20000u);
  // Fatal on a mismatch, because the loop below reads 26 entries whatever the count says.
  ASSERT_EQ(data.c, 26u);
  ASSERT_NE(data.pdrvfn, nullptr);
  for (ULONG i = 0; i < 26; ++i) {
    EXPECT_EQ(data.pdrvfn[i].iFunc, kTableOrder[i]) << "position " << i;
    EXPECT_NE(data.pdrvfn[i].pfn, nullptr) << "position " << i;
  }
  // The loop only shows that each pointer is set. These two lookups show that an index leads to
  // its own entry.
  EXPECT_EQ(FindDrvFunction(data, INDEX_DrvStartPage), reinterpret_cast<PFN>(&DrvStartPage));
  EXPECT_EQ(FindDrvFunction(data, INDEX_DrvDitherColor), reinterpret_cast<PFN>(&DrvDitherColor));
}

TEST_F(DdiEnableTest, MakesTheSingletonsAndDisableUndoesThem) {
  DRVENABLEDATA data = Untouched();
  ASSERT_TRUE(Enable(0x30000, sizeof data, &data));
  // The cast gives null for a missing factory and for one of another class, so one check covers
  // both.
  GOSFactoryNT* factory = dynamic_cast<GOSFactoryNT*>(GOSFactory::Instance());
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->GetEngineVersion(), 0x30000u);
  EXPECT_NE(GDriverServer::Instance(), nullptr);
  EXPECT_NE(dynamic_cast<GTTFontFilePoolNT*>(GTTFontFilePool::GetInstance()), nullptr);
  EXPECT_NE(dynamic_cast<GSpoolerProvider*>(GProviderRegistry::Instance().Find(RWWString(kBasicSpoolerName))), nullptr);
  // Disabled by hand, so that the state afterwards can be looked at inside the test.
  DrvDisableDriver();
  started_ = false;
  EXPECT_EQ(GProviderRegistry::Instance().Find(RWWString(kBasicSpoolerName)), nullptr);
  EXPECT_EQ(GOSFactory::Instance(), nullptr);
  EXPECT_EQ(GDriverServer::Instance(), nullptr);
  EXPECT_EQ(GTTFontFilePool::GetInstance(), nullptr);
}

TEST_F(DdiEnableTest, WithoutTheFontFilePoolTheDriverIsNotEnabled) {
  DRVENABLEDATA data = Untouched();
  // Works only while the pool is made with non-throwing new and its exact size. The refusal is
  // lifted straight after the call, before the checks allocate anything.
  gRefusedNothrowSize = sizeof(GTTFontFilePoolNT);
  const BOOL enabled = Enable(0x20000, sizeof data, &data);
  gRefusedNothrowSize = 0;
  EXPECT_FALSE(enabled);
  // The factory and the server were made: the pool is what failed.
  EXPECT_NE(GDriverServer::Instance(), nullptr);
  EXPECT_EQ(GTTFontFilePool::GetInstance(), nullptr);
}

TEST_F(DdiEnableTest, AnExceptionBeforeTheSingletonsExistIsAFailure) {
  gThrowAtRuntimeStart = true;
  DRVENABLEDATA data = Untouched();
  EXPECT_FALSE(Enable(0x20000, sizeof data, &data));
  EXPECT_EQ(GDriverServer::Instance(), nullptr);
}

// Never calls Enable, so the entry has to answer without the singletons. The second call passes no
// output array and must still answer 2.
TEST_F(DdiEnableTest, DitherColorAlwaysHalftones) {
  ULONG out[4] = {0, 0, 0, 0};
  EXPECT_EQ(DrvDitherColor(nullptr, 0, 0x00FF00, out), 2u);
  EXPECT_EQ(DrvDitherColor(nullptr, 1, 0xFFFFFF, nullptr), 2u);
}

TEST_F(DdiEnableTest, EntriesWithoutADeviceAnswerFailure) {
  DRVENABLEDATA data = Untouched();
  ASSERT_TRUE(Enable(0x20000, sizeof data, &data));
  SIZEL size = {8, 4};
  // An engine bitmap has no device of this driver behind it, so each entry must notice that and
  // answer its failure value.
  HBITMAP bitmap = EngCreateBitmap(size, 0, BMF_8BPP, BMF_TOPDOWN, nullptr);
  ASSERT_NE(bitmap, nullptr);
  SURFOBJ* pso = EngLockSurface(bitmap);
  ASSERT_NE(pso, nullptr);
  POINTL origin = {0, 0};
  EXPECT_FALSE(DrvStartDoc(pso, nullptr, 1));
  EXPECT_FALSE(DrvStartPage(pso));
  EXPECT_FALSE(DrvSendPage(nullptr));
  EXPECT_FALSE(DrvEndDoc(pso, 0));
  EXPECT_FALSE(DrvStartBanding(pso, &origin));
  EXPECT_FALSE(DrvNextBand(pso, &origin));
  EXPECT_EQ(DrvEscape(pso, 8, 0, nullptr, 0, nullptr), 0u);
  EXPECT_FALSE(DrvPaint(pso, nullptr, nullptr, nullptr, 0x0D0D));
  EXPECT_FALSE(DrvBitBlt(pso, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0xF0F0));
  EXPECT_EQ(DrvEnableSurface(nullptr), nullptr);
  EXPECT_FALSE(DrvResetPDEV(nullptr, nullptr));
  // These three return nothing; the test is that they come back from null handles.
  DrvDisableSurface(nullptr);
  DrvCompletePDEV(nullptr, nullptr);
  DrvDisablePDEV(nullptr);
  EngUnlockSurface(pso);
  EXPECT_TRUE(EngDeleteSurface(bitmap));
}

TEST_F(DdiEnableTest, CopyingFromTheDeviceIntoABitmapGivesWhite) {
  SIZEL size = {8, 2};
  HBITMAP bitmap = EngCreateBitmap(size, 0, BMF_8BPP, BMF_TOPDOWN, nullptr);
  ASSERT_NE(bitmap, nullptr);
  SURFOBJ* pso = EngLockSurface(bitmap);
  ASSERT_NE(pso, nullptr);
  // Right and bottom are exclusive: the rectangle covers pixels 2, 3 and 4 of row 0. With no
  // source surface those become 0xFF and their neighbours keep 0.
  RECTL part = {2, 0, 5, 1};
  EXPECT_TRUE(DrvCopyBits(pso, nullptr, nullptr, nullptr, &part, nullptr));
  const uint8_t* row = static_cast<const uint8_t*>(pso->pvScan0);
  const uint8_t expected[8] = {0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(row[x], expected[x]) << x;
  EngUnlockSurface(pso);
  EXPECT_TRUE(EngDeleteSurface(bitmap));
}

TEST_F(DdiEnableTest, FontManagementWithoutASurfaceAnswersOnlyItsQuery) {
  // Only escape 8 with a whole 4-byte code of 513 gets this answer. Another escape, a 2-byte input
  // or code 514 gives 0. The variable is global, so it is put back at the end.
  gFontManagementAnswer = 1;
  ULONG escape = 513;
  EXPECT_EQ(DrvFontManagement(nullptr, nullptr, 8, 4, &escape, 0, nullptr), 1u);
  EXPECT_EQ(DrvFontManagement(nullptr, nullptr, 9, 4, &escape, 0, nullptr), 0u);
  EXPECT_EQ(DrvFontManagement(nullptr, nullptr, 8, 2, &escape, 0, nullptr), 0u);
  escape = 514;
  EXPECT_EQ(DrvFontManagement(nullptr, nullptr, 8, 4, &escape, 0, nullptr), 0u);
  gFontManagementAnswer = 0;
}

}  // namespace

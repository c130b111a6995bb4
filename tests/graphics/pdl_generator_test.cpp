// The generator base: document starts on borrowed, provided, missing and unusable channels,
// the font-memory budget, grey levels, device fonts, the dither matrix of a document, copies,
// assignment and the stored form.
#include "engine/graphics/pdl_generator.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/configuration.h"
#include "engine/core/device_font_list_composite.h"
#include "engine/core/document_channel.h"
#include "engine/core/document_command.h"
#include "engine/core/error_command.h"
#include "engine/core/page_command.h"
#include "engine/core/printer.h"
#include "engine/core/range_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/graphics/dither.h"
#include "engine/services/memory_channel.h"
#include "engine/services/provider.h"
#include "tests/support/round_trip.h"

#include <gtest/gtest.h>

namespace {

constexpr RWClassID TestPdlGeneratorId = 30790;

// The smallest generator: what the base leaves to each generator does nothing.
class TestPdlGenerator : public GPdlGenerator {
 public:
  TRV_DECLARE_CLASS(TestPdlGenerator);
  TestPdlGenerator() = default;
  // Hands the base the configuration from which it reads its font-memory budget, device fonts and
  // dither matrices. Null is accepted and leaves the base's own defaults in force; the "no key
  // 202" memory case relies on that.
  explicit TestPdlGenerator(GConfiguration* configuration)
      : GPdlGenerator(RWCString("test"), nullptr, configuration, keys::peripherals::kGenerator) {}
  // The class adds no fields, so the defaulted copy and assignment run exactly the base's
  // versions, which is what the GeneratorCopies tests measure.
  TestPdlGenerator(const TestPdlGenerator& other) = default;
  TestPdlGenerator& operator=(const TestPdlGenerator& other) = default;

  // These handlers answer kStatusOk without doing anything, so any other status seen in a test
  // comes from the base or from a channel.
  GStatus RemoveFont(const RWCString&) override { return kStatusOk; }
  GStatus SetPenRasterPaint(GRasterPaint*) override { return kStatusOk; }
  GStatus SetPenColorPaint(GColorPaint*) override { return kStatusOk; }
  GStatus SetBrushRasterPaint(GRasterPaint*) override { return kStatusOk; }
  GStatus SetBrushColorPaint(GColorPaint*) override { return kStatusOk; }

  // The protected job state, for the tests.
  using GPdlGenerator::GetDocumentOption;
  using GPdlGenerator::GetFontCache;
  using GPdlGenerator::GetScanLineFlag;
  using GPdlGenerator::GetUseCounter;
  using GPdlGenerator::SetDocumentOption;
  using GPdlGenerator::SetFontCache;
  using GPdlGenerator::SetScanLineFlag;
  using GPdlGenerator::SetUseCounter;
};
TRV_DEFINE_CLASS(TestPdlGenerator, GPdlGenerator);

// Counts its instances, so that a test sees whether the generator deleted a channel.
int liveChannels = 0;
class CountedChannel : public GMemoryChannel {
 public:
  // Counts up here and down in the destructor, so the balance shows a missed deletion as a number
  // above zero.
  CountedChannel() { ++liveChannels; }
  ~CountedChannel() override { --liveChannels; }
  GStatus Open(const RWWString& name) override {
    // The name is noted before the outcome is decided, so it is recorded for a failing open too.
    openedWith = name;
    // With a status other than kStatusOk the memory channel itself is left unopened and the chosen
    // status goes back to the caller.
    return openStatus != kStatusOk ? openStatus : GMemoryChannel::Open(name);
  }
  RWWString openedWith;
  GStatus openStatus = kStatusOk;
};

// Makes a channel per request, none, an already aborted one, or one that fails to open.
enum class Offer { kChannel, kNone, kAborted, kFailingOpen };
class OfferingProvider : public GProvider {
 public:
  // Gives the caller a channel of its own and keeps no pointer to it, so only the receiver can
  // delete it. The request and its port are noted before the offer is looked at, so a request
  // answered with null still counts.
  GOutputChannel* CreateChannel(GPlatformDevice*, const RWWString&, uint32_t, const RWWString& port) override {
    ++requests;
    askedPort = port;
    if (offer == Offer::kNone) return nullptr;
    CountedChannel* channel = new CountedChannel;
    // Aborted before it is handed over, so the generator receives a channel that has already
    // ended.
    if (offer == Offer::kAborted) (void)channel->Abort();
    // 7 is simply a status the tests can recognise when it comes back from StartDocument.
    if (offer == Offer::kFailingOpen) channel->openStatus = 7;
    return channel;
  }
  uint32_t GetCapabilityMask() const override { return 1; }
  Offer offer = Offer::kChannel;
  int requests = 0;
  RWWString askedPort;
};

class GeneratorStart : public ::testing::Test {
 protected:
  // The counter is a global shared by all tests in this file, so it starts from zero here. The
  // provider goes into the process-wide registry, which is where a document start without a
  // channel finds it.
  void SetUp() override {
    liveChannels = 0;
    GProviderRegistry::Instance().Register(&provider_, RWWString(u"Offering"));
  }
  // provider_ is a member and dies with the fixture, so its name leaves the registry first. This
  // runs after the test body's locals are gone, while start_ still holds its command. A live
  // channel counted here is therefore one that neither a generator nor a printer deleted.
  void TearDown() override {
    GProviderRegistry::Instance().Unregister(RWWString(u"Offering"));
    EXPECT_EQ(liveChannels, 0);
  }
  // The fixture holds only the newest command. Another call replaces the handle, so a test that
  // needs two commands at once must hold the earlier one itself, as
  // NextDocumentReplacesTheOwnChannelOfTheLast does.
  GDocumentStart* newStart() {
    start_ = GCountedHandle(new GDocumentStart(RWWString(u"Report"), RWWString(u"LPT1:"), nullptr));
    return static_cast<GDocumentStart*>(start_.Get());
  }

  OfferingProvider provider_;
  GCountedHandle start_;
};

// A channel already set on the command is taken as it is: the provider sees no request and the
// channel stays closed. The inner scope destroys the generator before the last check, so both
// Reset and the destructor have run by then. The channel is declared outside that scope because a
// borrower must not outlive it.
TEST_F(GeneratorStart, BorrowedChannelIsNeitherMadeNorOpenedNorDeleted) {
  CountedChannel borrowed;
  {
    TestPdlGenerator generator;
    GDocumentStart* start = newStart();
    start->SetChannel(&borrowed);
    EXPECT_EQ(generator.StartDocument(start), kStatusOk);
    EXPECT_EQ(generator.GetOutputChannel(), &borrowed);
    EXPECT_EQ(generator.OwnsOutputChannel(), 0);
    EXPECT_EQ(borrowed.GetState(), kChannelClosed);
    EXPECT_EQ(provider_.requests, 0);
    EXPECT_EQ(generator.IsInDocument(), 1);
    generator.Reset();
    EXPECT_EQ(generator.GetOutputChannel(), nullptr);
  }
  EXPECT_EQ(liveChannels, 1);  // still ours after reset and destruction
}

// Without a channel on the command, the generator asks the provider for one, passing the
// document's port, opens it under the document's name and sets it on the command as well.
TEST_F(GeneratorStart, ProvidedChannelIsOwnedAttachedAndOpenedWithTheDocumentName) {
  TestPdlGenerator generator;
  GDocumentStart* start = newStart();
  EXPECT_EQ(generator.StartDocument(start), kStatusOk);
  auto* channel = static_cast<CountedChannel*>(generator.GetOutputChannel());
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(generator.OwnsOutputChannel(), 1);
  EXPECT_EQ(start->GetChannel(), channel);
  EXPECT_EQ(channel->GetState(), kChannelOpen);
  EXPECT_EQ(channel->openedWith, RWWString(u"Report"));
  EXPECT_EQ(provider_.askedPort, RWWString(u"LPT1:"));
  // Reset deletes the channel and clears both pointers to it. The command outlives the channel, so
  // a pointer left there would dangle.
  generator.Reset();
  EXPECT_EQ(liveChannels, 0);
  EXPECT_EQ(start->GetChannel(), nullptr);
  EXPECT_EQ(generator.GetOutputChannel(), nullptr);
}

// One generator starts two documents without a Reset between them. The second start must delete
// the first channel, leaving one alive instead of two, and clear the first command's pointer to
// it.
TEST_F(GeneratorStart, NextDocumentReplacesTheOwnChannelOfTheLast) {
  TestPdlGenerator generator;
  // Held by its own handle, because newStart keeps only the latest command and this one is
  // inspected after the second start.
  GCountedHandle first(new GDocumentStart(RWWString(u"One"), RWWString(u"LPT1:"), nullptr));
  auto* firstStart = static_cast<GDocumentStart*>(first.Get());
  EXPECT_EQ(generator.StartDocument(firstStart), kStatusOk);
  GDocumentStart* second = newStart();
  EXPECT_EQ(generator.StartDocument(second), kStatusOk);
  EXPECT_EQ(liveChannels, 1);
  EXPECT_EQ(firstStart->GetChannel(), nullptr);
  EXPECT_EQ(second->GetChannel(), generator.GetOutputChannel());
}

// The command is made outside the scope and outlives the generator, so the destructor has to clear
// the command's pointer as well as delete the channel.
TEST_F(GeneratorStart, DestructionDetachesTheOwnChannelFromItsCommand) {
  GDocumentStart* start = newStart();
  {
    TestPdlGenerator generator;
    EXPECT_EQ(generator.StartDocument(start), kStatusOk);
    EXPECT_NE(start->GetChannel(), nullptr);
  }
  EXPECT_EQ(start->GetChannel(), nullptr);
  EXPECT_EQ(liveChannels, 0);
}

// The two cases differ in what the generator keeps. When no channel is made it has none; when it
// gets an ended one it keeps and owns it, though the command's pointer stays null in both. The
// generator also counts as being in a document although the start failed.
TEST_F(GeneratorStart, NoUsableChannelAnswers601) {
  struct Case {
    const char* name;
    Offer offer;
    bool holdsChannel;
  } cases[] = {{"no channel made", Offer::kNone, false}, {"channel already ended", Offer::kAborted, true}};
  for (const Case& c : cases) {
    provider_.offer = c.offer;
    TestPdlGenerator generator;
    GDocumentStart* start = newStart();
    EXPECT_EQ(generator.StartDocument(start), kStatusNoChannel) << c.name;
    EXPECT_EQ(generator.IsInDocument(), 1) << c.name;
    EXPECT_EQ(start->GetChannel(), nullptr) << c.name;
    EXPECT_EQ(generator.GetOutputChannel() != nullptr, c.holdsChannel) << c.name;
    if (c.holdsChannel) {
      EXPECT_EQ(generator.OwnsOutputChannel(), 1) << c.name;
    }
  }
  // The generator deleted the ended channel it was given when it went.
}

// The status of the channel's Open reaches the caller as it is: 7 stays 7 and is not turned into
// kStatusNoChannel.
TEST_F(GeneratorStart, FailedOpenIsAnsweredUnchanged) {
  provider_.offer = Offer::kFailingOpen;
  TestPdlGenerator generator;
  GDocumentStart* start = newStart();
  EXPECT_EQ(generator.StartDocument(start), 7);
  EXPECT_EQ(generator.OwnsOutputChannel(), 1);  // deleted, and detached, when the generator goes
}

// ProcessCommand reports a failing status by answering with a GErrorCommand that carries it, and
// reports success by answering with the command itself. Since the failed start still left the
// generator in the document, the page start that follows is answered as a success.
TEST_F(GeneratorStart, ThroughTheCommandProtocolTheStartRunsOnTheGeneratorItself) {
  provider_.offer = Offer::kNone;
  TestPdlGenerator generator;
  GDocumentStart* start = newStart();
  GCountedHandle answer(generator.ProcessCommand(start));
  auto* error = DynCast<GErrorCommand>(answer.Get());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->GetCode(), kStatusNoChannel);
  EXPECT_EQ(generator.IsInDocument(), 1);

  GCountedHandle page(new GPageStart);
  GCountedHandle pageAnswer(generator.ProcessCommand(static_cast<GCommand*>(page.Get())));
  EXPECT_EQ(pageAnswer.Get(), page.Get());
}

// The printer asks the provider once and sets the channel on the command before the generator
// starts. The generator then finds a channel already there and follows the borrowing path, so it
// does not own it. The fixture's final count still requires the channel to be gone once the
// printer is.
TEST_F(GeneratorStart, UnderThePrinterTheGeneratorBorrowsThePrintersChannel) {
  GCountedHandle holder(new GPrinter(RWCString("Printer"), nullptr, nullptr, 353));
  auto* printer = static_cast<GPrinter*>(holder.Get());
  printer->AddChild(new TestPdlGenerator(nullptr));
  // GetGenerator does not give the generator type, so the checked cast both confirms the kind of
  // the child and opens access to the channel queries.
  auto* generator = DynCast<GPdlGenerator>(printer->GetGenerator());
  ASSERT_NE(generator, nullptr);
  GDocumentStart* start = newStart();
  GCountedHandle answer(printer->ProcessCommand(start));
  EXPECT_EQ(answer.Get(), start);
  EXPECT_EQ(provider_.requests, 1);
  ASSERT_NE(start->GetChannel(), nullptr);
  EXPECT_EQ(generator->GetOutputChannel(), start->GetChannel());
  EXPECT_EQ(generator->OwnsOutputChannel(), 0);
  EXPECT_EQ(generator->IsInDocument(), 1);
  GCountedHandle end(new GDocumentEnd);
  GCountedHandle endAnswer(printer->ProcessCommand(static_cast<GCommand*>(end.Get())));
  EXPECT_EQ(endAnswer.Get(), end.Get());
}

// The printer reaches generators it cannot see through a pointer to their peripheral part; it
// must sit at the object's address even though the base is also a paint receiver.
TEST(GeneratorLayout, PeripheralPartAtTheObjectsAddress) {
  TestPdlGenerator generator;
  // Both sides are turned into void pointers before the comparison. Comparing the typed pointers
  // would convert one to the other's type, adjusting the address, and the test would pass whatever
  // the layout was.
  EXPECT_EQ(static_cast<void*>(static_cast<GPeripheral*>(&generator)), static_cast<void*>(&generator));
  // Calls through the other base, so the handler is reached from a pointer that may differ from
  // the object's address.
  GPaintReceiver* receiver = &generator;
  EXPECT_EQ(receiver->SetBrushColorPaint(nullptr), kStatusOk);
}

// Key 202 sets the budget in units of 10485 bytes; without it the total stays.
class GeneratorMemory : public GeneratorStart {
 protected:
  // The range reaches below zero so that the negative case can hold -5. The new configuration is
  // not deleted here; it goes straight into a generator's constructor.
  GConfiguration* configurationWithMemory(int16_t units) {
    auto* configuration = new GConfiguration(keys::peripheral::kConfiguration);
    configuration->AddChild(new GRangeAttribute(-100, 1000, 1, units, keys::printer::kMemoryRange));
    return configuration;
  }
};

// 100 units give 100 * 10485 = 1048500 bytes, 76 short of the default 1048576, so the configured
// total cannot be mistaken for the default. -5 units must end at 0; a plain conversion to an
// unsigned total would wrap to a huge budget.
TEST_F(GeneratorMemory, DocumentStartResetsTheBudget) {
  struct Case {
    const char* name;
    bool configured;
    int16_t units;
    uint32_t total;
  } cases[] = {{"100 units", true, 100, 100 * 10485u},
               {"no key 202", false, 0, 1048576u},
               {"negative units give none", true, -5, 0u}};
  for (const Case& c : cases) {
    TestPdlGenerator generator(c.configured ? configurationWithMemory(c.units) : nullptr);
    // Reserving before the start makes the available amount differ from the total, so the later
    // equality shows that the start really reset it.
    generator.ReserveFontMemory(4096);
    CountedChannel borrowed;
    GDocumentStart* start = newStart();
    start->SetChannel(&borrowed);
    EXPECT_EQ(generator.StartDocument(start), kStatusOk) << c.name;
    EXPECT_EQ(generator.GetPrinterMemory().GetTotal(), c.total) << c.name;
    EXPECT_EQ(generator.GetPrinterMemory().GetAvailable(), c.total) << c.name;
  }
}

// Both calls answer the memory available afterwards. 1048576 - 48576 leaves 1000000; reserving
// 2000000 more stops at 0 instead of wrapping; releasing 576 gives 576; releasing 5000000 stops at
// the total, 1048576.
TEST(GeneratorFontMemory, ReserveAndReleaseClamp) {
  TestPdlGenerator generator;
  EXPECT_EQ(generator.ReserveFontMemory(48576), 1000000u);
  EXPECT_EQ(generator.ReserveFontMemory(2000000), 0u);
  EXPECT_EQ(generator.ReleaseFontMemory(576), 576u);
  EXPECT_EQ(generator.ReleaseFontMemory(5000000), 1048576u);
}

// Levels count from 1 and the index is (level - 1) modulo 16. Level 0 wraps to index 15 and gives
// 255, level 17 comes back to index 0 and gives 0, and 0xFFFF becomes 65534 modulo 16 = 14, which
// gives 252.
TEST(GeneratorGrayLevel, TableWithWrappingIndex) {
  TestPdlGenerator generator;
  const uint16_t table[16] = {0, 5, 10, 15, 80, 85, 90, 95, 160, 165, 170, 175, 240, 245, 252, 255};
  for (uint16_t level = 1; level <= 16; ++level) EXPECT_EQ(generator.GetGrayLevel(level), table[level - 1]) << level;
  struct Case {
    uint16_t level, grey;
  } edges[] = {{1, 0}, {8, 95}, {16, 255}, {0, 255}, {17, 0}, {0xFFFF, 252}};
  for (const Case& c : edges) EXPECT_EQ(generator.GetGrayLevel(c.level), c.grey) << c.level;
}

TEST(GeneratorQueries, BaseAnswers) {
  TestPdlGenerator generator;
  EXPECT_EQ(generator.QueryFontSupport(nullptr), 1);
  // The output pointer starts out non-null so that the test can see the query clear it.
  const RWCString leftOver("left over");
  const RWCString* value = &leftOver;
  EXPECT_EQ(generator.QueryDeviceFontSupport(nullptr, 0, 0, &value, 0, 400, nullptr), 1);
  EXPECT_EQ(value, nullptr);
  // The literal is split because a hexadecimal escape takes in every hex digit that follows:
  // written in one piece, the E would become part of the escape. The base answers 0 even for a
  // string that starts with an escape character.
  EXPECT_EQ(generator.ContainsControlChar(RWCString("\x1b"
                                                    "E")),
            0);
  EXPECT_EQ(generator.StartPage(nullptr), kStatusOk);
}

// The depth is a count, not a flag: after two raises, one lowering still leaves a path being
// built, and only the second ends it.
TEST(GeneratorPathState, DepthAndClipPath) {
  TestPdlGenerator generator;
  EXPECT_FALSE(generator.IsBuildingPath());
  generator.RaisePathDepth();
  generator.RaisePathDepth();
  EXPECT_TRUE(generator.IsBuildingPath());
  generator.LowerPathDepth();
  EXPECT_TRUE(generator.IsBuildingPath());
  generator.LowerPathDepth();
  EXPECT_FALSE(generator.IsBuildingPath());
  EXPECT_EQ(generator.SetDefiningClipPath(1), 1);
  EXPECT_EQ(generator.IsDefiningClipPath(), 1);
}

TEST(GeneratorDeviceFonts, ConfiguredListsOrAnEmptyCompositeOfItsOwn) {
  TestPdlGenerator bare;
  GDeviceFontListComposite* own = bare.GetDeviceFonts();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->GetCount(), 0u);
  // A second call answers the same object, so the empty composite is made once and then kept;
  // callers may compare or hold the pointer while the generator lives.
  EXPECT_EQ(bare.GetDeviceFonts(), own);

  auto* configuration = new GConfiguration(keys::peripheral::kConfiguration);
  auto* lists = new GDeviceFontListComposite;
  // The generator looks the lists up in its configuration by this key, so it has to be set for
  // them to be found.
  lists->SetKey(keys::printer::kDeviceFontLists);
  configuration->AddChild(lists);
  TestPdlGenerator configured(configuration);
  EXPECT_EQ(configured.GetDeviceFonts(), lists);
}

// The document's dither matrix: the model carries one per resolution; a configuration without
// one for the job's resolution must stop the document, never divide by a zero width later.
class GeneratorDither : public ::testing::Test {
 protected:
  // The matrices go into a keyed list, the list into the configuration and that into the
  // generator. Each call replaces generator_ and so deletes the generator before it; pointers from
  // an earlier call, and matrices found through it, are then no longer valid.
  TestPdlGenerator* generatorWith(std::initializer_list<GDitherMatrix*> matrices) {
    auto* configuration = new GConfiguration(keys::peripheral::kConfiguration);
    auto* list = new MPersistentComposite(keys::printer::kDitherMatrices);
    for (GDitherMatrix* matrix : matrices) list->AddChild(matrix);
    configuration->AddChild(list);
    generator_.reset(new TestPdlGenerator(configuration));
    return generator_.get();
  }
  std::unique_ptr<TestPdlGenerator> generator_;
};

// Four cells, as the 2 by 2 matrices built from them need. The values do not matter to the lookup;
// the tests tell matrices apart by key.
const uint8_t kCells[4] = {10, 20, 30, 40};

// The wanted matrix is second in the list, so a search that took the first entry without comparing
// resolutions would answer key 1 and fail.
TEST_F(GeneratorDither, FindsTheMatrixOfTheResolution) {
  TestPdlGenerator* generator =
      generatorWith({new GDitherMatrix(2, 2, kCells, 300, 1), new GDitherMatrix(2, 2, kCells, 600, 2)});
  GDitherMatrix* matrix = nullptr;
  EXPECT_EQ(generator->FindDitherMatrix(600, 600, &matrix), kStatusOk);
  ASSERT_NE(matrix, nullptr);
  EXPECT_EQ(matrix->GetKey(), 2);
}

// Both matrices fit 600 by 600, so resolution alone cannot decide. The value 2 placed in the
// document state under kDitherType makes the search pass over the first and answer the second.
TEST_F(GeneratorDither, DocumentSettingsSelectTheType) {
  TestPdlGenerator* generator = generatorWith(
      {new GDitherMatrix(2, 2, kCells, 600, 600, 1, 0, 0, 1), new GDitherMatrix(2, 2, kCells, 600, 600, 2, 0, 0, 2)});
  generator->GetStateFor(keys::peripheral::kDocumentState)
      ->AddChild(new GValueAttribute(2, keys::document::kDitherType));
  GDitherMatrix* matrix = nullptr;
  EXPECT_EQ(generator->FindDitherMatrix(600, 600, &matrix), kStatusOk);
  ASSERT_NE(matrix, nullptr);
  EXPECT_EQ(matrix->GetKey(), 2);
}

TEST_F(GeneratorDither, NoUsableMatrixIsAnErrorStatus) {
  struct Case {
    const char* name;
    // An initializer_list does not own its elements. The arrays live as long as cases only because
    // they are braced directly in its initializer; filling a Case through a function or a vector
    // would leave the list dangling.
    std::initializer_list<GDitherMatrix*> matrices;
  };
  // The second matrix has the right resolution but no cells, so a resolution match alone is not
  // enough. Each matrix is handed to a generator, so a case can be run only once.
  Case cases[] = {{"other resolution only", {new GDitherMatrix(2, 2, kCells, 300, 1)}},
                  {"empty matrix", {new GDitherMatrix(0, 0, nullptr, 600, 1)}},
                  {"empty list", {}}};
  for (const Case& c : cases) {
    TestPdlGenerator* generator = generatorWith(c.matrices);
    GDitherMatrix leftOver;
    // Starts as a valid pointer, so the null check below proves that a failed search clears the
    // output and does not leave an old matrix in use.
    GDitherMatrix* matrix = &leftOver;
    EXPECT_EQ(generator->FindDitherMatrix(600, 600, &matrix), kStatusNoDitherMatrix) << c.name;
    EXPECT_EQ(matrix, nullptr) << c.name;
  }
  TestPdlGenerator unconfigured;
  GDitherMatrix* matrix = nullptr;
  EXPECT_EQ(unconfigured.FindDitherMatrix(600, 600, &matrix), kStatusNoDitherMatrix);
}

// A generator that dithers at 600 dpi, starting its documents as the PCL generators do: the
// base's start, then the matrix for the job's resolution.
class DitheringGenerator : public TestPdlGenerator {
 public:
  using TestPdlGenerator::TestPdlGenerator;
  // The base's start runs first and its failure ends the call before any search, leaving matrix as
  // it was. Otherwise the result of the search becomes the result of the start, which is how a
  // document without a matrix is stopped.
  GStatus StartDocument(GDocumentStart* command) override {
    GStatus status = GPdlGenerator::StartDocument(command);
    if (status != kStatusOk) return status;
    return FindDitherMatrix(600, 600, &matrix);
  }
  GDitherMatrix* matrix = nullptr;
};

// Goes through ProcessCommand, not StartDocument directly, to show that the failed search reaches
// the caller as an error command. DynCast gives null for the successful case, where the answer is
// not a GErrorCommand.
TEST(GeneratorDitherStart, MissingMatrixFailsTheDocumentStart) {
  struct Case {
    const char* name;
    uint16_t resolution;
    GStatus expected;
  } cases[] = {{"matrix for 600", 600, kStatusOk}, {"only a 300 dpi matrix", 300, kStatusNoDitherMatrix}};
  for (const Case& c : cases) {
    auto* configuration = new GConfiguration(keys::peripheral::kConfiguration);
    auto* list = new MPersistentComposite(keys::printer::kDitherMatrices);
    list->AddChild(new GDitherMatrix(2, 2, kCells, c.resolution, 1));
    configuration->AddChild(list);
    DitheringGenerator generator(configuration);
    CountedChannel borrowed;
    GCountedHandle start(new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr));
    static_cast<GDocumentStart*>(start.Get())->SetChannel(&borrowed);
    GCountedHandle answer(generator.ProcessCommand(static_cast<GCommand*>(start.Get())));
    auto* error = DynCast<GErrorCommand>(answer.Get());
    if (c.expected == kStatusOk) {
      EXPECT_EQ(error, nullptr) << c.name;
      EXPECT_NE(generator.matrix, nullptr) << c.name;
    } else {
      ASSERT_NE(error, nullptr) << c.name;
      EXPECT_EQ(error->GetCode(), c.expected) << c.name;
      EXPECT_EQ(generator.matrix, nullptr) << c.name;
    }
  }
}

// The source is given a value for each thing checked, so what the copy lacks was really left
// behind. Its available memory is the full 1048576, not the source's 1047576. It holds neither the
// cache nor the channel, so the two generators never share an object that one of them might
// delete.
TEST(GeneratorCopies, CopyKeepsFlagsButNotJobState) {
  TestPdlGenerator source;
  CountedChannel borrowed;
  GCountedHandle start(new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr));
  static_cast<GDocumentStart*>(start.Get())->SetChannel(&borrowed);
  ASSERT_EQ(source.StartDocument(static_cast<GDocumentStart*>(start.Get())), kStatusOk);
  source.SetDefiningClipPath(1);
  source.SetDocumentOption(5);
  source.RaisePathDepth();
  source.SetFontCache(new GDownloadedFontCache);
  source.ReserveFontMemory(1000);

  TestPdlGenerator copy(source);
  EXPECT_EQ(copy.IsInDocument(), 1);
  EXPECT_EQ(copy.IsDefiningClipPath(), 1);
  EXPECT_EQ(copy.GetDocumentOption(), 5);
  EXPECT_EQ(copy.GetPathDepth(), 1);
  EXPECT_EQ(copy.GetFontCache(), nullptr);
  EXPECT_EQ(copy.GetDocumentDevice(), nullptr);
  EXPECT_EQ(copy.GetPrinterMemory().GetAvailable(), 1048576u);
  EXPECT_EQ(copy.GetOutputChannel(), nullptr);
}

// The target gets a cache, a flag and a counter of its own first, so that the assignment has
// something to drop. The source never set the scan-line flag, so the 3 that remains is the
// target's own.
TEST(GeneratorCopies, AssignmentDropsJobObjectsAndCountersButKeepsTheScanLineFlag) {
  TestPdlGenerator source;
  source.SetDefiningClipPath(1);
  TestPdlGenerator target;
  target.SetFontCache(new GDownloadedFontCache);
  target.SetScanLineFlag(3);
  target.SetUseCounter(9);
  target = source;
  EXPECT_EQ(target.IsDefiningClipPath(), 1);
  EXPECT_EQ(target.GetFontCache(), nullptr);
  EXPECT_EQ(target.GetScanLineFlag(), 3);
  EXPECT_EQ(target.GetUseCounter(), 0);
}

// The option has four different bytes, so a swapped or shortened value would show, and the depth
// is negative, so a lost sign would too. The fourth value is the in-document flag, still 0 because
// no document was started.
TEST(GeneratorStored, FourValuesAfterTheCompositePart) {
  TestPdlGenerator generator;
  generator.SetDocumentOption(0x01020304);
  generator.SetPathDepth(-2);
  generator.SetDefiningClipPath(1);
  for (const auto& back : roundtrip::ThroughEveryForm(generator)) {
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetDocumentOption(), 0x01020304);
    EXPECT_EQ(back->GetPathDepth(), -2);
    EXPECT_EQ(back->IsDefiningClipPath(), 1);
    EXPECT_EQ(back->IsInDocument(), 0);
  }
}

// The copy is first shown to be equal, so the later difference can only come from the one option
// changed in between.
TEST(GeneratorStored, EqualityIncludesTheFourValues) {
  TestPdlGenerator generator;
  TestPdlGenerator copy(generator);
  EXPECT_TRUE(copy.IsEqualTo(&generator));
  copy.SetDocumentOption(1);
  EXPECT_FALSE(copy.IsEqualTo(&generator));
}

}  // namespace

namespace {

TEST(GeneratorStored, RestoreDeletesTheJobObjects) {
  TestPdlGenerator source;
  source.SetDocumentOption(3);
  RWGrowOutBuf out;
  RWbostream writer(&out);
  source.saveGuts(writer);
  roundtrip::Bytes bytes = out.bytes();

  // saveGuts and restoreGuts are called directly, so an existing object is refilled instead of a
  // new one being made. Only then can the target already hold a cache that the restore has to
  // delete.
  TestPdlGenerator target;
  target.SetFontCache(new GDownloadedFontCache);
  RWMemInBuf in(bytes.data(), bytes.size());
  RWbistream reader(&in);
  target.restoreGuts(reader);
  EXPECT_FALSE(reader.fail());
  EXPECT_EQ(target.GetFontCache(), nullptr);
  EXPECT_EQ(target.GetDocumentOption(), 3);
}

}  // namespace

// The booklet filter: the sheet order of both bindings and both sheet orders, the blank pages
// that fill the last sheet, the two-up imposition by the private N-up filter, activation, the
// first-half marker ending the booklet, and the spooling lock a page holds.
#include "engine/filters/booklet_filter.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/error_command.h"
#include "engine/core/pass_through.h"
#include "engine/core/spooling_lock.h"
#include "engine/filters/nup_filter.h"
#include "engine/graphics/bundle.h"
#include "engine/graphics/clip_page.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/command_composite_on_disk.h"
#include "engine/graphics/mark_command.h"
#include "engine/graphics/pdl_generator.h"
#include "engine/graphics/rectangle_graphic.h"
#include "os/kit/rwerror.h"
#include "tests/filters/spool_kit.h"
#include "tests/support/object_bytes.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <thread>

using namespace filterkit;
using namespace spoolkit;

namespace {

struct Booklet {
  int16_t binding = 1;     // 279; 0 leaves it out
  int16_t sheetOrder = 0;  // 288; -1 leaves it out
};

GDocumentStart* Document(const Booklet& b, GPdlDevice* device) {
  GDocumentStart* start = MakeDocumentStart(DocumentSettings{}, device);
  MPersistentObject* state = start->GetAttributesPointer();
  if (b.binding != 0) state->AddChild(new GValueAttribute(b.binding, keys::document::kBooklet));
  if (b.sheetOrder >= 0) state->AddChild(new GValueAttribute(b.sheetOrder, keys::document::kBookletSheetOrder));
  return start;
}

// A logical page as it reaches the stages after the booklet: its number (the rectangle's left
// edge, 0 for a blank page), the x offset of the placement the inner N-up filter gave it, and
// its tray (258 of its page start's settings, which the N-up hands on in a null command for
// the second page of a sheet side).
struct Placed {
  int number = 0;
  int16_t x = 0;
  int tray = -1;
};
// One side of a sheet: its pages in order and the media type of the sheet's medium.
struct Side {
  std::vector<Placed> pages;
  std::string mediaType;
};

bool IsPlacement(const MPersistentObject* attributes) {
  const auto* transform =
      attributes ? DynCast<GTransformAttribute>(attributes->FindByClassId(GTransformAttributeId)) : nullptr;
  // The cell frame's transform is at scale 1; a placement scales the page down.
  return transform && !(transform->GetScale().GetX() == GReal(1));
}

std::vector<Side> SidesSeen(const Chain& chain) {
  std::vector<Side> sides;
  const MPersistentObject* slot = nullptr;
  for (const GCountedHandle& handle : chain.recorder->received) {
    GCommand* command = static_cast<GCommand*>(handle.Get());
    const MPersistentObject* attributes = command->GetAttributesPointer();
    if (command->isA() == GPageStartId) {
      sides.emplace_back();
      slot = attributes;
      const auto* medium = attributes ? DynCast<GMedia>(attributes->FindByKey(keys::document::kMedium)) : nullptr;
      if (medium) sides.back().mediaType = medium->GetMediaType().data();
    } else if (command->isA() == GNullCommandId && !sides.empty()) {
      if (IsPlacement(attributes)) {
        const auto* transform = DynCast<GTransformAttribute>(attributes->FindByClassId(GTransformAttributeId));
        const auto* tray = slot ? DynCast<GValueAttribute>(slot->FindByKey(keys::job::kSource)) : nullptr;
        sides.back().pages.push_back({0, transform->GetOffset().x, tray ? tray->GetValue() : -1});
      } else if (attributes && attributes->FindByKey(keys::job::kSource)) {
        slot = attributes;  // the settings of a second page on the side
      }
    } else if (auto* rectangle = DynCast<GRectangleGraphic>(command)) {
      if (!sides.empty() && !sides.back().pages.empty()) sides.back().pages.back().number = rectangle->GetBounds().left;
    }
  }
  return sides;
}

// The page numbers side by side, in the order they print.
std::vector<int> Numbers(const std::vector<Side>& sides) {
  std::vector<int> numbers;
  for (const Side& side : sides) {
    for (const Placed& page : side.pages) numbers.push_back(page.number);
  }
  return numbers;
}

// Letter portrait pages two-up on a landscape Letter sheet of 100-dot margins: cells of 3181 x
// 4896 at x = 102 and 3313, each page 62 dots (100 s, s = 3181 / 5100) inside its cell.
constexpr int16_t kLeftPage = 164;
constexpr int16_t kRightPage = 3375;

class BookletFilterTest : public SpoolTest {
 protected:
  GBookletFilter& Filter() { return static_cast<GBookletFilter&>(*chain_.filter); }
  void Run(Chain& chain, const Booklet& b, int pages, GCommand* closing = new GDocumentEnd) {
    chain.Send(Document(b, &device_));
    for (int16_t number = 1; number <= pages; ++number) SendPage(chain, {number});
    chain.Send(closing);
  }

  JobDevice device_{1};
  Chain chain_{new GBookletFilter(RWCString("Booklet"), 1105)};
};

TEST_F(BookletFilterTest, PagesGoSheetBySheet) {
  struct Case {
    const char* name;
    Booklet booklet;
    int pages;
    std::vector<int> seen;  // 0: a blank page
  };
  const Case cases[] = {
      {"binding 1, outermost first", {1, 0}, 8, {8, 1, 2, 7, 6, 3, 4, 5}},
      {"binding 2, outermost first", {2, 0}, 8, {1, 8, 7, 2, 3, 6, 5, 4}},
      {"binding 1, innermost first", {1, 1}, 8, {6, 3, 4, 5, 8, 1, 2, 7}},
      {"binding 2, innermost first", {2, 1}, 8, {3, 6, 5, 4, 1, 8, 7, 2}},
      {"no sheet order is outermost first", {1, -1}, 8, {8, 1, 2, 7, 6, 3, 4, 5}},
      {"binding -1 binds like 1", {-1, 0}, 8, {8, 1, 2, 7, 6, 3, 4, 5}},
      {"one page gets three blanks", {1, 0}, 1, {0, 1, 0, 0}},
      {"six pages get two blanks", {1, 0}, 6, {0, 1, 2, 0, 6, 3, 4, 5}},
      {"four pages, binding 2", {2, 0}, 4, {1, 4, 3, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chain chain(new GBookletFilter(RWCString("Booklet"), 1105));
    Run(chain, c.booklet, c.pages);
    const std::vector<Side> sides = SidesSeen(chain);
    EXPECT_EQ(Numbers(sides), c.seen);
    // Two pages a side, the first of each pair on the left.
    EXPECT_EQ(sides.size(), c.seen.size() / 2);
    for (const Side& side : sides) {
      ASSERT_EQ(side.pages.size(), 2u);
      EXPECT_EQ(side.pages[0].x, kLeftPage);
      EXPECT_EQ(side.pages[1].x, kRightPage);
    }
    EXPECT_EQ(chain.Classes().front(), GDocumentStartId);
    EXPECT_EQ(chain.Classes().back(), GDocumentEndId);
    EXPECT_TRUE(static_cast<GBookletFilter*>(chain.filter)->GetPageList().empty());
  }
}

TEST_F(BookletFilterTest, SheetOrderOfALongerDocument) {
  // Sheet k carries 2k + 1, 2k + 2, n - 2k - 1 and n - 2k.
  EXPECT_EQ(GBookletFilter::SheetOrder(12, 1, 0), (std::vector<uint32_t>{12, 1, 2, 11, 10, 3, 4, 9, 8, 5, 6, 7}));
  EXPECT_EQ(GBookletFilter::SheetOrder(12, 2, 1), (std::vector<uint32_t>{5, 8, 7, 6, 3, 10, 9, 4, 1, 12, 11, 2}));
  EXPECT_TRUE(GBookletFilter::SheetOrder(0, 1, 0).empty());
}

// The cell a page takes is known when the page is spooled, before the number of pages is:
// the sheets' order puts it there for every length, binding and sheet order.
TEST_F(BookletFilterTest, APagesCellFollowsFromItsNumber) {
  for (int16_t binding : {1, 2, -1}) {
    for (int16_t sheetOrder : {0, 1}) {
      for (uint32_t pages : {4u, 8u, 12u, 40u}) {
        SCOPED_TRACE(testing::Message() << "binding " << binding << ", sheet order " << sheetOrder << ", " << pages);
        const std::vector<uint32_t> order = GBookletFilter::SheetOrder(pages, binding, sheetOrder);
        ASSERT_EQ(order.size(), pages);
        for (size_t position = 0; position < order.size(); ++position) {
          EXPECT_EQ(GBookletFilter::CellOf(order[position], binding), position % 2) << "page " << order[position];
        }
      }
    }
  }
  // By hand: binding 2 starts a side with an odd page, any other binding with an even one.
  EXPECT_EQ(GBookletFilter::CellOf(1, 2), 0u);
  EXPECT_EQ(GBookletFilter::CellOf(8, 2), 1u);
  EXPECT_EQ(GBookletFilter::CellOf(1, 1), 1u);
  EXPECT_EQ(GBookletFilter::CellOf(8, 1), 0u);
}

TEST_F(BookletFilterTest, BlankPagesTakeTheFirstPagesSettings) {
  chain_.Send(Document({}, &device_));
  SendPage(chain_, {1, 4, "Bond"});
  chain_.Send(new GDocumentEnd);
  const std::vector<Side> sides = SidesSeen(chain_);
  ASSERT_EQ(sides.size(), 2u);
  for (const Side& side : sides) {
    EXPECT_EQ(side.mediaType, "Bond");
    for (const Placed& page : side.pages) EXPECT_EQ(page.tray, 4);
  }
}

TEST_F(BookletFilterTest, EffectFlagsOnlyForABindingAboveZero) {
  EXPECT_EQ(Filter().GetPageFlags(), 0u);
  Run(chain_, {-1, 0}, 2);
  EXPECT_EQ(Filter().GetPageFlags(), 0u);
  EXPECT_EQ(Filter().GetBinding(), -1);
  Run(chain_, {2, 1}, 2);
  EXPECT_EQ(Filter().GetPageFlags(), 62u);
  EXPECT_EQ(Filter().GetSheetOrder(), 1);
}

TEST_F(BookletFilterTest, WithoutBindingThePagesPassUnchanged) {
  Run(chain_, {0, 0}, 3);
  EXPECT_FALSE(Filter().IsActive());
  EXPECT_EQ(PagesSeen(chain_), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Filter().GetPageFlags(), 0u);
}

// A generator that counts as the PostScript one: with application flag 0x20000 the device then
// takes the booklet setting as its tumble flip.
constexpr RWClassID TumbleTestGeneratorId = 30995;
class TumbleTestGenerator : public GPdlGenerator {
 public:
  TRV_DECLARE_CLASS(TumbleTestGenerator);
  TumbleTestGenerator() = default;
  GStatus RemoveFont(const RWCString&) override { return kStatusOk; }
  GStatus SetPenRasterPaint(GRasterPaint*) override { return kStatusOk; }
  GStatus SetPenColorPaint(GColorPaint*) override { return kStatusOk; }
  GStatus SetBrushRasterPaint(GRasterPaint*) override { return kStatusOk; }
  GStatus SetBrushColorPaint(GColorPaint*) override { return kStatusOk; }
};
TRV_DEFINE_CLASS(TumbleTestGenerator, GPdlGenerator);

class TumbleGenerator : public TumbleTestGenerator {
 public:
  bool IsKindOf(RWClassID id) const override { return id == 768 || TumbleTestGenerator::IsKindOf(id); }
};

TEST_F(BookletFilterTest, ATumbleFlipLeavesTheFilterInactive) {
  JobDevice device(1);
  GPeripheralComposite* printer = new GPeripheralComposite(keys::peripherals::kPrinter);
  printer->AddChild(new TumbleGenerator);
  MPersistentComposite* configuration = new MPersistentComposite(0);
  configuration->AddChild(printer);
  device.SetConfiguration(configuration);
  device.SetAppFlags(0x20000);
  device.SetDocumentSetting(new GValueAttribute(1, keys::document::kBooklet));
  device.SetUpJob();
  ASSERT_NE(device.GetTumbleFlip(), 0);

  chain_.Send(Document({1, 0}, &device));
  for (int16_t number = 1; number <= 3; ++number) SendPage(chain_, {number});
  chain_.Send(new GDocumentEnd);
  EXPECT_FALSE(Filter().IsActive());
  EXPECT_EQ(PagesSeen(chain_), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Filter().GetPageFlags(), 0u);
}

TEST_F(BookletFilterTest, FirstHalfMarkerEndsTheBookletAndTheDocumentEndPasses) {
  Run(chain_, {}, 2, new GManualDuplexFirstHalf);
  EXPECT_EQ(Numbers(SidesSeen(chain_)), (std::vector<int>{0, 1, 2, 0}));
  EXPECT_EQ(chain_.Classes().back(), GManualDuplexFirstHalfId);
  chain_.recorder->received.clear();
  chain_.Send(new GDocumentEnd);
  EXPECT_EQ(chain_.Classes(), (std::vector<RWClassID>{GDocumentEndId}));
}

TEST_F(BookletFilterTest, AbortDropsTheCollection) {
  chain_.Send(Document({}, &device_));
  SendPage(chain_, {1});
  chain_.Send(new GJobAbort);
  EXPECT_TRUE(Filter().GetPageList().empty());
  EXPECT_EQ(Filter().GetDocumentComposite(), nullptr);
  EXPECT_FALSE(Filter().IsActive());
}

GMedia Sheet(int32_t orientation) {
  return GMedia(RWCString("Ledger"), GPoint16{1000, 600}, GPoint16{900, 500}, GPoint16{40, 60}, orientation, 17, 300,
                600, 281, 4, "aux", "Sheet type");
}

const GValueAttribute* Value(const MPersistentObject* settings, int32_t key) {
  return settings ? DynCast<GValueAttribute>(settings->FindByKey(key)) : nullptr;
}

// A booklet whose inner N-up filter notes what the document start carries when it reaches the
// filter and, when told to, fails the document end.
struct Probe {
  bool sawStart = false;
  int pagesPerSheet = -1, pageOrder = -1, borders = -1, duplex = -1;
  std::string name;
  int32_t key = 0;
  GStatus failWith = 0;
  // What the imposition met: page starts, and drawings read back from the pages.
  int pageStarts = 0;
  std::vector<int> drawings;
};

class ProbedNup : public GNupFilter {
 public:
  ProbedNup(Probe& probe, GNupFilter* real) : GNupFilter(*real), probe_(probe) {
    probe_.name = real->GetName().data();
    probe_.key = real->GetKey();
  }
  GCountedHandle ExecuteCommand(GCountedHandle& handle) override {
    GCommand* command = static_cast<GCommand*>(handle.Get());
    if (command->isA() == GDocumentStartId) {
      const MPersistentObject* settings = command->GetAttributesPointer();
      const MPersistentObject* group = settings->FindByKey(keys::document::kPagesPerSheetGroup);
      probe_.sawStart = true;
      if (group) {
        probe_.pagesPerSheet = Value(group, keys::document::kPagesPerSheet)
                                   ? Value(group, keys::document::kPagesPerSheet)->GetValue()
                                   : -1;
        probe_.pageOrder =
            Value(group, keys::document::kPageOrder) ? Value(group, keys::document::kPageOrder)->GetValue() : -1;
        probe_.borders =
            Value(group, keys::document::kPageBorders) ? Value(group, keys::document::kPageBorders)->GetValue() : -1;
      }
      probe_.duplex =
          Value(settings, keys::document::kDuplex) ? Value(settings, keys::document::kDuplex)->GetValue() : -1;
    }
    if (command->isA() == GPageStartId) ++probe_.pageStarts;
    if (auto* rectangle = DynCast<GRectangleGraphic>(command)) probe_.drawings.push_back(rectangle->GetBounds().left);
    if (command->isA() == GDocumentEndId && probe_.failWith != 0) {
      return GCountedHandle(new GErrorCommand(probe_.failWith, command, 0));
    }
    return GNupFilter::ExecuteCommand(handle);
  }

 private:
  Probe& probe_;
};

class ProbedBooklet : public GBookletFilter {
 public:
  explicit ProbedBooklet(Probe& probe) : GBookletFilter(RWCString("Booklet"), 1105), probe_(probe) {}

 protected:
  GNupFilter* MakeInnerFilter(GPdlDevice* device) override {
    std::unique_ptr<GNupFilter> real(GBookletFilter::MakeInnerFilter(device));
    return new ProbedNup(probe_, real.get());
  }

 private:
  Probe& probe_;
};

TEST_F(BookletFilterTest, TheDocumentPrintsTwoUpOnBothSidesWhileImposed) {
  Probe probe;
  Chain chain(new ProbedBooklet(probe));
  auto& filter = static_cast<GBookletFilter&>(*chain.filter);
  chain.Send(Document({}, &device_));
  const MPersistentObject* job = filter.GetJobSettings();
  ASSERT_NE(job, nullptr);
  const MPersistentObject* group = job->FindByKey(keys::document::kPagesPerSheetGroup);
  ASSERT_NE(group, nullptr);
  const std::pair<int32_t, int> expected[] = {{266, 2}, {267, 0}, {268, 0}};
  for (const auto& [key, value] : expected) {
    const GValueAttribute* attribute = Value(group, key);
    ASSERT_NE(attribute, nullptr) << key;
    EXPECT_EQ(attribute->GetValue(), value) << key;
  }
  ASSERT_NE(Value(job, keys::document::kDuplex), nullptr);
  EXPECT_EQ(Value(job, keys::document::kDuplex)->GetValue(), 2);
  SendPage(chain, {1});
  chain.Send(new GDocumentEnd);

  // The inner filter, made as the booklet's own, met two pages a sheet, no frames, page order
  // 0 and two-sided printing.
  EXPECT_TRUE(probe.sawStart);
  EXPECT_EQ(probe.name, "Booklet::NupFilter");
  EXPECT_EQ(probe.key, 1101);
  EXPECT_EQ(probe.pagesPerSheet, 2);
  EXPECT_EQ(probe.pageOrder, 0);
  EXPECT_EQ(probe.borders, 0);
  EXPECT_EQ(probe.duplex, 2);
  EXPECT_EQ(filter.GetInnerFilter(), nullptr);
  // What passes on carries no pages-per-sheet group; the inner filter turned the sheet for the
  // portrait pages, which swaps the binding edge of the two-sided printing.
  ASSERT_FALSE(chain.recorder->received.empty());
  const MPersistentObject* start =
      static_cast<GCommand*>(chain.recorder->received.front().Get())->GetAttributesPointer();
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->FindByKey(keys::document::kPagesPerSheetGroup), nullptr);
  ASSERT_NE(Value(start, keys::document::kDuplex), nullptr);
  EXPECT_EQ(Value(start, keys::document::kDuplex)->GetValue(), 1);
}

TEST_F(BookletFilterTest, ThePageScaleComesFromTheInnerFilter) {
  GState* page = new GState(keys::peripheral::kPageState);
  page->AddChild(new GValueAttribute(0, keys::document::kOrientation));
  page->AddChild(new GMedia(Letter()));
  GCountedHandle held(page);
  int32_t query = 0;
  // No booklet started yet.
  GRealPoint scale = Filter().GetPageScale(nullptr, page, 1, query);
  EXPECT_EQ(scale, GRealPoint(GReal(0), GReal(0)));
  EXPECT_EQ(Filter().GetInnerFilter(), nullptr);

  chain_.Send(Document({}, &device_));
  const GReal s = GReal(3181) / GReal(5100);
  struct Case {
    int32_t queryIn;
    GRealPoint expected;
  } cases[] = {{0, GRealPoint(s, s)}, {3, GRealPoint(GReal(0), GReal(0))}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queryIn);
    query = c.queryIn;
    EXPECT_EQ(Filter().GetPageScale(nullptr, page, 1, query), c.expected);
    EXPECT_EQ(query, 3);
  }
  // The inner filter the query made is laid out two-up and imposes the document.
  GNupFilter* inner = Filter().GetInnerFilter();
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->GetPagesPerSheet(), 2);
  EXPECT_EQ(inner->GetName(), RWCString("Booklet::NupFilter"));
  // Through the tree: the product of the active stages' answers.
  query = 0;
  EXPECT_EQ(chain_.tree->GetPageScale(nullptr, page, 1, query), GRealPoint(s, s));
  SendPage(chain_, {1});
  chain_.Send(new GDocumentEnd);
  EXPECT_EQ(Filter().GetInnerFilter(), nullptr);
  EXPECT_EQ(Numbers(SidesSeen(chain_)), (std::vector<int>{0, 1, 0, 0}));
}

// Runs `work` on a thread of its own; the future is ready when it is done.  A thread that never
// finishes is left behind, so that a test fails instead of hanging.
template <class Result>
std::shared_future<Result> Detached(std::function<Result()> work) {
  auto promise = std::make_shared<std::promise<Result>>();
  std::shared_future<Result> done = promise->get_future().share();
  std::thread([promise, work] { promise->set_value(work()); }).detach();
  return done;
}

// Another job, on a thread of its own, spools a one-page booklet; the future holds the pages
// it printed.
std::shared_future<std::vector<int>> StartAnotherJob() {
  return Detached<std::vector<int>>([] {
    JobDevice device(1);
    device.jobId = 0x3c4d;
    Chain next(new GBookletFilter(RWCString("Booklet"), 1105));
    next.Send(Document({}, &device));
    SendPage(next, {1});
    next.Send(new GDocumentEnd);
    return Numbers(SidesSeen(next));
  });
}

// False when the other job still waits for the spooling lock after a while.
bool AnotherJobSpools() {
  std::shared_future<std::vector<int>> done = StartAnotherJob();
  if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return false;
  EXPECT_EQ(done.get(), (std::vector<int>{0, 1, 0, 0}));
  return true;
}

TEST_F(BookletFilterTest, AnInnerFilterErrorEndsTheDocumentWithItsCode) {
  Probe probe;
  probe.failWith = 7;
  Chain chain(new ProbedBooklet(probe));
  auto& filter = static_cast<GBookletFilter&>(*chain.filter);
  chain.Send(Document({}, &device_));
  SendPage(chain, {1});
  // A page left open when the document ends holds the lock.
  chain.Send(PageStart({2}));
  ASSERT_EQ(SpoolingLockHolder(), &filter);
  GCountedHandle answer = chain.Send(new GDocumentEnd);
  const auto* error = DynCast<GErrorCommand>(answer.Get());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->GetCode(), 7);
  EXPECT_EQ(SpoolingLockHolder(), nullptr);
  EXPECT_FALSE(filter.HoldsSpoolingLock());
  EXPECT_FALSE(filter.IsActive());
  EXPECT_EQ(filter.GetDocumentComposite(), nullptr);
  EXPECT_TRUE(filter.GetPageList().empty());
  EXPECT_EQ(filter.GetInnerFilter(), nullptr);
  EXPECT_TRUE(AnotherJobSpools());
}

// A page file removed or damaged while the booklet waits fails the document end and is named as
// it is: the cover sheet's pages are looked into before they print, and a removed one must not
// come back then as a new empty file that would be called damaged.
TEST_F(BookletFilterTest, APageFileGoneOrDamagedFailsTheDocumentAndIsNamed) {
  struct Case {
    const char* what;
    const char* name;  // page 1 of job 0x1a2b (looked into for the cover), or page 4 (not)
    bool remove;
    GStatus expected;
    const char* said;
  };
  const Case cases[] = {
      {"cover page removed", "1a2a", true, kStatusPageFileMissing, " is gone"},
      {"inner page removed", "1a2f", true, kStatusPageFileMissing, " is gone"},
      {"cover page damaged", "1a2a", false, kStatusPageFileDamaged, " is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Chain chain(new GBookletFilter(RWCString("Booklet"), 1105));
    chain.Send(Document({}, &device_));
    for (int16_t number = 1; number <= 8; ++number) SendPage(chain, {number});
    const std::string file = static_cast<GBookletFilter*>(chain.filter)->GetSpoolFolder() + "/" + c.name + ".pg";
    ASSERT_NO_FATAL_FAILURE(SpoilPageFile(file, c.remove));
    std::vector<std::string> reports;
    GCountedHandle answer = EndDocumentKeepingReports(chain, &reports);
    auto* error = DynCast<GErrorCommand>(answer.Get());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetCode(), c.expected);
    ASSERT_FALSE(reports.empty());
    EXPECT_NE(reports[0].find("The page file " + file + c.said), std::string::npos) << reports[0];
    if (c.remove) {
      EXPECT_FALSE(std::filesystem::exists(file)) << "the removed page file was made again";
    }
  }
}

TEST_F(BookletFilterTest, PassThroughAndUpstreamNullCommandsAreSpooled) {
  chain_.Send(Document({}, &device_));
  chain_.Send(PageStart({1}));
  const uint8_t bytes[] = {0x1b, '&', 'l', '1', 'S'};
  chain_.Send(new GPassThroughCommand(bytes, sizeof bytes, 0));
  // An upstream null command, told apart by a setting of its own.
  GState* marked = new GState(keys::peripheral::kPageState);
  marked->AddChild(new GValueAttribute(1, 4242));
  chain_.Send(new GNullCommand(marked, 0));
  chain_.Send(new GRectangleGraphic(GRect{1, 0, 100, 100}));
  // Nothing passes on while the document is collected.
  EXPECT_TRUE(chain_.recorder->received.empty());
  chain_.Send(MakePageEnd());
  chain_.Send(new GDocumentEnd);
  int passThrough = 0;
  int upstream = 0;
  for (const GCountedHandle& command : chain_.recorder->received) {
    if (command->isA() == GPassThroughCommandId) ++passThrough;
    const MPersistentObject* attributes = static_cast<GCommand*>(command.Get())->GetAttributesPointer();
    if (command->isA() == GNullCommandId && attributes && attributes->FindByKey(4242)) ++upstream;
  }
  EXPECT_EQ(passThrough, 1);
  // The upstream null command comes back once, with its settings (an N-up placement travels so).
  EXPECT_EQ(upstream, 1);
  EXPECT_EQ(Numbers(SidesSeen(chain_)), (std::vector<int>{0, 1, 0, 0}));
}

TEST_F(BookletFilterTest, TheSheetMediumIsTurnedToTheJobsOrientation) {
  struct Case {
    const char* name;
    int32_t sheetOrientation;
    int16_t jobOrientation;
    bool copied;
    bool exchanged;
  };
  const Case cases[] = {
      {"orientations agree", 0, 0, true, false},
      {"a half turn apart", 0, 180, false, false},
      {"a half turn apart, turned sheet", 90, 270, false, false},
      {"a quarter turn apart", 0, 90, false, true},
      {"three quarters apart", 90, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GMedia sheet = Sheet(c.sheetOrientation);
    const GMedia turned = GBookletFilter::SheetMedium(sheet, c.jobOrientation);
    EXPECT_EQ(turned.GetOrientation(), c.sheetOrientation);
    EXPECT_EQ(turned.GetPaperId(), 17);
    EXPECT_EQ(turned.GetResolutionX(), 300);
    EXPECT_EQ(turned.GetResolutionY(), 600);
    EXPECT_EQ(turned.GetName(), RWCString(c.copied ? "Ledger" : ""));
    EXPECT_EQ(turned.GetKey(), c.copied ? 281 : 190);
    EXPECT_EQ(turned.GetAuxId(), c.copied ? 4 : 0);
    EXPECT_EQ(turned.GetAuxText(), RWCString(c.copied ? "aux" : ""));
    EXPECT_EQ(turned.GetMediaType(), RWCString(c.copied ? "Sheet type" : ""));
    const int16_t wide = c.exchanged ? 600 : 1000;
    EXPECT_EQ(turned.GetPaperSize().x, wide);
    EXPECT_EQ(turned.GetPaperSize().y, c.exchanged ? 1000 : 600);
    EXPECT_EQ(turned.GetPrintableSize().x, c.exchanged ? 500 : 900);
    EXPECT_EQ(turned.GetPrintableOrigin().x, c.exchanged ? 60 : 40);
    EXPECT_EQ(turned.GetPrintableOrigin().y, c.exchanged ? 40 : 60);

    // In the document it replaces the page medium and keeps the page medium's media type.
    Chain chain(new GBookletFilter(RWCString("Booklet"), 1105));
    DocumentSettings settings;
    settings.orientation = c.jobOrientation;
    settings.medium.SetMediaType(RWCString("Bond"));
    GDocumentStart* start = MakeDocumentStart(settings, &device_);
    start->GetAttributesPointer()->AddChild(new GValueAttribute(1, keys::document::kBooklet));
    start->GetAttributesPointer()->AddChild(new GMedia(sheet));
    chain.Send(start);
    const MPersistentObject* job = static_cast<GBookletFilter*>(chain.filter)->GetJobSettings();
    ASSERT_NE(job, nullptr);
    const auto* medium = DynCast<GMedia>(job->FindByKey(keys::document::kMedium));
    ASSERT_NE(medium, nullptr);
    EXPECT_EQ(medium->GetMediaType(), RWCString("Bond"));
    EXPECT_EQ(medium->GetPaperSize().x, wide);
    EXPECT_EQ(medium->GetName(), turned.GetName());
    chain.Send(new GJobAbort);
  }
}

TEST_F(BookletFilterTest, WithoutASheetMediumThePageMediumStays) {
  chain_.Send(Document({}, &device_));
  const auto* medium = DynCast<GMedia>(Filter().GetJobSettings()->FindByKey(keys::document::kMedium));
  ASSERT_NE(medium, nullptr);
  EXPECT_EQ(medium->GetPaperSize().x, Letter().GetPaperSize().x);
  EXPECT_EQ(medium->GetPaperSize().y, Letter().GetPaperSize().y);
}
TEST_F(BookletFilterTest, TheCoverSheetPrintsFromTheFirstPagesTray) {
  struct Case {
    const char* name;
    int pages;
    int16_t sheetOrder;
  };
  const Case cases[] = {{"eight pages, outermost first", 8, 0},
                        {"eight pages, innermost first", 8, 1},
                        {"six pages and two blanks", 6, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chain chain(new GBookletFilter(RWCString("Booklet"), 1105));
    chain.Send(Document({1, c.sheetOrder}, &device_));
    SendPage(chain, {1, 1, "Plain"});
    SendPage(chain, {2, 3, "Bond"});
    for (int16_t number = 3; number <= c.pages; ++number) SendPage(chain, {number, 2, "Colored"});
    chain.Send(new GDocumentEnd);
    // By the first page of each side: the side's paper and both pages' trays.
    struct Printed {
      std::string mediaType;
      int firstTray;
      int secondTray;
      bool operator==(const Printed& other) const {
        return mediaType == other.mediaType && firstTray == other.firstTray && secondTray == other.secondTray;
      }
    };
    std::map<int, Printed> printed;
    for (const Side& side : SidesSeen(chain)) {
      ASSERT_EQ(side.pages.size(), 2u);
      printed[side.pages[0].number] = {side.mediaType, side.pages[0].tray, side.pages[1].tray};
    }
    // The cover sheet (pages 1, 2, n - 1 and n) from page 1's tray and paper; pages 3 and
    // n - 2 from page 2's; pages 4 and 5 from their own.  Six pages end with blanks 7 and 8.
    const int lastFirst = c.pages == 8 ? 8 : 0;
    EXPECT_EQ(printed.size(), 4u);
    EXPECT_EQ(printed[lastFirst], (Printed{"Plain", 1, 1}));
    EXPECT_EQ(printed[2], (Printed{"Plain", 1, 1}));
    EXPECT_EQ(printed[6], (Printed{"Bond", 3, 3}));
    EXPECT_EQ(printed[4], (Printed{"Colored", 2, 2}));
  }
}

// Page 2 as page 1: printed outermost first, the sheet after the cover still carries on with
// page 2's source on its page n - 2 (page 3 keeps its own); printed innermost first, that step
// is left out and both keep their own.
TEST_F(BookletFilterTest, TheSheetAfterTheCoverFollowsPageTwoWhenPrintedOutermostFirst) {
  struct Case {
    const char* name;
    int16_t sheetOrder;
    std::string sixthType;
    int sixthTray;
  };
  const Case cases[] = {{"outermost first", 0, "Plain", 1}, {"innermost first", 1, "Colored", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chain chain(new GBookletFilter(RWCString("Booklet"), 1105));
    chain.Send(Document({1, c.sheetOrder}, &device_));
    SendPage(chain, {1, 1, "Plain"});
    SendPage(chain, {2, 1, "Plain"});
    for (int16_t number = 3; number <= 8; ++number) SendPage(chain, {number, 2, "Colored"});
    chain.Send(new GDocumentEnd);
    bool seen = false;
    for (const Side& side : SidesSeen(chain)) {
      ASSERT_EQ(side.pages.size(), 2u);
      if (side.pages[0].number != 6) continue;
      seen = true;
      EXPECT_EQ(side.mediaType, c.sixthType);
      EXPECT_EQ(side.pages[0].tray, c.sixthTray);
      EXPECT_EQ(side.pages[1].number, 3);
      EXPECT_EQ(side.pages[1].tray, 2);
    }
    EXPECT_TRUE(seen);
  }
}

// A page of drawings as the device sends them: each drawing with a transform of its own (the
// identity, or moved by 100 dots) and the page as its clip.  `orientation` -1 leaves the page's
// orientation out of its settings.
void SendDrawnPage(Chain& chain, int16_t number, int16_t orientation = 0) {
  const int16_t turned = orientation < 0 ? 0 : orientation;
  GPageStart* start = MakePageStart(turned, Letter(turned));
  MPersistentObject* settings = start->GetAttributesPointer();
  if (orientation < 0) DestroyIfUnreferenced(settings->RemoveDescendantByKey(keys::document::kOrientation));
  chain.Send(start);
  for (int16_t moved : {0, 100}) {
    GGraphicBundle* bundle = new GGraphicBundle;
    bundle->AddChild(new GTransformAttribute(0, GPoint16{moved, moved}, GRealPoint(GReal(1), GReal(1))));
    bundle->SetClip(new GClipToPage(keys::bundle::kClip));
    GRectangleGraphic* drawing = new GRectangleGraphic(GRect{number, moved, 100, 100});
    drawing->SetAttributes(bundle);
    chain.Send(drawing);
  }
  chain.Send(MakePageEnd());
}

// The drawings reach the sheets placed in their page's cell once, whether the booklet placed
// them while it spooled them or the imposition read them back: a drawing at the identity takes
// the page's placement, one moved by 100 dots lands 100 s further on, and the page clip becomes
// the page's printable area.
TEST_F(BookletFilterTest, DrawingsArePlacedInTheirPagesCell) {
  struct Case {
    const char* name;
    Booklet booklet;
    int pages;
  };
  const Case cases[] = {{"binding 1, outermost first", {1, 0}, 8},
                        {"binding 2, innermost first", {2, 1}, 8},
                        {"binding -1, six pages and two blanks", {-1, 0}, 6},
                        {"binding 2, five pages and three blanks", {2, 0}, 5}};
  // Page 3 is landscape; page 4's start carries no orientation (it takes its neighbour's).
  const std::map<int, int16_t> orientations = {{3, 90}, {4, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chain chain(new GBookletFilter(RWCString("Booklet"), 1105));
    chain.Send(Document(c.booklet, &device_));
    for (int16_t number = 1; number <= c.pages; ++number) {
      const auto found = orientations.find(number);
      SendDrawnPage(chain, number, found == orientations.end() ? 0 : found->second);
    }
    chain.Send(new GDocumentEnd);

    const GTransformAttribute* placement = nullptr;
    std::map<int, int> drawingsOf;
    for (const GCountedHandle& handle : chain.recorder->received) {
      GCommand* command = static_cast<GCommand*>(handle.Get());
      const MPersistentObject* attributes = command->GetAttributesPointer();
      if (command->isA() == GNullCommandId && IsPlacement(attributes)) {
        placement = DynCast<GTransformAttribute>(attributes->FindByClassId(GTransformAttributeId));
        continue;
      }
      auto* drawing = DynCast<GRectangleGraphic>(command);
      if (!drawing) continue;
      const int number = drawing->GetBounds().left;
      SCOPED_TRACE(testing::Message() << "page " << number);
      ASSERT_NE(placement, nullptr);
      ASSERT_NE(attributes, nullptr);
      const auto* transform = DynCast<GTransformAttribute>(attributes->FindByClassId(GTransformAttributeId));
      ASSERT_NE(transform, nullptr);
      EXPECT_EQ(transform->GetRotation(), placement->GetRotation());
      EXPECT_EQ(transform->GetScale(), placement->GetScale());
      // Page 3 is turned into its cell; page 4 is where it follows a turned page.  Turned or
      // not, a Letter page's short side fits the cell's width: s = 3181 / 5100, 100 s is 62.
      const bool turned = placement->GetRotation() == 90;
      if (number == 3) {
        EXPECT_TRUE(turned);
      }
      const int16_t moved = drawing->GetBounds().top;
      const int16_t along = moved == 0 ? 0 : 62;
      if (turned) {
        // Turned a quarter, the page's x runs down the sheet and its y leftwards.
        EXPECT_EQ(transform->GetOffset().x, placement->GetOffset().x + along);
        EXPECT_EQ(transform->GetOffset().y, placement->GetOffset().y - along);
      } else {
        EXPECT_EQ(transform->GetOffset().x, placement->GetOffset().x + along);
        EXPECT_EQ(transform->GetOffset().y, placement->GetOffset().y + along);
      }
      const auto* clip = DynCast<GClipToSingleRectangle>(attributes->FindByKey(keys::bundle::kClip));
      ASSERT_NE(clip, nullptr);
      EXPECT_EQ(attributes->FindByClassId(GClipToPageId), nullptr);
      EXPECT_EQ(clip->GetRectangle().left, 0);
      EXPECT_EQ(clip->GetRectangle().top, 0);
      EXPECT_EQ(clip->GetRectangle().right, turned ? 6400 : 4900);
      EXPECT_EQ(clip->GetRectangle().bottom, turned ? 4900 : 6400);
      ++drawingsOf[number];
    }
    for (int number = 1; number <= c.pages; ++number) EXPECT_EQ(drawingsOf[number], 2) << "page " << number;
    EXPECT_EQ(drawingsOf.size(), static_cast<size_t>(c.pages));
  }
}

// The pages are placed while they are spooled: at the document end the inner filter meets their
// page starts and ends only, and reads back the drawings of a page it alone can place (one
// whose start lacks its orientation takes the orientation of the page imposed before it).
TEST_F(BookletFilterTest, TheImpositionReadsBackOnlyPagesItAlonePlaces) {
  Probe probe;
  Chain chain(new ProbedBooklet(probe));
  chain.Send(Document({}, &device_));
  for (int16_t number = 1; number <= 6; ++number) SendDrawnPage(chain, number, number == 4 ? -1 : 0);
  chain.Send(new GDocumentEnd);
  EXPECT_EQ(probe.pageStarts, 8);
  EXPECT_EQ(probe.drawings, (std::vector<int>{4, 4}));
  EXPECT_EQ(Numbers(SidesSeen(chain)), (std::vector<int>{0, 1, 2, 0, 6, 3, 4, 5}));
}

// Each page is listed as its start, its page file and its end; the file holds the drawings
// only, so the imposition at the document end changes the start and end in memory and never
// writes the file again (it was read back, rewritten and its index written anew for each page).
TEST_F(BookletFilterTest, APagesStartAndEndStayOutOfItsFile) {
  chain_.Send(Document({}, &device_));
  for (int16_t number = 1; number <= 8; ++number) SendDrawnPage(chain_, number);
  const std::vector<GCountedHandle>& pages = Filter().GetPageList();
  ASSERT_EQ(pages.size(), 8u);
  for (const GCountedHandle& page : pages) {
    std::vector<RWClassID> ids;
    std::unique_ptr<MPersistentIterator> members(page->CreateIterator());
    while (members->Next()) ids.push_back(members->Current()->isA());
    ASSERT_EQ(ids, (std::vector<RWClassID>{GPageStartId, GCommandCompositeOnDiskId, GPageEndId}));
    auto* file = DynCast<GCommandCompositeOnDisk>(page->FindKindOf(GCommandCompositeOnDiskId));
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->HandleIfClassId(GPageStartId).IsNull());
    EXPECT_TRUE(file->HandleIfClassId(GPageEndId).IsNull());
    EXPECT_EQ(file->GetCount(), 3u) << "the null command after the start and two drawings";
    file->Close();
  }
  auto files = [this] {
    std::map<std::string, std::string> bytes;
    for (const auto& entry : std::filesystem::directory_iterator(Filter().GetSpoolFolder())) {
      if (entry.path().extension() != ".pg") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      bytes[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return bytes;
  };
  const std::map<std::string, std::string> spooled = files();
  ASSERT_EQ(spooled.size(), 8u);
  GCountedHandle answer = chain_.Send(new GDocumentEnd);
  EXPECT_EQ(files(), spooled);
  EXPECT_EQ(Numbers(SidesSeen(chain_)), (std::vector<int>{8, 1, 2, 7, 6, 3, 4, 5}));
}

TEST_F(BookletFilterTest, APageHoldsTheSpoolingLockUntilItsEnd) {
  chain_.Send(Document({}, &device_));
  chain_.Send(PageStart({1}));
  EXPECT_TRUE(Filter().HoldsSpoolingLock());
  EXPECT_EQ(SpoolingLockHolder(), &Filter());
  // Another job's spooling waits while the page is drawn...
  std::shared_future<std::vector<int>> other = StartAnotherJob();
  EXPECT_EQ(other.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  chain_.Send(new GRectangleGraphic(GRect{1, 0, 100, 100}));
  // ...until the page ends, here on another thread, as GDI may call a device.
  std::shared_future<bool> ended = Detached<bool>([this] {
    chain_.Send(MakePageEnd());
    return true;
  });
  ASSERT_EQ(ended.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the page end waits";
  EXPECT_FALSE(Filter().HoldsSpoolingLock());
  ASSERT_EQ(other.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the other job still waits";
  EXPECT_EQ(other.get(), (std::vector<int>{0, 1, 0, 0}));
  EXPECT_EQ(SpoolingLockHolder(), nullptr);
  chain_.Send(new GDocumentEnd);
  EXPECT_EQ(Numbers(SidesSeen(chain_)), (std::vector<int>{0, 1, 0, 0}));
}

// A job dropped between a page start and its end must give the hold back: another job's
// spooling would wait for ever.
TEST_F(BookletFilterTest, AJobDroppedMidPageGivesTheLockBack) {
  struct Case {
    const char* name;
    std::function<void(std::unique_ptr<JobDevice>&, GPeripheral&)> drop;
  };
  const Case cases[] = {
      {"the device destroyed", [](std::unique_ptr<JobDevice>& device, GPeripheral&) { device.reset(); }},
      {"the device destroyed on another thread",
       [](std::unique_ptr<JobDevice>& device, GPeripheral&) { std::thread([&device] { device.reset(); }).join(); }},
      {"reset", [](std::unique_ptr<JobDevice>&, GPeripheral& filter) { filter.Reset(); }},
      {"aborted",
       [](std::unique_ptr<JobDevice>& device, GPeripheral&) {
         GCountedHandle abort(new GJobAbort);
         GCountedHandle(device->GetPeripheralTree()->ProcessCommand(static_cast<GCommand*>(abort.Get())));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The device owns its peripheral tree, and with it the booklet.
    auto device = std::make_unique<JobDevice>(1);
    auto* booklet = new GBookletFilter(RWCString("Booklet"), 1105);
    GPeripheralComposite* tree = new GPeripheralComposite(RWCString("tree"), nullptr, nullptr, 353);
    tree->AddChild(booklet);
    tree->AddChild(new RecordingStage);
    device->SetConfiguration(tree);
    auto send = [&device](GCommand* command) {
      GCountedHandle held(command);
      GCountedHandle(device->GetPeripheralTree()->ProcessCommand(command));
    };
    send(Document({}, device.get()));
    send(PageStart({1}));
    send(new GRectangleGraphic(GRect{1, 0, 100, 100}));
    ASSERT_EQ(SpoolingLockHolder(), booklet);
    c.drop(device, *booklet);
    EXPECT_EQ(SpoolingLockHolder(), nullptr);
    EXPECT_TRUE(AnotherJobSpools()) << "the other job's spooling still waits for the lock";
  }
}

TEST(BookletFilter, StoredFormIsThePeripheralAndVersionOne) {
  GBookletFilter filter(RWCString("Booklet"), 1105);
  EXPECT_EQ(filter.isA(), 1105);
  for (RWClassID id : {1105, 760, 753, 751}) EXPECT_TRUE(filter.IsKindOf(id)) << id;
  EXPECT_EQ(filter.binaryStoreSize(), filter.GPeripheral::binaryStoreSize() + 4);
  const objectbytes::Bytes stored = objectbytes::SaveStream(&filter);
  std::unique_ptr<GBookletFilter> back = objectbytes::RestoreStream<GBookletFilter>(stored);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsEqualTo(&filter));
  EXPECT_EQ(back->GetName(), RWCString("Booklet"));
}

}  // namespace

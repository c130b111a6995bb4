// The booklet filter: the sheet order of both bindings and both sheet orders, the blank pages
// that fill the last sheet, activation, and the first-half marker ending the booklet.
#include "engine/filters/bookletfilter.h"
#include "engine/graphics/markcmd.h"
#include "engine/core/spoollck.h"
#include "tests/filters/spoolkit.h"
#include "tests/support/objectbytes.h"

#include <chrono>
#include <map>
#include <functional>
#include <future>
#include <thread>

using namespace filterkit;
using namespace spoolkit;

namespace {

// A booklet request that Document turns into attributes 279 and 288 on a document start. Run sends
// that start through a chain holding the filter, then the pages and a closing command, and the
// tests compare what the recorder received or what state the filter still holds. Tests that pass
// {} rely on the defaults of binding 1 and sheet order 0, so changing either default changes their
// expected page lists.
struct Booklet {
  int16_t binding = 1;     // 279; 0 leaves it out
  int16_t sheetOrder = 0;  // 288; -1 leaves it out
};

// The two fields mark absence differently. Binding uses 0, so -1 is still written to the document
// and can be tested as a value; sheet order uses a negative number, because 0 is a real order.
GDocumentStart* Document(const Booklet& b, GPdlDevice* device) {
  GDocumentStart* start = MakeDocumentStart(DocumentSettings{}, device);
  MPersistentObject* state = start->GetAttributesPointer();
  if (b.binding != 0) state->AddChild(new GValueAttribute(b.binding, 279));
  if (b.sheetOrder >= 0) state->AddChild(new GValueAttribute(b.sheetOrder, 288));
  return start;
}

class BookletFilterTest : public SpoolTest {
 protected:
  // The cast is unchecked and holds only while chain_ is built with a GBookletFilter, as it is
  // below.
  GBookletFilter& Filter() { return static_cast<GBookletFilter&>(*chain_.filter); }
  // The default argument is evaluated at each call, so each Run that omits it sends a fresh
  // document end. A test passes another command to close the pages differently.
  void Run(Chain& chain, const Booklet& b, int pages, GCommand* closing = new GDocumentEnd) {
    chain.Send(Document(b, &device_));
    // The counter is int16_t because it goes into a braced page description, where an int variable
    // would be a narrowing conversion.
    for (int16_t number = 1; number <= pages; ++number) SendPage(chain, {number});
    chain.Send(closing);
  }

  // Declared before chain_, so it is destroyed after it: document starts carry a pointer to this
  // device, and the chain may still hold one when a test ends.
  JobDevice device_{1};
  Chain chain_{new GBookletFilter(RWCString("Booklet"), 1105)};
};

// The page count is rounded up to a multiple of four, and the places past the last real page come
// out blank. Six pages become eight places: the outer sheet is 8, 1, 2, 7, seen as 0, 1, 2, 0, and
// the inner sheet is 6, 3, 4, 5.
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
    // A fresh chain for each case keeps the recorded commands and the filter's state of one case
    // out of the next.
    Chain chain(new GBookletFilter(RWCString("Booklet"), 1105));
    Run(chain, c.booklet, c.pages);
    EXPECT_EQ(PagesSeen(chain), c.seen);
    EXPECT_EQ(chain.Classes().front(), GDocumentStartId);
    EXPECT_EQ(chain.Classes().back(), GDocumentEndId);
    EXPECT_TRUE(static_cast<GBookletFilter*>(chain.filter)->GetPageList().empty());
  }
}

// Binding 1 puts the high page first on a sheet's front, and binding 2 swaps the pages of each
// side. For n = 12 and k = 0 that gives 12, 1, 2, 11 against 1, 12, 11, 2.
TEST_F(BookletFilterTest, SheetOrderOfALongerDocument) {
  // Sheet k carries 2k + 1, 2k + 2, n - 2k - 1 and n - 2k.
  EXPECT_EQ(GBookletFilter::SheetOrder(12, 1, 0),
            (std::vector<uint32_t>{12, 1, 2, 11, 10, 3, 4, 9, 8, 5, 6, 7}));
  // Sheet order 1 reverses the sheets but not the pages within one: k = 2 gives 5, 8, 7, 6, then k
  // = 1 gives 3, 10, 9, 4, and k = 0 comes last.
  EXPECT_EQ(GBookletFilter::SheetOrder(12, 2, 1),
            (std::vector<uint32_t>{5, 8, 7, 6, 3, 10, 9, 4, 1, 12, 11, 2}));
  EXPECT_TRUE(GBookletFilter::SheetOrder(0, 1, 0).empty());
}

// One page makes one real page start and three blank ones. Checking the tray on each of the four
// shows that the blanks carry settings of their own and not a null pointer.
TEST_F(BookletFilterTest, BlankPagesTakeTheFirstPagesSettings) {
  Run(chain_, {}, 1);
  int starts = 0;
  for (const GCountedHandle& command : chain_.recorder->received) {
    if (command->isA() != GPageStartId) continue;
    ++starts;
    const MPersistentObject* settings = static_cast<GCommand*>(command.Get())->GetAttributesPointer();
    ASSERT_NE(settings, nullptr);
    const auto* tray = DynCast<GValueAttribute>(settings->FindByKey(258));
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->GetValue(), 1);
  }
  EXPECT_EQ(starts, 4);
}

// Both runs include the document end, so the flags, binding and sheet order are read after the
// document has closed and must outlast it. The second run also shows that the same filter takes
// the new document's values over the old ones.
TEST_F(BookletFilterTest, EffectFlagsOnlyForABindingAboveZero) {
  EXPECT_EQ(Filter().GetPageFlags(), 0u);
  Run(chain_, {-1, 0}, 2);
  EXPECT_EQ(Filter().GetPageFlags(), 0u);
  EXPECT_EQ(Filter().GetBinding(), -1);
  Run(chain_, {2, 1}, 2);
  EXPECT_EQ(Filter().GetPageFlags(), 62u);
  EXPECT_EQ(Filter().GetSheetOrder(), 1);
}

// Sheet order 0 is still written as 288 here, so that attribute alone must not activate the
// filter. Three pages stay three, without a blank to fill a sheet.
TEST_F(BookletFilterTest, WithoutBindingThePagesPassUnchanged) {
  Run(chain_, {0, 0}, 3);
  EXPECT_FALSE(Filter().IsActive());
  EXPECT_EQ(PagesSeen(chain_), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Filter().GetPageFlags(), 0u);
}

// Two pages fill one sheet as 4, 1, 2, 3, where 3 and 4 are blank, which gives 0, 1, 2, 0.
TEST_F(BookletFilterTest, FirstHalfMarkerEndsTheBookletAndTheDocumentEndPasses) {
  Run(chain_, {}, 2, new GManualDuplexFirstHalf);
  EXPECT_EQ(PagesSeen(chain_), (std::vector<int>{0, 1, 2, 0}));
  EXPECT_EQ(chain_.Classes().back(), GManualDuplexFirstHalfId);
  // Clearing the recorder separates the two endings: the later document end must arrive alone,
  // without the booklet's pages being sent a second time.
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

// Width and height differ in size, printable size and origin, and so do the two resolutions, so an
// exchange of x and y shows up in each pair. Key 281 is the one under which the document carries
// the sheet medium.
GMedia Sheet(int32_t orientation) {
  return GMedia(RWCString("Ledger"), GPoint16{1000, 600}, GPoint16{900, 500}, GPoint16{40, 60}, orientation, 17, 300,
                600, 281, 4, "aux", "Sheet type");
}

// Null settings give null, so callers assert on the result before they read its value.
const GValueAttribute* Value(const MPersistentObject* settings, int32_t key) {
  return settings ? DynCast<GValueAttribute>(settings->FindByKey(key)) : nullptr;
}

// The job settings are read between the document start and its end, while the filter still holds
// the document. Group 329 must be there at this point and be gone from the start that is passed
// on.
TEST_F(BookletFilterTest, TheDocumentPrintsTwoUpOnBothSidesUntilImposed) {
  chain_.Send(Document({}, &device_));
  const MPersistentObject* job = Filter().GetJobSettings();
  ASSERT_NE(job, nullptr);
  const MPersistentObject* group = job->FindByKey(329);
  ASSERT_NE(group, nullptr);
  const std::pair<int32_t, int> expected[] = {{266, 2}, {267, 0}, {268, 0}};
  for (const auto& [key, value] : expected) {
    const GValueAttribute* attribute = Value(group, key);
    ASSERT_NE(attribute, nullptr) << key;
    EXPECT_EQ(attribute->GetValue(), value) << key;
  }
  ASSERT_NE(Value(job, 253), nullptr);
  EXPECT_EQ(Value(job, 253)->GetValue(), 2);
  SendPage(chain_, {1});
  chain_.Send(new GDocumentEnd);
  // What passes on carries two-sided printing but no pages-per-sheet group any more.
  ASSERT_FALSE(chain_.recorder->received.empty());
  const MPersistentObject* start = static_cast<GCommand*>(chain_.recorder->received.front().Get())->GetAttributesPointer();
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->FindByKey(329), nullptr);
  ASSERT_NE(Value(start, 253), nullptr);
  EXPECT_EQ(Value(start, 253)->GetValue(), 2);
}

// Only equal orientations give a full copy. Otherwise the medium is built anew with key 190 and
// empty texts, keeping the paper id, orientation and resolutions. An odd number of quarter turns
// also exchanges x and y: 1000 by 600 becomes 600 by 1000, and origin 40, 60 becomes 60, 40. A
// half turn leaves the measures as they are.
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
    // The result keeps the sheet's own orientation even where its measures were exchanged to suit
    // the job's.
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
    // This text differs from the sheet's "Sheet type", so the check below can tell which of the
    // two media supplied the media type.
    settings.medium.SetMediaType(RWCString("Bond"));
    GDocumentStart* start = MakeDocumentStart(settings, &device_);
    start->GetAttributesPointer()->AddChild(new GValueAttribute(1, 279));
    start->GetAttributesPointer()->AddChild(new GMedia(sheet));
    chain.Send(start);
    const MPersistentObject* job = static_cast<GBookletFilter*>(chain.filter)->GetJobSettings();
    ASSERT_NE(job, nullptr);
    const auto* medium = DynCast<GMedia>(job->FindByKey(259));
    ASSERT_NE(medium, nullptr);
    EXPECT_EQ(medium->GetMediaType(), RWCString("Bond"));
    EXPECT_EQ(medium->GetPaperSize().x, wide);
    EXPECT_EQ(medium->GetName(), turned.GetName());
    // The document was only started, so the abort closes it before the chain goes away.
    chain.Send(new GJobAbort);
  }
}

TEST_F(BookletFilterTest, WithoutASheetMediumThePageMediumStays) {
  chain_.Send(Document({}, &device_));
  const auto* medium = DynCast<GMedia>(Filter().GetJobSettings()->FindByKey(259));
  ASSERT_NE(medium, nullptr);
  EXPECT_EQ(medium->GetPaperSize().x, Letter().GetPaperSize().x);
  EXPECT_EQ(medium->GetPaperSize().y, Letter().GetPaperSize().y);
}

// What each page printed from, by the page's number (blank pages by their place in the list,
// from the end: -1 the last page).
struct Printed {
  int tray;
  std::string mediaType;
  bool operator==(const Printed& other) const { return tray == other.tray && mediaType == other.mediaType; }
};

// Each group of pages asks for a different tray, so the result shows whose settings were used. The
// outer sheet, pages 1, 2, 7 and 8, must take page 1's tray and media type, whichever sheet is
// printed first.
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
    std::map<int, Printed> printed;
    const std::vector<int> seen = PagesSeen(chain);
    int index = -1;
    for (const GCountedHandle& command : chain.recorder->received) {
      if (command->isA() != GPageStartId) continue;
      ++index;
      const MPersistentObject* settings = static_cast<GCommand*>(command.Get())->GetAttributesPointer();
      const GValueAttribute* tray = Value(settings, 258);
      const auto* medium = DynCast<GMedia>(settings->FindByKey(259));
      ASSERT_NE(tray, nullptr);
      ASSERT_NE(medium, nullptr);
      // The nth page start received belongs to the nth entry of PagesSeen, so both must be taken
      // from the same recording.
      printed[seen[index]] = {tray->GetValue(), medium->GetMediaType().data()};
    }
    const Printed cover{1, "Plain"};
    // Pages 3 and 6 share one side of the inner sheet. Both asked for tray 2 but are expected with
    // page 2's tray and media type, while pages 4 and 5 on the other side keep tray 2.
    const Printed body{3, "Bond"};
    // A page that never arrived would be inserted here by the map with tray 0 and an empty text,
    // and so fail the comparison.
    EXPECT_EQ(printed[1], cover);
    EXPECT_EQ(printed[2], cover);
    EXPECT_EQ(printed[3], body);
    EXPECT_EQ(printed[4], (Printed{2, "Colored"}));
    EXPECT_EQ(printed[5], (Printed{2, "Colored"}));
    EXPECT_EQ(printed[6], body);
    if (c.pages == 8) {
      EXPECT_EQ(printed[7], cover);
      EXPECT_EQ(printed[8], cover);
    } else {
      EXPECT_EQ(printed[0], cover);  // both blank pages: 7 and 8
    }
  }
}

// The page is sent command by command so that the lock can be looked at between its start and its
// end. Both the filter's own record and the global state are checked, as they must change
// together.
TEST_F(BookletFilterTest, APageHoldsTheSpoolingLockUntilItsEnd) {
  chain_.Send(Document({}, &device_));
  chain_.Send(PageStart({1}));
  EXPECT_TRUE(Filter().HoldsSpoolingLock());
  EXPECT_TRUE(IsSpoolingLockHeld());
  chain_.Send(new GRectangleGraphic(GRect{1, 0, 100, 100}));
  chain_.Send(MakePageEnd());
  EXPECT_FALSE(Filter().HoldsSpoolingLock());
  EXPECT_FALSE(IsSpoolingLockHeld());
  chain_.Send(new GDocumentEnd);
  EXPECT_EQ(PagesSeen(chain_), (std::vector<int>{0, 1, 0, 0}));
}

// A job dropped between a page start and its end must not leave the lock with this thread:
// another job's spooling on another thread would wait for ever.
TEST_F(BookletFilterTest, AJobDroppedMidPageGivesTheLockBack) {
  struct Case {
    const char* name;
    // The chain is passed as a reference to its owning pointer, so that the first case can destroy
    // it.
    std::function<void(std::unique_ptr<Chain>&)> drop;
  };
  const Case cases[] = {
      {"destroyed", [](std::unique_ptr<Chain>& chain) { chain.reset(); }},
      {"reset", [](std::unique_ptr<Chain>& chain) { chain->filter->Reset(); }},
      {"aborted", [](std::unique_ptr<Chain>& chain) { chain->Send(new GJobAbort); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto chain = std::make_unique<Chain>(new GBookletFilter(RWCString("Booklet"), 1105));
    chain->Send(Document({}, &device_));
    chain->Send(PageStart({1}));
    // Without this check a case would pass even if the page start had never taken the lock.
    ASSERT_TRUE(IsSpoolingLockHeld());
    c.drop(chain);
    EXPECT_FALSE(IsSpoolingLockHeld());

    std::promise<std::vector<int>> seen;
    std::future<std::vector<int>> done = seen.get_future();
    // The second job runs on its own thread, with its own device and chain, because a lock left
    // with the first thread would show only to another one.
    std::thread other([&seen, this] {
      JobDevice device(1);
      device.jobId = 0x3c4d;
      Chain next(new GBookletFilter(RWCString("Booklet"), 1105));
      next.Send(Document({}, &device));
      SendPage(next, {1});
      next.Send(new GDocumentEnd);
      seen.set_value(PagesSeen(next));
    });
    // The wait is bounded so that a lock still held ends in a failed test and not in a hang.
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      // Joining would block on the stuck thread, and destroying a std::thread that is still
      // joinable ends the program.
      other.detach();
      FAIL() << "the other job's spooling still waits for the lock";
    }
    other.join();
    EXPECT_EQ(done.get(), (std::vector<int>{0, 1, 0, 0}));
  }
}

TEST(BookletFilter, StoredFormIsThePeripheralAndVersionOne) {
  GBookletFilter filter(RWCString("Booklet"), 1105);
  EXPECT_EQ(filter.isA(), 1105);
  for (RWClassID id : {1105, 760, 753, 751}) EXPECT_TRUE(filter.IsKindOf(id)) << id;
  // The qualified call bypasses virtual dispatch and gives the size of the base part alone; the
  // filter's own part adds four bytes to it.
  EXPECT_EQ(filter.binaryStoreSize(), filter.GPeripheral::binaryStoreSize() + 4);
  const objectbytes::Bytes stored = objectbytes::SaveStream(&filter);
  std::unique_ptr<GBookletFilter> back = objectbytes::RestoreStream<GBookletFilter>(stored);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsEqualTo(&filter));
  EXPECT_EQ(back->GetName(), RWCString("Booklet"));
}

}  // namespace

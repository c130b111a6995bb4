// The booklet filter: the sheet order of both bindings and both sheet orders, the blank pages
// that fill the last sheet, activation, and the first-half marker ending the booklet.
#include "engine/filters/bookletfilter.h"
#include "engine/graphics/markcmd.h"
#include "tests/filters/spoolkit.h"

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
  if (b.binding != 0) state->AddChild(new GValueAttribute(b.binding, 279));
  if (b.sheetOrder >= 0) state->AddChild(new GValueAttribute(b.sheetOrder, 288));
  return start;
}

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
    EXPECT_EQ(PagesSeen(chain), c.seen);
    EXPECT_EQ(chain.Classes().front(), GDocumentStartId);
    EXPECT_EQ(chain.Classes().back(), GDocumentEndId);
    EXPECT_TRUE(static_cast<GBookletFilter*>(chain.filter)->GetPageList().empty());
  }
}

TEST_F(BookletFilterTest, SheetOrderOfALongerDocument) {
  // Sheet k carries 2k + 1, 2k + 2, n - 2k - 1 and n - 2k.
  EXPECT_EQ(GBookletFilter::SheetOrder(12, 1, 0),
            (std::vector<uint32_t>{12, 1, 2, 11, 10, 3, 4, 9, 8, 5, 6, 7}));
  EXPECT_EQ(GBookletFilter::SheetOrder(12, 2, 1),
            (std::vector<uint32_t>{5, 8, 7, 6, 3, 10, 9, 4, 1, 12, 11, 2}));
  EXPECT_TRUE(GBookletFilter::SheetOrder(0, 1, 0).empty());
}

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

TEST_F(BookletFilterTest, FirstHalfMarkerEndsTheBookletAndTheDocumentEndPasses) {
  Run(chain_, {}, 2, new GManualDuplexFirstHalf);
  EXPECT_EQ(PagesSeen(chain_), (std::vector<int>{0, 1, 2, 0}));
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

}  // namespace

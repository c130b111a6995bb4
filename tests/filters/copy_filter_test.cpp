// The page-copies filter: each page repeated in a row, the printer told to print once, the
// conditions that leave it to the printer, a page's own copies, the second half after a
// first-half end, pages arriving whole in a composite, and the stored form.
#include "engine/filters/copy_filter.h"

#include "engine/core/association.h"
#include "engine/core/command_composite.h"
#include "engine/core/display_string.h"
#include "engine/filters/reverse_filter.h"
#include "engine/graphics/mark_command.h"
#include "tests/filters/spool_kit.h"
#include "tests/support/object_bytes.h"

using namespace filterkit;
using namespace spoolkit;

namespace {

constexpr int16_t kTransparency = 3;
constexpr int16_t kPlain = 0;

// A device whose printer attributes mark Transparency "LOW" and Plain "HIGH" in 906, and a
// paper type 5 with a text that differs only in letter case.
class CopyDevice : public JobDevice {
 public:
  CopyDevice() {
    MAssociationList* list = new MAssociationList(906);
    const std::pair<int16_t, const char*> entries[] = {{kTransparency, "LOW"}, {kPlain, "HIGH"}, {5, "low"}};
    for (const auto& entry : entries) {
      list->AddChild(
          new MPersistentAssociation(new GValueAttribute(entry.first, 0), new GSelectionString(entry.second, 0, 0)));
    }
    GetPrinterAttributes()->AddChild(list);
  }
};

// The job's copy settings; -1 leaves a setting out.
struct Copies {
  int16_t copies = 3;         // 291
  int16_t printerCopies = 1;  // 247
  int16_t paperType = kTransparency;
  int16_t pageCopies = 3;  // 257
};

GDocumentStart* Document(const Copies& c, GPdlDevice* device) {
  GDocumentStart* start = MakeDocumentStart({}, device);
  MPersistentObject* state = start->GetAttributesPointer();
  if (c.copies >= 0) state->AddChild(new GValueAttribute(c.copies, keys::job::kCopies));
  if (c.printerCopies >= 0) state->AddChild(new GValueAttribute(c.printerCopies, keys::document::kPrinterCopies));
  if (c.paperType >= 0) state->AddChild(new GValueAttribute(c.paperType, keys::document::kPaperType));
  if (c.pageCopies >= 0) state->AddChild(new GValueAttribute(c.pageCopies, keys::page::kCopies));
  return start;
}

// A page whose start and end may carry their own 257 (-1: none).
struct CopiedPage {
  int16_t number;
  int16_t startCopies = -1;
  int16_t endCopies = -1;
};

GCommandComposite* PageComposite(const CopiedPage& p) {
  GPageStart* start = PageStart({p.number});
  if (p.startCopies >= 0)
    start->GetAttributesPointer()->AddChild(new GValueAttribute(p.startCopies, keys::page::kCopies));
  GState* endState = new GState(keys::peripheral::kPageState);
  if (p.endCopies >= 0) endState->AddChild(new GValueAttribute(p.endCopies, keys::page::kCopies));
  GCommandComposite* page = new GCommandComposite;
  page->AddChild(start);
  page->AddChild(new GRectangleGraphic(GRect{p.number, 0, 100, 100}));
  page->AddChild(new GPageEnd(endState, 0));
  return page;
}

void SendCopiedPage(Chain& chain, const CopiedPage& p) {
  GCountedHandle page(PageComposite(p));
  std::unique_ptr<MPersistentIterator> members(page->CreateIterator());
  while (members->Next()) chain.Send(static_cast<GCommand*>(members->Current()));
}

const GValueAttribute* ValueIn(const GCountedHandle& command, int32_t key) {
  const MPersistentObject* settings = static_cast<GCommand*>(command.Get())->GetAttributesPointer();
  return settings ? DynCast<GValueAttribute>(settings->FindByKey(key)) : nullptr;
}

class CopyFilterTest : public SpoolTest {
 protected:
  GCopyPageFilter& Filter() { return static_cast<GCopyPageFilter&>(*chain_.filter); }
  // The 257 of every page start and page end the recorder saw (0 for none).
  std::vector<int> PageCopiesSeen() const {
    std::vector<int> copies;
    for (const GCountedHandle& command : chain_.recorder->received) {
      if (command->isA() != GPageStartId && command->isA() != GPageEndId) continue;
      const GValueAttribute* value = ValueIn(command, 257);
      copies.push_back(value ? value->GetValue() : 0);
    }
    return copies;
  }

  CopyDevice device_;
  Chain chain_{new GCopyPageFilter(RWCString("Copies"), 1113)};
};

TEST_F(CopyFilterTest, ThreeCopiesOfTwoPagesComeOutInARowAndThePrinterPrintsOnce) {
  // The copies come from the copy count (page ends without 257) or from the page ends' own 257.
  for (int16_t endCopies : {-1, 3}) {
    SCOPED_TRACE(endCopies);
    chain_.recorder->received.clear();
    chain_.Send(Document({}, &device_));
    EXPECT_EQ(Filter().GetPageFlags(), 4u);
    EXPECT_EQ(Filter().GetCopyCount(), 3);
    for (int16_t number : {1, 2}) SendCopiedPage(chain_, {number, -1, endCopies});
    EXPECT_EQ(Filter().GetExtraCopies(), 4);
    chain_.Send(new GDocumentEnd);
    EXPECT_EQ(PagesSeen(chain_), (std::vector<int>{1, 1, 1, 2, 2, 2}));
    const std::vector<RWClassID> classes = chain_.Classes();
    ASSERT_FALSE(classes.empty());
    EXPECT_EQ(classes.front(), GDocumentStartId);
    EXPECT_EQ(classes.back(), GDocumentEndId);
    // The printer is told one copy of the document and of each page.
    const GCountedHandle& start = chain_.recorder->received.front();
    ASSERT_NE(ValueIn(start, 291), nullptr);
    EXPECT_EQ(ValueIn(start, 291)->GetValue(), 1);
    EXPECT_EQ(ValueIn(start, 257)->GetValue(), 1);
    EXPECT_EQ(ValueIn(start, 247)->GetValue(), 1);
    for (int copies : PageCopiesSeen()) EXPECT_LE(copies, 1);
    EXPECT_EQ(Filter().GetPageFlags(), 0u);
    EXPECT_EQ(Filter().GetCopyCount(), 1);
    EXPECT_EQ(Filter().GetExtraCopies(), 0);
  }
}

TEST_F(CopyFilterTest, ThePrinterMakesTheCopiesUnlessEveryConditionHolds) {
  struct Case {
    const char* name;
    Copies copies;
  };
  const Case cases[] = {
      {"one copy", {1, 1}},
      {"no copy count", {-1, 1}},
      {"the printer makes the document copies", {3, 3}},
      {"no document copies", {3, -1}},
      {"no paper type", {3, 1, -1}},
      {"paper the printer copies on", {3, 1, kPlain}},
      {"an entry in another letter case", {3, 1, 5}},
      {"a paper type without an entry", {3, 1, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chain chain(new GCopyPageFilter(RWCString("Copies"), 1113));
    chain.Send(Document(c.copies, &device_));
    EXPECT_FALSE(chain.filter->IsActive());
    for (int16_t number : {1, 2}) SendCopiedPage(chain, {number, -1, 3});
    chain.Send(new GDocumentEnd);
    EXPECT_EQ(PagesSeen(chain), (std::vector<int>{1, 2}));
    // Settings pass as they came: the printer makes the copies.
    const GValueAttribute* pageCopies = ValueIn(chain.recorder->received.front(), 257);
    ASSERT_NE(pageCopies, nullptr);
    EXPECT_EQ(pageCopies->GetValue(), 3);
  }
  // Without printer attributes holding 906 the filter stays inactive too.
  JobDevice plain;
  Chain chain(new GCopyPageFilter(RWCString("Copies"), 1113));
  chain.Send(Document({}, &plain));
  EXPECT_FALSE(chain.filter->IsActive());
}

TEST_F(CopyFilterTest, APageCarryingItsOwnCopiesChangesTheCopyCount) {
  chain_.Send(Document({}, &device_));
  // Page 1's start asks for 2: pages 1 and 2 twice.  Page 3's end asks for 1: once, the count
  // staying 2 for page 4.  Page 5's start carries 1, which is taken out and changes nothing.
  const CopiedPage pages[] = {{1, 2}, {2}, {3, -1, 1}, {4}, {5, 1}, {6, -1, 0}};
  for (const CopiedPage& page : pages) SendCopiedPage(chain_, page);
  EXPECT_EQ(Filter().GetCopyCount(), 2);
  chain_.Send(new GDocumentEnd);
  EXPECT_EQ(PagesSeen(chain_), (std::vector<int>{1, 1, 2, 2, 3, 4, 4, 5, 5, 6}));
  for (int copies : PageCopiesSeen()) EXPECT_LE(copies, 1);
  // The start of page 5 lost its 257 = 1; page 1's start carries 1 in place of 2.
  std::vector<int> startCopies;
  for (const GCountedHandle& command : chain_.recorder->received) {
    if (command->isA() != GPageStartId) continue;
    const GValueAttribute* value = ValueIn(command, 257);
    startCopies.push_back(value ? value->GetValue() : -1);
  }
  EXPECT_EQ(startCopies, (std::vector<int>{1, 1, -1, -1, -1, -1, -1, -1, -1, -1}));
}

TEST_F(CopyFilterTest, AfterAFirstHalfTheDocumentEndEmitsTheSecondHalfOfTheList) {
  chain_.Send(Document({2, 1}, &device_));
  for (int16_t number : {1, 2}) SendCopiedPage(chain_, {number});
  chain_.Send(new GManualDuplexFirstHalf);
  EXPECT_TRUE(Filter().IsFirstHalfDone());
  EXPECT_EQ(Filter().GetPageCounter(), 4u);
  EXPECT_EQ(chain_.Classes().back(), GManualDuplexFirstHalfId);
  EXPECT_EQ(PagesSeen(chain_), (std::vector<int>{1, 1, 2, 2}));
  chain_.Send(new GDocumentEnd);
  // Positions 3 and 4 of the four listed.
  EXPECT_EQ(PagesSeen(chain_), (std::vector<int>{1, 1, 2, 2, 2, 2}));
  EXPECT_EQ(chain_.Classes().back(), GDocumentEndId);
  EXPECT_FALSE(Filter().IsFirstHalfDone());
  EXPECT_EQ(Filter().GetCopyCount(), 1);
}

TEST_F(CopyFilterTest, PagesArrivingWholeInACompositeAreListedWithTheirCopies) {
  // A document composite as an earlier spooling filter hands it over: page 1 plain, page 2
  // with 257 = 2 on its start, page 3 with 257 = 1 on its end.
  GCommandComposite* document = new GCommandComposite;
  document->AddChild(Document({}, &device_));
  document->AddChild(PageComposite({1}));
  document->AddChild(PageComposite({2, 2}));
  document->AddChild(PageComposite({3, -1, 1}));
  document->AddChild(new GDocumentEnd);
  chain_.Send(document);
  EXPECT_EQ(PagesSeen(chain_), (std::vector<int>{1, 1, 1, 2, 2, 3}));
  for (int copies : PageCopiesSeen()) EXPECT_LE(copies, 1);
  EXPECT_EQ(chain_.Classes().back(), GDocumentEndId);
  EXPECT_EQ(Filter().GetPageFlags(), 0u);
}

TEST_F(CopyFilterTest, AnAbortForgetsTheDocument) {
  chain_.Send(Document({}, &device_));
  SendCopiedPage(chain_, {1});
  chain_.Send(new GJobAbort);
  EXPECT_TRUE(Filter().GetPageList().empty());
  EXPECT_EQ(Filter().GetCopyCount(), 1);
  EXPECT_EQ(Filter().GetPageFlags(), 0u);
  EXPECT_FALSE(Filter().IsActive());
  EXPECT_EQ(chain_.Classes().back(), GJobAbortId);
  EXPECT_TRUE(PagesSeen(chain_).empty());
}

// Two spooling filters chained as the model chains them: the reverse-order filter hands its
// document composite, held by nobody, to the copies filter.  Whether the copies filter collects
// the document or passes the composite on as it came, what the later stages get is alive.
TEST_F(CopyFilterTest, AnUpstreamFiltersCompositeIsListedOrPassedOnAlive) {
  struct Case {
    Copies copies;
    std::vector<int> pages;
  };
  const Case cases[] = {
      {{2, 1, kTransparency, -1}, {3, 3, 2, 2, 1, 1}},
      // Not collected: the composite passes the copies filter untouched.
      {{2, 1, kPlain, -1}, {3, 2, 1}},
      {{1, 1, kTransparency, -1}, {3, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.copies.paperType * 10 + c.copies.copies);
    GPeripheralComposite tree(RWCString("chain"), nullptr, nullptr, 353);
    auto* reverse = new GReverseFilter(RWCString("Reverse"), 1109);
    auto* copies = new GCopyPageFilter(RWCString("Copies"), 1113);
    auto* recorder = new RecordingStage;
    tree.AddChild(reverse);
    tree.AddChild(copies);
    tree.AddChild(recorder);
    const auto send = [&tree](GCommand* command) {
      GCountedHandle held(command);
      return GCountedHandle(tree.ProcessCommand(command));
    };
    GDocumentStart* start = Document(c.copies, &device_);
    start->GetAttributesPointer()->AddChild(new GValueAttribute(1, keys::document::kReverseOrder));
    send(start);
    for (int16_t number : {1, 2, 3}) {
      send(PageStart({number}));
      send(new GRectangleGraphic(GRect{number, 0, 100, 100}));
      send(new GPageEnd(new GState(keys::peripheral::kPageState), 0));
    }
    GCountedHandle answer = send(new GDocumentEnd);
    ASSERT_NE(answer.Get(), nullptr);
    EXPECT_TRUE(answer->IsComposite());
    EXPECT_EQ(PagesSeen(recorder->received), c.pages);
    EXPECT_EQ(recorder->received.back()->isA(), GDocumentEndId);
    EXPECT_EQ(copies->GetPageFlags(), 0u);
    EXPECT_EQ(reverse->GetPageFlags(), 0u);
  }
}

TEST(CopyPageFilter, StoredFormIsThePeripheralAndVersionOne) {
  GCopyPageFilter filter(RWCString("Copies"), 1113);
  EXPECT_EQ(filter.isA(), 1113);
  for (RWClassID id : {1113, 760, 753, 751}) EXPECT_TRUE(filter.IsKindOf(id)) << id;
  EXPECT_EQ(filter.binaryStoreSize(), filter.GPeripheral::binaryStoreSize() + 4);
  const objectbytes::Bytes stored = objectbytes::SaveStream(&filter);
  std::unique_ptr<GCopyPageFilter> back = objectbytes::RestoreStream<GCopyPageFilter>(stored);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsEqualTo(&filter));
  EXPECT_EQ(back->GetCopyCount(), 1);
}

}  // namespace

// The reverse-order filter: pages last first, the blank pages of letterhead printed on both
// sides, the first-half marker ending the collection, a document that does not ask for it, and
// the stored form.
#include "engine/filters/reverse_filter.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/error_command.h"
#include "engine/graphics/mark_command.h"
#include "os/kit/rwerror.h"
#include "tests/filters/spool_kit.h"
#include "tests/support/object_bytes.h"

#include <cstdio>

using namespace filterkit;
using namespace spoolkit;

namespace {

struct Reverse {
  int16_t order = 1;  // 710; -1 leaves it out
  int16_t duplex = 0;
  const char* mediaType = "";
  int16_t manualDuplex = -1;  // 905; -1 leaves it out
};

GDocumentStart* Document(const Reverse& r, GPdlDevice* device) {
  DocumentSettings settings;
  settings.duplex = r.duplex;
  settings.medium.SetMediaType(RWCString(r.mediaType));
  GDocumentStart* start = MakeDocumentStart(settings, device);
  MPersistentObject* state = start->GetAttributesPointer();
  if (r.order >= 0) state->AddChild(new GValueAttribute(r.order, keys::document::kReverseOrder));
  if (r.manualDuplex >= 0) state->AddChild(new GValueAttribute(r.manualDuplex, keys::document::kManualDuplexRequest));
  return start;
}

class ReverseFilterTest : public SpoolTest {
 protected:
  GReverseFilter& Filter() { return static_cast<GReverseFilter&>(*chain_.filter); }
  void Run(const Reverse& r, const std::vector<Page>& pages, GCommand* closing = new GDocumentEnd) {
    chain_.Send(Document(r, &device_));
    for (const Page& page : pages) SendPage(chain_, page);
    chain_.Send(closing);
  }
  // The settings of the page starts the recorder saw, in order.
  std::vector<const MPersistentObject*> PageStarts() const {
    std::vector<const MPersistentObject*> starts;
    for (const GCountedHandle& command : chain_.recorder->received) {
      if (command->isA() == GPageStartId)
        starts.push_back(static_cast<GCommand*>(command.Get())->GetAttributesPointer());
    }
    return starts;
  }

  JobDevice device_{1};
  Chain chain_{new GReverseFilter(RWCString("Reverse"), 1109)};
};

TEST_F(ReverseFilterTest, ThreePlainPagesComeOutThreeTwoOne) {
  chain_.Send(Document({}, &device_));
  EXPECT_EQ(Filter().GetPageFlags(), 4u);
  for (int16_t number : {1, 2, 3}) SendPage(chain_, {number});
  const std::string folder = Filter().GetSpoolFolder();
  chain_.Send(new GDocumentEnd);
  EXPECT_EQ(PagesSeen(chain_), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(chain_.Classes().front(), GDocumentStartId);
  EXPECT_EQ(chain_.Classes().back(), GDocumentEndId);
  EXPECT_EQ(Filter().GetPageFlags(), 0u);
  EXPECT_FALSE(Filter().IsLetterheadDuplex());
  // Played and let go of, the page files are gone; the font files wait for the database.
  chain_.recorder->received.clear();
  for (const std::string& name : Names(folder)) EXPECT_NE(name.substr(name.size() - 4), ".rpg") << name;
}

TEST_F(ReverseFilterTest, LetterheadOnBothSidesGetsABlankLastPage) {
  Run({1, 1, "Letterhead"}, {{1, 1, "Letterhead"}, {2, 1, "Letterhead"}, {3, 3, "Bond"}});
  EXPECT_TRUE(Filter().GetPageList().empty());
  EXPECT_EQ(PagesSeen(chain_), (std::vector<int>{0, 3, 2, 1}));
  // The blank page takes the last page's tray and paper.
  const std::vector<const MPersistentObject*> starts = PageStarts();
  ASSERT_EQ(starts.size(), 4u);
  const auto* tray = DynCast<GValueAttribute>(starts[0]->FindByKey(keys::job::kSource));
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(tray->GetValue(), 3);
  const auto* medium = DynCast<GMedia>(starts[0]->FindByKey(keys::document::kMedium));
  ASSERT_NE(medium, nullptr);
  EXPECT_EQ(medium->GetMediaType(), RWCString("Bond"));
}

TEST_F(ReverseFilterTest, ABackPageOnOtherPaperFromAnotherTrayStartsANewSheet) {
  Run({1, 1, "Letterhead"}, {{1, 1, "Letterhead"}, {2, 2, "Plain"}, {3, 2, "Letterhead"}});
  // Listed 1, blank, 2, 3: an even count, so no blank at the end.
  EXPECT_EQ(PagesSeen(chain_), (std::vector<int>{3, 2, 0, 1}));
}

TEST_F(ReverseFilterTest, LetterheadBlanksOnlyWhenThePrinterDuplexesTheLetterhead) {
  const std::vector<Page> pages = {{1, 1, "Letterhead"}, {2, 2, "Plain"}, {3, 1, "Letterhead"}};
  struct Case {
    const char* name;
    Reverse reverse;
    int16_t duplexUnit;
  };
  const Case cases[] = {
      {"one-sided", {1, 0, "Letterhead"}, 1},
      {"plain paper", {1, 1, "Plain"}, 1},
      {"manual duplex asked for", {1, 1, "Letterhead", 1}, 1},
      {"no duplex unit", {1, 1, "Letterhead"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JobDevice device(c.duplexUnit);
    Chain chain(new GReverseFilter(RWCString("Reverse"), 1109));
    chain.Send(Document(c.reverse, &device));
    EXPECT_FALSE(static_cast<GReverseFilter*>(chain.filter)->IsLetterheadDuplex());
    for (const Page& page : pages) SendPage(chain, page);
    chain.Send(new GDocumentEnd);
    EXPECT_EQ(PagesSeen(chain), (std::vector<int>{3, 2, 1}));
  }
  // 905 present but 0 leaves the sheets to the filter: page 2 starts a sheet, page 3 (a back
  // page from another tray than page 2's) another, and the odd count gets a blank last page.
  chain_.Send(Document({1, 1, "Letterhead", 0}, &device_));
  EXPECT_TRUE(Filter().IsLetterheadDuplex());
  for (const Page& page : pages) SendPage(chain_, page);
  chain_.Send(new GDocumentEnd);
  EXPECT_EQ(PagesSeen(chain_), (std::vector<int>{0, 3, 0, 2, 0, 1}));
}

TEST_F(ReverseFilterTest, TheFirstHalfMarkerEndsTheCollectionLikeADocumentEnd) {
  Run({}, {{1}, {2}}, new GManualDuplexFirstHalf);
  EXPECT_EQ(PagesSeen(chain_), (std::vector<int>{2, 1}));
  EXPECT_EQ(chain_.Classes().back(), GManualDuplexFirstHalfId);
  EXPECT_EQ(Filter().GetPageFlags(), 0u);
  // The document end that follows passes on by itself.
  chain_.Send(new GDocumentEnd);
  EXPECT_EQ(chain_.Classes().back(), GDocumentEndId);
}

TEST_F(ReverseFilterTest, WithoutReverseOrderEverythingPasses) {
  for (int16_t order : {-1, 0, 2}) {
    SCOPED_TRACE(order);
    Chain chain(new GReverseFilter(RWCString("Reverse"), 1109));
    chain.Send(Document({order}, &device_));
    EXPECT_FALSE(chain.filter->IsActive());
    for (int16_t number : {1, 2, 3}) SendPage(chain, {number});
    chain.Send(new GDocumentEnd);
    EXPECT_EQ(PagesSeen(chain), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(chain.Classes().size(), 2u + 3u * 3u);
    EXPECT_TRUE(static_cast<GReverseFilter*>(chain.filter)->GetSpoolFolder().empty());
  }
}

TEST(ReverseFilter, StoredFormIsThePeripheralAndVersionOne) {
  GReverseFilter filter(RWCString("Reverse"), 1109);
  EXPECT_EQ(filter.isA(), 1109);
  for (RWClassID id : {1109, 760, 753, 751}) EXPECT_TRUE(filter.IsKindOf(id)) << id;
  EXPECT_EQ(filter.binaryStoreSize(), filter.GPeripheral::binaryStoreSize() + 4);
  const objectbytes::Bytes stored = objectbytes::SaveStream(&filter);
  std::unique_ptr<GReverseFilter> back = objectbytes::RestoreStream<GReverseFilter>(stored);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsEqualTo(&filter));
  EXPECT_EQ(back->GetName(), RWCString("Reverse"));
}

}  // namespace

// A page file removed or damaged while the document waits fails the document end with the
// failure of that file (not a disk-full error), and names the file; the pages before it played.
TEST_F(ReverseFilterTest, APageFileGoneOrDamagedFailsTheDocumentAndIsNamed) {
  struct Case {
    const char* what;
    bool remove;
    GStatus expected;
    const char* said;
  };
  const Case cases[] = {
      {"removed", true, kStatusPageFileMissing, " is gone"},
      {"damaged", false, kStatusPageFileDamaged, " is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Chain chain(new GReverseFilter(RWCString("Reverse"), 1109));
    chain.Send(Document({}, &device_));
    for (int16_t number : {1, 2, 3}) SendPage(chain, {number});
    // Page 2 of job 0x1a2b: 0x1a2b xor 2.
    const std::string file = static_cast<GReverseFilter*>(chain.filter)->GetSpoolFolder() + "/1a29.rpg";
    ASSERT_NO_FATAL_FAILURE(SpoilPageFile(file, c.remove));
    std::vector<std::string> reports;
    GCountedHandle answer = EndDocumentKeepingReports(chain, &reports);
    auto* error = DynCast<GErrorCommand>(answer.Get());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetCode(), c.expected);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("The page file " + file + c.said), std::string::npos) << reports[0];
    // Page 3 played before page 2 was found lost; nothing after it.
    EXPECT_EQ(PagesSeen(chain), (std::vector<int>{3}));
  }
}

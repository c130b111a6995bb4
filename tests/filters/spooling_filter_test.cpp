// The spooling base, seen through the reverse-order filter: spool names, the private folder and
// the files of a page, stale files, a file error in the middle of a page, the no-ops answered
// while a document is collected, an abort, and the pages of an upstream filter's composite
// listed without being spooled again.
#include "engine/core/attribute_keys.h"
#include "engine/core/error_command.h"
#include "engine/core/pass_through.h"
#include "engine/core/spooling_lock.h"
#include "engine/filters/reverse_filter.h"
#include "engine/fonts/ftdtabse.h"
#include "engine/graphics/command_composite_on_disk.h"
#include "engine/graphics/mark_command.h"
#include "tests/filters/spool_kit.h"

#include <fstream>

using namespace filterkit;
using namespace spoolkit;

namespace {

GDocumentStart* ReverseDocument(GPdlDevice* device) {
  GDocumentStart* start = MakeDocumentStart(DocumentSettings(), device);
  start->GetAttributesPointer()->AddChild(new GValueAttribute(1, keys::document::kReverseOrder));
  return start;
}

class SpoolingFilterTest : public SpoolTest {
 protected:
  JobDevice device_;
  Chain chain_{new GReverseFilter(RWCString("Reverse"), 1109)};
  GReverseFilter& Filter() { return static_cast<GReverseFilter&>(*chain_.filter); }
};

TEST(SpoolName, JobIdExclusiveOrNumberInLowerCaseHexadecimal) {
  struct Case {
    uint32_t jobId;
    uint32_t number;
    const char* name;
  };
  const Case cases[] = {
      {0x1a2b, 1, "1a2a"},
      {0x1a2b, 0, "1a2b"},
      {0, 0, "0"},
      {0xFFFFFFFF, 0, "ffffffff"},
      // Two jobs, one name: why every device spools into a folder of its own.
      {0x10, 1, "11"},
      {0x13, 2, "11"},
  };
  for (const Case& c : cases) EXPECT_EQ(GSpoolingFilter::SpoolName(c.jobId, c.number), c.name) << c.name;
}

TEST_F(SpoolingFilterTest, TheFirstPageOfJob1a2bSpoolsAs1a2aInAPrivateFolder) {
  chain_.Send(ReverseDocument(&device_));
  const std::string folder = Filter().GetSpoolFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.rfind(temp_.Path() + "/trvspool-", 0), 0u) << folder;
  EXPECT_EQ(ModeOf(folder), 0700u);

  chain_.Send(PageStart({1}));
  EXPECT_EQ(Filter().GetPageFilePath(), folder + "/1a2a.rpg");
  EXPECT_EQ(Filter().GetFontFilePath(), folder + "/1a2a.rft");
  EXPECT_EQ(ModeOf(Filter().GetPageFilePath()), 0600u);
  GCommandCompositeOnDisk* page = Filter().GetCurrentPageFile();
  ASSERT_NE(page, nullptr);
  const MPersistentObject* attributes = page->GetAttributesPointer();
  ASSERT_NE(attributes, nullptr);
  const auto* fontFile = DynCast<GStringAttribute>(attributes->FindByKey(keys::pagestore::kFontFile));
  const auto* deviceId = DynCast<GStringAttribute>(attributes->FindByKey(keys::pagestore::kDeviceId));
  ASSERT_NE(fontFile, nullptr);
  ASSERT_NE(deviceId, nullptr);
  EXPECT_EQ(fontFile->GetValue(), RWCString((folder + "/1a2a.rft").c_str()));
  // The id the driver server keeps the device under (the test device's is 1), not the job id.
  EXPECT_EQ(deviceId->GetValue(), RWCString("1"));
  // The page start and a null command after it.
  EXPECT_EQ(page->GetCount(), 2u);

  chain_.Send(new GRectangleGraphic(GRect{1, 0, 100, 100}));
  chain_.Send(MakePageEnd());
  EXPECT_EQ(Filter().GetCurrentPageFile(), nullptr);
  ASSERT_EQ(Filter().GetPageList().size(), 1u);
  auto* listed = DynCast<GCommandCompositeOnDisk>(Filter().GetPageList()[0].Get());
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(listed->GetState(), MPersistentCompositeOnDisk::kClosed);
  EXPECT_EQ(listed->GetCount(), 4u);
  // The device's fonts went into the font file beside the page.
  EXPECT_EQ(ModeOf(folder + "/1a2a.rft"), 0600u);
  EXPECT_FALSE(IsSpoolingLockHeld());
}

TEST_F(SpoolingFilterTest, StaleFilesOfThePagesNameGoFirst) {
  chain_.Send(ReverseDocument(&device_));
  SendPage(chain_, {1});
  const std::string folder = Filter().GetSpoolFolder();
  // Page 2 of job 0x1a2b is 1a29: leftovers of an earlier document of the job lie there.
  for (const char* name : {"/1a29.rpg", "/1a29.rft"}) std::ofstream(folder + name) << "stale bytes";
  SendPage(chain_, {2});
  EXPECT_EQ(Filter().GetPageList().size(), 2u);
  chain_.Send(new GDocumentEnd);
  EXPECT_EQ(PagesSeen(chain_), (std::vector<int>{2, 1}));
}

TEST_F(SpoolingFilterTest, WhileADocumentIsCollectedOnlyItsEndPassesOn) {
  chain_.Send(ReverseDocument(&device_));
  static const uint8_t bytes[] = {'x'};
  GCommand* const commands[] = {
      PageStart({1}),      new GRectangleGraphic(GRect{1, 0, 9, 9}),
      new GNullCommand(0), new GPassThroughCommand(bytes, 1, 0),
      MakePageEnd(),
  };
  for (GCommand* command : commands) {
    GCountedHandle answer = chain_.Send(command);
    ASSERT_FALSE(answer.IsNull());
    EXPECT_EQ(answer->isA(), GNoCommandId) << command->isA();
  }
  EXPECT_TRUE(chain_.recorder->received.empty());
  EXPECT_EQ(chain_.tree->GetPageFlags(), 4u);
  chain_.Send(new GDocumentEnd);
  EXPECT_EQ(chain_.Classes(), (std::vector<RWClassID>{GDocumentStartId, GPageStartId, GNullCommandId, 659,
                                                      GNullCommandId, GPageEndId, GDocumentEndId}));
  EXPECT_EQ(chain_.tree->GetPageFlags(), 0u);
}

// Writes fail from now on in the page file being spooled.
void BreakPageFile(GReverseFilter& filter) {
  GCommandCompositeOnDisk* page = filter.GetCurrentPageFile();
  ASSERT_NE(page, nullptr);
  MPersistentCompositeOnDiskImp* store = page->GetStore().GetImplementation();
  ASSERT_NE(store, nullptr);
  store->SetFileFaultHook([](RWFile::Operation operation) { return operation == RWFile::Operation::write; });
}

TEST_F(SpoolingFilterTest, AFileErrorOnAGraphicEndsTheSpooling) {
  chain_.Send(ReverseDocument(&device_));
  SendPage(chain_, {1});
  chain_.Send(PageStart({2}));
  const std::string pageFile = Filter().GetPageFilePath();
  BreakPageFile(Filter());
  GCountedHandle answer = chain_.Send(new GRectangleGraphic(GRect{2, 0, 9, 9}));
  auto* error = DynCast<GErrorCommand>(answer.Get());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->GetCode(), 2);
  EXPECT_TRUE(IsA<GRectangleGraphic>(error->GetCommand()));
  EXPECT_FALSE(Filter().IsActive());
  EXPECT_TRUE(Filter().GetPageList().empty());
  EXPECT_EQ(Filter().GetDocumentComposite(), nullptr);
  // Both pages' files are gone with the clean-up.
  EXPECT_FALSE(RWFile::Exists(pageFile.c_str()));
  EXPECT_FALSE(RWFile::Exists((Filter().GetSpoolFolder() + "/1a2a.rpg").c_str()));
  EXPECT_FALSE(IsSpoolingLockHeld());
}

TEST_F(SpoolingFilterTest, APageFileThatCannotBeMadeFailsThePageStart) {
  chain_.Send(ReverseDocument(&device_));
  // The folder went and a file took its name: no page file can be made in it.
  const std::string folder = Filter().GetSpoolFolder();
  ASSERT_TRUE(RWFile::RemoveEmptyFolder(folder.c_str()));
  std::ofstream(folder) << "not a folder";
  GCountedHandle answer = chain_.Send(PageStart({1}));
  auto* error = DynCast<GErrorCommand>(answer.Get());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->GetCode(), 2);
  EXPECT_FALSE(Filter().IsActive());
  EXPECT_FALSE(IsSpoolingLockHeld());
}

TEST_F(SpoolingFilterTest, AnAbortDeletesTheSpooledPagesAndPassesOn) {
  chain_.Send(ReverseDocument(&device_));
  SendPage(chain_, {1});
  chain_.Send(PageStart({2}));
  const std::string folder = Filter().GetSpoolFolder();
  chain_.Send(new GJobAbort);
  EXPECT_EQ(chain_.Classes(), (std::vector<RWClassID>{GJobAbortId}));
  EXPECT_FALSE(Filter().IsActive());
  // The font file stays with the device's font database, which deletes it at its reset.
  for (const std::string& name : Names(folder)) EXPECT_EQ(name.find(".rpg"), std::string::npos) << name;
  // A reset for the next job finds nothing left to spool: the folder goes once it is empty.
  device_.GetFontDatabase()->Reset();
  Filter().Reset();
  EXPECT_FALSE(RWFile::Exists(folder.c_str()));
  EXPECT_TRUE(Filter().IsActive());
}

// A second reverse filter behind the first meets the first's document composite: it lists the
// page files as they are, so the pages come out in their own order and nothing is spooled twice.
TEST_F(SpoolingFilterTest, AnUpstreamCompositesPagesAreListedNotSpooledAgain) {
  GReverseFilter* first = new GReverseFilter(RWCString("First"), 1109);
  GReverseFilter* second = new GReverseFilter(RWCString("Second"), 1109);
  Chain chain(first);
  // The second filter between the first and the recorder.
  GCountedHandle recorder(chain.tree->RemoveDescendant(chain.recorder));
  chain.tree->AddChild(second);
  chain.tree->AddChild(recorder.Get());
  chain.Send(ReverseDocument(&device_));
  for (int16_t number : {1, 2, 3}) SendPage(chain, {number});
  ASSERT_EQ(first->GetPageList().size(), 3u);
  chain.Send(new GDocumentEnd);
  EXPECT_EQ(PagesSeen(chain), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(second->GetPageFilePath().empty());
  EXPECT_TRUE(Names(second->GetSpoolFolder()).empty());
  ASSERT_FALSE(chain.Classes().empty());
  EXPECT_EQ(chain.Classes().front(), GDocumentStartId);
  EXPECT_EQ(chain.Classes().back(), GDocumentEndId);
}

}  // namespace

// The add-on filters with the test extension module: data beside the page commands as they come
// (early), data reaching the page commands of spooled pages after the reverse-order filter
// (late), nothing without an extension, and the stored form.
#include "engine/filters/addon_filter.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/extension_table.h"
#include "engine/core/pass_through.h"
#include "engine/core/string_attribute.h"
#include "engine/filters/reverse_filter.h"
#include "engine/graphics/mark_command.h"
#include "os/win32k/eng_image.h"
#include "tests/devices/extension_probe.h"
#include "tests/filters/spool_kit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" ExtensionProbe* TrvTestExtensionProbe() {
  static ExtensionProbe probe;
  return &probe;
}

namespace {

using namespace filterkit;
using namespace spoolkit;

// Filters in the given order before a recording stage, in one tree that owns them all.
struct Line {
  explicit Line(std::vector<GPeripheral*> filters) : recorder(new RecordingStage) {
    tree.reset(new GPeripheralComposite(RWCString("tree"), nullptr, nullptr, 353));
    for (GPeripheral* filter : filters) tree->AddChild(filter);
    tree->AddChild(recorder);
  }
  void Send(GCommand* command) {
    GCountedHandle held(command);
    GCountedHandle answer(tree->ProcessCommand(command));
  }
  // Each command the recorder saw: the text of a pass-through, else "class <id>", and the
  // rectangle of a page as "page <n>".
  std::vector<std::string> Seen() const {
    std::vector<std::string> seen;
    for (const GCountedHandle& command : recorder->received) {
      MPersistentObject* object = command.Get();
      if (const GPassThroughCommand* raw = DynCast<GPassThroughCommand>(object)) {
        seen.emplace_back(reinterpret_cast<const char*>(raw->GetData()), raw->GetLength());
      } else if (GRectangleGraphic* rectangle = DynCast<GRectangleGraphic>(object)) {
        seen.push_back("page " + std::to_string(rectangle->GetBounds().left));
      } else {
        seen.push_back("class " + std::to_string(object->isA()));
      }
    }
    return seen;
  }
  std::unique_ptr<GPeripheralComposite> tree;
  RecordingStage* recorder;
};

const std::string kDocumentStart = "class " + std::to_string(GDocumentStartId);
const std::string kDocumentEnd = "class " + std::to_string(GDocumentEndId);
const std::string kPageStart = "class " + std::to_string(GPageStartId);
const std::string kPageEnd = "class " + std::to_string(GPageEndId);

class AddOnFilterTest : public SpoolTest {
 protected:
  void SetUp() override {
    SpoolTest::SetUp();
    EngHostSetDriverDirectory(TRV_PLUGIN_DIR);
    *TrvTestExtensionProbe() = ExtensionProbe();
  }

  // The job settings name the test extension in slot 0.
  void ConfigureExtension(uint32_t mask) {
    probe().mask = mask;
    GAttributeComposite* outer = new GAttributeComposite(kExtensionSettingsKey);
    GAttributeComposite* list = new GAttributeComposite(kExtensionListKey);
    GAttributeComposite* entry = new GAttributeComposite(0);
    entry->AddChild(new GValueAttribute(0, kExtensionSlotKey));
    entry->AddChild(new GStringAttribute("PjlExt", kExtensionNameKey));
    entry->AddChild(new GStringAttribute("pjlextension.so", kExtensionModuleKey));
    entry->AddChild(new GValueAttribute(kExtensionLoadsModule, kExtensionFlagsKey));
    list->AddChild(entry);
    outer->AddChild(list);
    device_.GetJobSettings()->AddChild(outer);
  }

  GDocumentStart* Document(int16_t reverse) {
    GDocumentStart* start = MakeDocumentStart(DocumentSettings(), &device_);
    start->GetAttributesPointer()->AddChild(new GValueAttribute(reverse, keys::document::kReverseOrder));
    return start;
  }

  void SendJob(Line& line, int pages, int16_t reverse = 0) {
    line.Send(Document(reverse));
    for (int16_t number = 1; number <= pages; ++number) {
      line.Send(PageStart({number}));
      line.Send(new GRectangleGraphic(GRect{number, 0, 100, 100}));
      line.Send(MakePageEnd());
    }
    line.Send(new GDocumentEnd);
  }

  static ExtensionProbe& probe() { return *TrvTestExtensionProbe(); }

  JobDevice device_;
};

TEST_F(AddOnFilterTest, WithoutAnExtensionPagesPassUnchanged) {
  Line line({new GAAFilter1, new GAAFilter2});
  SendJob(line, 2);
  EXPECT_EQ(line.Seen(), (std::vector<std::string>{kDocumentStart, kPageStart, "page 1", kPageEnd, kPageStart, "page 2",
                                                   kPageEnd, kDocumentEnd}));
  EXPECT_EQ(probe().initializes, 0);
}

TEST_F(AddOnFilterTest, EarlyDataFollowsThePageStartAndPrecedesThePageEnd) {
  ConfigureExtension(kExtensionEventPageStart | kExtensionEventPageEnd | kExtensionEventPageStartVariant1);
  Line line({new GAAFilter1});
  SendJob(line, 2);
  EXPECT_EQ(line.Seen(),
            (std::vector<std::string>{kDocumentStart, kPageStart, "EVENT 512", "page 1", "EVENT 1024", kPageEnd,
                                      kPageStart, "EVENT 512", "page 2", "EVENT 1024", kPageEnd, kDocumentEnd}));
  EXPECT_EQ(probe().initializes, 1);
  // The early filter leaves the document's end to the late one.
  EXPECT_EQ(probe().terminates, 0);
}

TEST_F(AddOnFilterTest, LateDataReachesThePagesTheReverseFilterSpooled) {
  ConfigureExtension(kExtensionEventPageStartVariant1 | kExtensionEventPageEndVariant1);
  Line line({new GAAFilter1, new GReverseFilter(RWCString("Reverse"), GReverseFilterId), new GAAFilter2});
  SendJob(line, 3, 1);
  // Each spooled page's own page start and page end (commands of key 0) were replaced: the late
  // data stands beside them in every page, last page first.
  std::vector<std::string> expected{kDocumentStart};
  const std::string kNull = "class " + std::to_string(GNullCommandId);
  for (int page = 3; page >= 1; --page) {
    for (const std::string& seen : {kPageStart, std::string("EVENT 2048"), kNull, "page " + std::to_string(page),
                                    std::string("EVENT 4096"), kPageEnd}) {
      expected.push_back(seen);
    }
  }
  expected.push_back(kDocumentEnd);
  EXPECT_EQ(line.Seen(), expected);
  EXPECT_EQ(probe().terminates, 1);
}

TEST_F(AddOnFilterTest, WithoutAnExtensionSpooledPagesPassUnchanged) {
  // The late filter leaves the spooled pages as they are: only their own commands reach the
  // recorder, last page first.
  Line line({new GAAFilter1, new GReverseFilter(RWCString("Reverse"), GReverseFilterId), new GAAFilter2});
  SendJob(line, 3, 1);
  std::vector<std::string> expected{kDocumentStart};
  const std::string kNull = "class " + std::to_string(GNullCommandId);
  for (int page = 3; page >= 1; --page) {
    for (const std::string& seen : {kPageStart, kNull, "page " + std::to_string(page), kPageEnd}) {
      expected.push_back(seen);
    }
  }
  expected.push_back(kDocumentEnd);
  EXPECT_EQ(line.Seen(), expected);
  EXPECT_EQ(probe().initializes, 0);
}

TEST_F(AddOnFilterTest, LateFilterAloneWorksOnPlainPages) {
  ConfigureExtension(kExtensionEventPageStartVariant1 | kExtensionEventPageEndVariant1);
  // The table's document is started by the early filter; the late filter asks and ends it.
  Line line({new GAAFilter1, new GAAFilter2});
  SendJob(line, 1);
  EXPECT_EQ(line.Seen(), (std::vector<std::string>{kDocumentStart, kPageStart, "EVENT 2048", "page 1", "EVENT 4096",
                                                   kPageEnd, kDocumentEnd}));
  EXPECT_EQ(probe().terminates, 1);
}

TEST_F(AddOnFilterTest, ClassesAndStoredForm) {
  GAAFilter1 early;
  GAAFilter2 late;
  EXPECT_EQ(early.isA(), 1115u);
  EXPECT_EQ(late.isA(), 1116u);
  for (RWClassID id : {760u, 753u, 751u}) {
    EXPECT_TRUE(early.IsKindOf(id));
    EXPECT_TRUE(late.IsKindOf(id));
  }
  EXPECT_FALSE(early.IsKindOf(GAAFilter2Id));
  EXPECT_EQ(early.binaryStoreSize(), early.GPeripheral::binaryStoreSize() + 4);
  EXPECT_EQ(early.GetPageFlags(), 0u);
}

}  // namespace

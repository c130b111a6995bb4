// The device's pass-through delegate: raw bytes gathered into few pass-through commands that go
// out ahead of the device's next command, never ahead of a job abort or into the next document,
// and in their place between rectangles the reducing filter holds.
#include "engine/devices/pass_through_delegate.h"

#include "engine/core/document_command.h"
#include "engine/core/pass_through.h"
#include "engine/filters/reducing_filter.h"
#include "engine/graphics/brush.h"
#include "engine/graphics/bundle.h"
#include "engine/graphics/color.h"
#include "engine/graphics/color_paint.h"
#include "engine/graphics/pen.h"
#include "engine/graphics/raster_operation.h"
#include "engine/graphics/rectangle_graphic.h"
#include "tests/filters/filter_kit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int32_t kGenerator = 788;

class PassThroughDelegateTest : public ::testing::Test {
 protected:
  void SetUp() override { Bind(nullptr); }

  // The device's tree: the filter (when given) and a recording stage.
  void Bind(GPeripheral* filter) {
    recorder_ = new filterkit::RecordingStage;
    GPeripheralComposite* tree = new GPeripheralComposite(RWCString("tree"), nullptr, nullptr, 353);
    if (filter) tree->AddChild(filter);
    tree->AddChild(recorder_);
    device_.SetConfiguration(tree);
    // The tree passes commands on inside a document.
    ASSERT_EQ(device_.SendCommand(new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr)), 0);
    recorder_->received.clear();
    GDelegateHolder& holder = device_.GetDelegateHolder();
    if (holder.Check(GPassThroughCommandId) == kDelegateNone) {
      holder.Attach(new GPassThroughDelegate, static_cast<GPdlDevice*>(&device_));
    }
    ASSERT_EQ(holder.Check(GPassThroughCommandId), kDelegateServes);
  }

  int Write(const std::string& bytes) {
    return device_.GetDelegateHolder().Transfer(bytes.data(), uint32_t(bytes.size()), kGenerator, nullptr);
  }

  // Each command the tree passed on: the raw bytes of a pass-through, else "class <id>".
  std::vector<std::string> Seen() const {
    std::vector<std::string> seen;
    for (const GCountedHandle& command : recorder_->received) {
      const GPassThroughCommand* raw = DynCast<GPassThroughCommand>(command.Get());
      seen.push_back(raw ? std::string(reinterpret_cast<const char*>(raw->GetData()), raw->GetLength())
                         : "class " + std::to_string(command.Get()->isA()));
    }
    return seen;
  }

  static GRectangleGraphic* Rectangle(int16_t left) {
    GGraphicBundle* bundle = new GGraphicBundle;
    bundle->SetPen(new GNoPen);
    bundle->SetBrush(new GBrush(new GColorPaint(new GRGBColor(0, 0, 0, 255)), 0));
    bundle->SetRasterOperation(new GRasterOperation(0xF0, 0, 0));
    return new GRectangleGraphic(GRect{left, 0, int16_t(left + 10), 10}, bundle);
  }

  TestPdlDevice device_;
  filterkit::RecordingStage* recorder_ = nullptr;
};

const std::string kRectangleSeen = "class " + std::to_string(GRectangleGraphicId);

TEST_F(PassThroughDelegateTest, SmallWritesGoOutAsOneCommandAheadOfTheNextCommand) {
  EXPECT_EQ(Write("AB"), 0);
  EXPECT_EQ(Write("CD"), 0);
  EXPECT_TRUE(recorder_->received.empty());
  ASSERT_EQ(device_.SendCommand(Rectangle(0)), 0);
  EXPECT_EQ(Seen(), (std::vector<std::string>{"ABCD", kRectangleSeen}));
  const GPassThroughCommand* raw = DynCast<GPassThroughCommand>(recorder_->received[0].Get());
  EXPECT_EQ(raw->GetTargetClassId(), RWClassID(kGenerator));
  // The command has bytes of its own: the buffer they came from is reused.
  EXPECT_TRUE(raw->OwnsData());
  ASSERT_EQ(device_.SendCommand(Rectangle(20)), 0);
  EXPECT_EQ(Seen().size(), 3u);
}

TEST_F(PassThroughDelegateTest, AChunkOfHalfTheBufferGoesAloneAndRunsStayWithinTheBuffer) {
  const std::string half(kRasterSinkDirectChunk, 'h');
  EXPECT_EQ(Write("AB"), 0);
  EXPECT_EQ(Write(half), 0);
  // Sent at once, after what was held.
  EXPECT_EQ(Seen(), (std::vector<std::string>{"AB", half}));

  recorder_->received.clear();
  std::string all;
  for (int i = 0; i < 5; ++i) {
    const std::string chunk(5000, char('a' + i));
    all += chunk;
    EXPECT_EQ(Write(chunk), 0);
  }
  ASSERT_EQ(device_.SendCommand(new GPageEnd), 0);
  std::string joined;
  for (const GCountedHandle& command : recorder_->received) {
    const GPassThroughCommand* raw = DynCast<GPassThroughCommand>(command.Get());
    if (!raw) continue;
    EXPECT_LE(raw->GetLength(), kRasterSinkBufferSize);
    joined.append(reinterpret_cast<const char*>(raw->GetData()), raw->GetLength());
  }
  EXPECT_EQ(joined, all);
  EXPECT_EQ(Seen().size(), 4u);  // 10000, 10000, 5000 and the page end
}

TEST_F(PassThroughDelegateTest, AJobAbortAndANewDocumentDropWhatIsHeld) {
  EXPECT_EQ(Write("<ABORTED>"), 0);
  ASSERT_EQ(device_.SendCommand(new GJobAbort), 0);
  EXPECT_EQ(Seen(), std::vector<std::string>{"class " + std::to_string(GJobAbortId)});

  // Bytes a job left behind without an end do not open the next document.
  recorder_->received.clear();
  EXPECT_EQ(Write("<LEFT>"), 0);
  device_.StartDocument();
  ASSERT_EQ(device_.SendDocumentStart(), 0);
  ASSERT_EQ(device_.SendCommand(new GPageEnd), 0);
  EXPECT_EQ(Seen(), (std::vector<std::string>{"class " + std::to_string(GDocumentStartId),
                                              "class " + std::to_string(GPageEndId)}));
}

TEST_F(PassThroughDelegateTest, BytesKeepTheirPlaceBetweenHeldRectangles) {
  Bind(new GReducingFilter);
  ASSERT_EQ(device_.SendCommand(Rectangle(0)), 0);
  ASSERT_EQ(device_.SendCommand(Rectangle(100)), 0);
  EXPECT_EQ(Write("RAW"), 0);
  ASSERT_EQ(device_.SendCommand(Rectangle(200)), 0);
  ASSERT_EQ(device_.SendCommand(new GPageEnd), 0);
  EXPECT_EQ(Seen(), (std::vector<std::string>{kRectangleSeen, kRectangleSeen, "RAW", kRectangleSeen,
                                              "class " + std::to_string(GPageEndId)}));
}

}  // namespace

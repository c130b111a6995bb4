// The colour-attributes filter: the per-kind entries of item 295 attached to text, vector and
// raster commands, and what it leaves alone.
#include "engine/filters/tintwise_filter.h"
#include "engine/core/attribute_entry.h"
#include "engine/core/command_composite.h"
#include "engine/core/pass_through.h"
#include "engine/core/tintwise_attribute.h"
#include "engine/graphics/bundle.h"
#include "engine/graphics/command_composite_on_disk.h"
#include "engine/graphics/indexed_attribute.h"
#include "engine/graphics/path_graphic.h"
#include "engine/graphics/raster_graphic.h"
#include "engine/graphics/rectangle_graphic.h"
#include "engine/graphics/text_graphic.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwmembuf.h"
#include "tests/filters/filter_kit.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace filterkit;

namespace {

class ColorDevice : public MediaDevice {
 public:
  explicit ColorDevice(int16_t capability) : capability_(capability) {}
  int16_t GetColorCapability() override { return capability_; }

 private:
  int16_t capability_;
};

// A document start whose state holds item 295 when tint is given.
GDocumentStart* TintStart(GPdlDevice* device, GTintwiseAttribute* tint) {
  GState* state = MakeDocumentState(DocumentSettings());
  if (tint) state->AddChild(tint);
  return new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), device, state);
}

template <class Command>
Command* WithBundle(Command* command) {
  command->SetAttributes(new GGraphicBundle);
  return command;
}

// The entry of the attribute of class id the command carries, or -99 when it carries none.
int32_t EntryOf(const GCountedHandle& command, RWClassID id) {
  const MPersistentObject* attributes = static_cast<GCommand*>(command.Get())->GetAttributesPointer();
  const GIndexedAttribute* found =
      attributes ? static_cast<const GIndexedAttribute*>(attributes->FindByClassId(id)) : nullptr;
  return found ? static_cast<int16_t>(found->GetEntry()) : -99;
}

TEST(TintwiseFilter, EachKindGetsItsOwnEntries) {
  ColorDevice device(1);
  GTintwiseFilter* filter = new GTintwiseFilter;
  Chain chain(filter);
  // Colour map first, halftone second, for text, graphics and raster.
  chain.Send(TintStart(&device, new GTintwiseAttribute(295, 1, 2, 3, 4, 5, 6)));
  EXPECT_EQ(filter->IsAttaching(), 1);
  chain.Send(WithBundle(new GTextStringGraphic));
  chain.Send(WithBundle(new GRectangleGraphic(GRect{0, 0, 5, 5})));
  chain.Send(WithBundle(new GPathGraphic));
  chain.Send(WithBundle(new GRasterGraphic));
  struct Expected {
    RWClassID id;
    int32_t colorMap;
    int32_t halftone;
  } expected[] = {
      {GTextStringGraphicId, 1, 2}, {GRectangleGraphicId, 3, 4}, {GPathGraphicId, 3, 4}, {GRasterGraphicId, 5, 6}};
  ASSERT_EQ(chain.recorder->received.size(), 5u);
  for (size_t i = 0; i < 4; ++i) {
    const GCountedHandle& command = chain.recorder->received[i + 1];
    SCOPED_TRACE(command.Get()->isA());
    EXPECT_EQ(command.Get()->isA(), expected[i].id);
    EXPECT_EQ(EntryOf(command, GColorMapId), expected[i].colorMap);
    EXPECT_EQ(EntryOf(command, GHalftoneId), expected[i].halftone);
  }
  // A text graphic is a composite that the tree unfolds; given to the filter itself it is text.
  GCountedHandle text(WithBundle(new GTextGraphic));
  GCountedHandle answer = filter->ExecuteCommand(text);
  EXPECT_EQ(answer.Get(), text.Get());
  EXPECT_EQ(EntryOf(answer, GColorMapId), 1);
  EXPECT_EQ(EntryOf(answer, GHalftoneId), 2);
}

TEST(TintwiseFilter, MissingSettingsAreEntryMinusOne) {
  ColorDevice device(0);
  GTintwiseFilter* filter = new GTintwiseFilter;
  Chain chain(filter);
  chain.Send(TintStart(&device, nullptr));
  for (int kind : {kTintwiseText, kTintwiseGraphics, kTintwiseRaster}) {
    EXPECT_EQ(filter->GetHalftoneEntry(kind), -1);
    EXPECT_EQ(filter->GetColorMapEntry(kind), -1);
  }
  chain.Send(WithBundle(new GTextStringGraphic));
  chain.Send(WithBundle(new GRectangleGraphic(GRect{0, 0, 5, 5})));
  chain.Send(WithBundle(new GRasterGraphic));
  ASSERT_EQ(chain.recorder->received.size(), 4u);
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(EntryOf(chain.recorder->received[i], GHalftoneId), -1);
    EXPECT_EQ(EntryOf(chain.recorder->received[i], GColorMapId), -1);
  }
}

TEST(TintwiseFilter, AHalftoneOfTheCommandStays) {
  ColorDevice device(0);
  Chain chain(new GTintwiseFilter);
  chain.Send(TintStart(&device, new GTintwiseAttribute(295, 1, 2, 3, 4, 5, 6)));
  GGraphicBundle* bundle = new GGraphicBundle;
  bundle->AddChild(new GHalftone(9, 0));
  chain.Send(new GRectangleGraphic(GRect{0, 0, 5, 5}, bundle));
  ASSERT_EQ(chain.recorder->received.size(), 2u);
  EXPECT_EQ(EntryOf(chain.recorder->received[1], GHalftoneId), 9);
  EXPECT_EQ(EntryOf(chain.recorder->received[1], GColorMapId), 3);
}

TEST(TintwiseFilter, OtherCommandsPassUnchanged) {
  ColorDevice device(0);
  Chain chain(new GTintwiseFilter);
  chain.Send(TintStart(&device, new GTintwiseAttribute(295, 1, 2, 3, 4, 5, 6)));
  chain.Send(MakePageStart(0, Letter()));
  const uint8_t data[] = {'x'};
  chain.Send(WithBundle(new GPassThroughCommand(data, 1, 0)));
  ASSERT_EQ(chain.recorder->received.size(), 3u);
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(EntryOf(chain.recorder->received[i], GHalftoneId), -99);
    EXPECT_EQ(EntryOf(chain.recorder->received[i], GColorMapId), -99);
  }
}

TEST(TintwiseFilter, AColourDeviceOrASecondReadLeavesItInactive) {
  ColorDevice colour(2);
  GTintwiseFilter* filter = new GTintwiseFilter;
  Chain chain(filter);
  chain.Send(TintStart(&colour, nullptr));
  EXPECT_FALSE(filter->IsActive());
  chain.Send(WithBundle(new GTextStringGraphic));
  EXPECT_EQ(EntryOf(chain.recorder->received.back(), GHalftoneId), -99);

  ColorDevice grey(0);
  GTintwiseFilter* again = new GTintwiseFilter;
  Chain second(again);
  GState* settings = MakeDocumentState(DocumentSettings());
  GCountedHandle held(settings);
  second.Send(TintStart(&grey, nullptr));
  EXPECT_EQ(again->IsAttaching(), 1);
  EXPECT_EQ(again->ReadSettings(settings), 0);
  EXPECT_EQ(again->IsAttaching(), 0);
  // The document end lets the next document read again.
  second.Send(new GDocumentEnd);
  EXPECT_EQ(again->ReadSettings(settings), 0);
  EXPECT_EQ(again->IsAttaching(), 1);
}

// A held page is read from its page file by the printer: the filter passes it on unread, and
// the drawings the printer's walk reads from the file get their entries then, as drawings of a
// page not held get them here.  The file is neither opened nor written by the filter; the
// in-memory drawing of the document gets its entries at once.
TEST(TintwiseFilter, APageInAPageFileGetsItsEntriesAsItIsRead) {
  TempDir temp;
  ColorDevice device(0);
  GTintwiseFilter* filter = new GTintwiseFilter;
  Chain chain(filter);
  chain.Send(TintStart(&device, new GTintwiseAttribute(295, 1, 2, 3, 4, 5, 6)));
  const std::string path = temp.Path() + "/1.rpg";
  GCommandCompositeOnDisk* page = new GCommandCompositeOnDisk(path, 1, 0);
  page->AppendHandle(GCountedHandle(MakePageStart(0, Letter())));
  page->AppendHandle(GCountedHandle(WithBundle(new GTextStringGraphic)));
  page->AppendHandle(GCountedHandle(WithBundle(new GRasterGraphic)));
  page->AppendHandle(GCountedHandle(new GPageEnd));
  ASSERT_EQ(page->GetError(), 0);
  page->Close();

  GCountedHandle document(new GCommandComposite);
  GTextStringGraphic* drawn = WithBundle(new GTextStringGraphic);
  document->AddChild(drawn);
  document->AddChild(page);
  GCountedHandle answer(filter->ProcessCommand(static_cast<GCommand*>(document.Get())));
  EXPECT_EQ(answer.Get(), document.Get());
  EXPECT_EQ(page->GetState(), 2) << "not opened";
  const GCountedHandle inMemory(drawn);
  EXPECT_EQ(EntryOf(inMemory, GColorMapId), 1);
  EXPECT_EQ(EntryOf(inMemory, GHalftoneId), 2);
  // The document ends (the filter forgets its settings) before the printer reads the page.
  chain.Send(new GDocumentEnd);
  struct Expected {
    RWClassID id;
    int32_t colorMap;
    int32_t halftone;
  };
  std::vector<Expected> read;
  std::unique_ptr<MPersistentIterator> members(page->CreateIterator());
  while (members->Next()) {
    GCountedHandle member(members->Current());
    const RWClassID id = member.Get()->isA();
    if (id == GTextStringGraphicId || id == GRasterGraphicId) {
      read.push_back({id, EntryOf(member, GColorMapId), EntryOf(member, GHalftoneId)});
    }
  }
  EXPECT_EQ(members->GetFailure(), kStatusOk);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].id, GTextStringGraphicId);
  EXPECT_EQ(read[0].colorMap, 1);
  EXPECT_EQ(read[0].halftone, 2);
  EXPECT_EQ(read[1].id, GRasterGraphicId);
  EXPECT_EQ(read[1].colorMap, 5);
  EXPECT_EQ(read[1].halftone, 6);
}

TEST(TintwiseFilter, KeepsItsFlagAcrossTheStream) {
  GTintwiseFilter filter(RWCString("Tint"), nullptr, nullptr, GTintwiseFilterId, 1);
  RWGrowOutBuf buffer;
  {
    RWbostream out(&buffer);
    filter.saveGuts(out);
  }
  std::vector<unsigned char> bytes = buffer.bytes();
  // The version and the flag close the stored form: 3 as 32 bits, 1 as 16 bits.
  ASSERT_GE(bytes.size(), 6u);
  EXPECT_EQ(std::vector<unsigned char>(bytes.end() - 6, bytes.end()), (std::vector<unsigned char>{3, 0, 0, 0, 1, 0}));
  RWMemInBuf in(bytes.data(), bytes.size());
  RWbistream stream(&in);
  GTintwiseFilter restored;
  restored.restoreGuts(stream);
  EXPECT_EQ(restored.IsAttaching(), 1);
}

}  // namespace

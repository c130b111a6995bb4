// The on-disk command composite: a page of commands written to its page file and walked back
// in order, twice, with the file reopened for each walk and closed after it; members that are
// not commands, the store's own attribute entry, the device id of attribute 408, equality and
// the stored form.  The font reload of the walk is tested with the font database.
#include "engine/graphics/command_composite_on_disk.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/command_composite.h"
#include "engine/core/error_command.h"
#include "engine/core/page_command.h"
#include "engine/core/string_attribute.h"
#include "engine/graphics/bundle.h"
#include "engine/graphics/mark_command.h"
#include "engine/graphics/rectangle_graphic.h"
#include "tests/support/object_bytes.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

GCountedHandle Held(MPersistentObject* object) { return GCountedHandle(object); }

// The class ids and keys of the members, in the order the page iterator gives them, with the
// file's state seen at each step.
struct Walk {
  std::vector<RWClassID> ids;
  std::vector<int32_t> keys;
  std::vector<int32_t> states;
};

Walk WalkPage(const GCommandCompositeOnDisk& page) {
  Walk walk;
  std::unique_ptr<MPersistentIterator> members(page.CreateIterator());
  while (members->Next()) {
    MPersistentObject* member = members->Current();
    EXPECT_NE(member, nullptr);
    if (!member) continue;
    walk.ids.push_back(member->isA());
    walk.keys.push_back(member->GetKey());
    walk.states.push_back(page.GetState());
    EXPECT_EQ(page.GetError(), 0);
  }
  return walk;
}

TEST(CommandCompositeOnDisk, APageOfThreeCommandsIsWalkedInOrderTwice) {
  TempDir dir;
  GCommandCompositeOnDisk page(dir.File("1a2a.rpg"), 1, 0);
  EXPECT_EQ(page.isA(), 606);
  for (RWClassID id : {606, 601, 751}) EXPECT_TRUE(page.IsKindOf(id)) << id;
  EXPECT_EQ(page.GetState(), MPersistentCompositeOnDisk::kOpen);
  page.AppendHandle(Held(new GPageStart(3)));
  page.AppendHandle(Held(new GRectangleGraphic(GRect{1, 2, 30, 40}, nullptr, 5)));
  page.AppendHandle(Held(new GPageEnd(7)));
  EXPECT_EQ(page.GetCount(), 3u);
  EXPECT_EQ(page.GetError(), 0);
  EXPECT_NE(page.IsComposite(), nullptr);
  page.Close();
  EXPECT_EQ(page.GetState(), MPersistentCompositeOnDisk::kClosed);
  EXPECT_EQ(page.GetError(), 0);

  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    const Walk walk = WalkPage(page);
    EXPECT_EQ(walk.ids, (std::vector<RWClassID>{709, 659, 710}));
    EXPECT_EQ(walk.keys, (std::vector<int32_t>{3, 5, 7}));
    // Open while walked, closed again once the walk is over.
    EXPECT_EQ(walk.states, std::vector<int32_t>(3, MPersistentCompositeOnDisk::kOpen));
    EXPECT_EQ(page.GetState(), MPersistentCompositeOnDisk::kClosed);
    EXPECT_EQ(page.GetError(), 0);
  }
  // Executing it reaches no device operation: the stages walk it instead.
  EXPECT_EQ(page.Execute(nullptr), 0);
}

// A command composite kept in a page file comes back with each member once, also when it
// replaces a stored command (as a filter puts data beside a spooled page's start).
TEST(CommandCompositeOnDisk, AStoredCommandCompositeKeepsEachMemberOnce) {
  TempDir dir;
  GCommandCompositeOnDisk page(dir.File("1a2b.rpg"), 1, 0);
  GCommandComposite* pair = new GCommandComposite;
  pair->AddChild(new GNullCommand(4));
  pair->AddChild(new GRectangleGraphic(GRect{1, 2, 30, 40}, nullptr, 5));
  page.AppendHandle(Held(pair));
  page.AppendHandle(Held(new GPageStart(3)));
  page.AppendHandle(Held(new GPageEnd(7)));
  page.Close();
  GCommandComposite* start = new GCommandComposite;
  GCountedHandle replacement(start);
  start->AddChild(page.HandleIfClassId(709).Get());
  start->AddChild(new GNullCommand(8));
  EXPECT_EQ(page.ReplaceHandleByClassId(709, replacement), 1);
  page.Close();
  std::vector<std::vector<int32_t>> keys;
  std::unique_ptr<MPersistentIterator> members(page.CreateIterator());
  while (members->Next()) {
    keys.emplace_back();
    std::unique_ptr<MPersistentIterator> inner(members->Current()->CreateIterator());
    while (inner->Next()) keys.back().push_back(inner->Current()->GetKey());
  }
  EXPECT_EQ(keys, (std::vector<std::vector<int32_t>>{{4, 5}, {3, 8}, {}}));
}

TEST(CommandCompositeOnDisk, OnlyCommandsAreMembers) {
  TempDir dir;
  GCommandCompositeOnDisk page(dir.File("p.rpg"), 1, 0);
  page.AppendHandle(Held(new GNullCommand(0)));
  page.AppendHandle(Held(new GGraphicBundle()));
  page.AppendHandle(GCountedHandle());
  EXPECT_EQ(page.GetCount(), 1u);
}

TEST(CommandCompositeOnDisk, TheStoreKeepsOneKey406Entry) {
  TempDir dir;
  GCommandCompositeOnDisk page(dir.File("p.rpg"), 1, 0);
  page.AppendHandle(Held(new GPageStart(0)));
  GAttributeComposite* firstSettings = new GAttributeComposite(0);
  firstSettings->AddChild(new GStringAttribute("first", keys::pagestore::kFontFile));
  GCountedHandle first = Held(firstSettings);
  page.SetAttributesHandle(first);
  GAttributeComposite* secondSettings = new GAttributeComposite(0);
  secondSettings->AddChild(new GStringAttribute("second", keys::pagestore::kFontFile));
  GCountedHandle second = Held(secondSettings);
  page.SetAttributesHandle(second);
  EXPECT_EQ(page.GetError(), 0);
  EXPECT_EQ(page.GetCount(), 2u);
  GCountedHandle found = page.FindAttributes();
  EXPECT_EQ(page.GetError(), 0);
  ASSERT_FALSE(found.IsNull());
  EXPECT_EQ(found->GetKey(), 406);
  EXPECT_EQ(found->isA(), 757);
  const auto* text = DynCast<GStringAttribute>(found->FindByKey(keys::pagestore::kFontFile));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetValue(), RWCString("second"));
  // The command's own attributes are another composite, kept in memory.
  EXPECT_EQ(page.GetAttributesPointer(), nullptr);
  // GetAttributes takes the entry out of the store.
  EXPECT_FALSE(page.GetAttributes().IsNull());
  EXPECT_TRUE(page.FindAttributes().IsNull());
  EXPECT_EQ(page.GetCount(), 1u);
  EXPECT_EQ(page.GetError(), 0);
}

TEST(CommandCompositeOnDisk, DeviceIdOfTheFontAttribute) {
  struct Case {
    const char* text;
    uint32_t id;
  };
  const Case cases[] = {
      {"1a2B", 0x1A2B},
      {"1a2b", 0x1A2B},
      {"  \t0x1A2b", 0x1A2B},
      {"0X10", 0x10},
      {"12z4", 0x12},
      {"g12", 0},
      {"", 0},
      {"-5", 0},
      {"ffffffff", 0xFFFFFFFF},
      {"100000000", 0xFFFFFFFF},
      {"0x", 0},
      {"00000000000000001", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(GCommandCompositeOnDisk::ParseDeviceId(c.text), c.id) << c.text;
  EXPECT_EQ(GCommandCompositeOnDisk::ParseDeviceId(nullptr), 0u);
}

TEST(CommandCompositeOnDisk, StoredFormNamesItsFileOnly) {
  TempDir dir;
  const std::string path = dir.File("s.rpg");
  GCommandCompositeOnDisk page(path, 1, 4);
  page.AppendHandle(Held(new GPageStart(0)));
  page.Close();
  EXPECT_EQ(page.binaryStoreSize(), page.GCommand::binaryStoreSize() + 4 + page.GetStore().binaryStoreSize());
  const objectbytes::Bytes kit = objectbytes::SaveKitFile(&page);
  EXPECT_EQ(kit.size(), 4 + 2 + page.binaryStoreSize());
  std::unique_ptr<GCommandCompositeOnDisk> back = objectbytes::RestoreKitFile<GCommandCompositeOnDisk>(kit);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetFileName(), path);
  EXPECT_FALSE(GCommandCompositeOnDisk(dir.File("other.rpg"), 1, 4).IsEqualTo(&page));
  // A restored handle never opens the file nor deletes it.
  EXPECT_EQ(WalkPage(*back).ids.size(), 0u);
  back.reset();
  EXPECT_TRUE(RWFile::Exists(path.c_str()));
  // A copy shares the file; the last handle made with the create flag deletes it.
  {
    GCommandCompositeOnDisk copy(page);
    EXPECT_EQ(WalkPage(copy).ids, (std::vector<RWClassID>{709}));
  }
}

// Whether the page file holds an error command is known without opening it while every member
// went in through the handle that made the file empty, its copies or their walks; every other
// way in makes it unknown, and an error command (alone or inside a member) makes it so too.
TEST(CommandCompositeOnDisk, KnowsWhenItsFileHoldsNoErrorCommand) {
  using Fill = std::function<void(GCommandCompositeOnDisk&, const TempDir&)>;
  auto error = [] { return Held(new GErrorCommand(633, nullptr)); };
  struct Case {
    const char* name;
    Fill fill;
    bool errorFree;    // what the handle knows
    bool errorInFile;  // what the file's index holds
  };
  const Case cases[] = {
      {"members without an error",
       [](GCommandCompositeOnDisk& page, const TempDir&) {
         GCommandComposite* pair = new GCommandComposite;
         pair->AddChild(new GNullCommand(4));
         pair->AddChild(new GRectangleGraphic(GRect{1, 2, 30, 40}, nullptr, 5));
         page.AppendHandle(Held(pair));
         // Walked and given back members that hold none.
         GCountedHandle null = Held(new GNullCommand(9));
         std::unique_ptr<MPersistentIterator> members(page.CreateIterator());
         while (members->Next()) members->Insert(null.Get());
       },
       true, false},
      {"an error appended", [&](GCommandCompositeOnDisk& page, const TempDir&) { page.AppendHandle(error()); }, false,
       true},
      {"an error inside an appended composite",
       [&](GCommandCompositeOnDisk& page, const TempDir&) {
         GCommandComposite* outer = new GCommandComposite;
         GCommandComposite* inner = new GCommandComposite;
         inner->AddChild(new GNullCommand(1));
         inner->AddChild(error().Get());
         outer->AddChild(inner);
         page.AppendHandle(Held(outer));
       },
       false, true},
      {"an error appended through a copy",
       [&](GCommandCompositeOnDisk& page, const TempDir&) {
         GCommandCompositeOnDisk copy(page);
         copy.AppendHandle(error());
       },
       false, true},
      {"an error put in by a walk",
       [&](GCommandCompositeOnDisk& page, const TempDir&) {
         page.Close();
         std::unique_ptr<MPersistentIterator> members(page.CreateIterator());
         if (members->Next()) members->Insert(error().Get());
       },
       false, true},
      {"an error in place of the page end",
       [&](GCommandCompositeOnDisk& page, const TempDir&) { (void)page.ReplaceHandleByClassId(GPageEndId, error()); },
       false, true},
      {"a page file nested in the page",
       [](GCommandCompositeOnDisk& page, const TempDir& dir) {
         page.AppendHandle(Held(new GCommandCompositeOnDisk(dir.File("nested.rpg"), 1, 0)));
       },
       false, false},
      {"the store handed out",
       [](GCommandCompositeOnDisk& page, const TempDir&) { static_cast<void>(page.GetStore()); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    GCommandCompositeOnDisk page(dir.File("p.rpg"), 1, 0);
    EXPECT_TRUE(page.HoldsNoErrorCommand());
    page.AppendHandle(Held(new GPageStart(3)));
    page.AppendHandle(Held(new GPageEnd(7)));
    c.fill(page, dir);
    EXPECT_EQ(page.HoldsNoErrorCommand(), c.errorFree);
    page.Close();
    EXPECT_EQ(page.HoldsNoErrorCommand(), c.errorFree);
    // Known to hold none, the file's index holds none indeed.
    EXPECT_EQ(page.HandleIfClassId(GErrorCommandId).IsNull(), !c.errorInFile);
    EXPECT_EQ(GCommandCompositeOnDisk(page).HoldsNoErrorCommand(), c.errorFree);
  }

  // Handles that did not see every member go in know nothing.
  TempDir dir;
  const std::string path = dir.File("q.rpg");
  {
    GCommandCompositeOnDisk writer(path, 0, 0);
    writer.AppendHandle(Held(new GPageStart(3)));
    EXPECT_FALSE(writer.HoldsNoErrorCommand()) << "made by a handle that does not own the file";
  }
  GCommandCompositeOnDisk owner(path, 1, 0);
  EXPECT_FALSE(owner.HoldsNoErrorCommand()) << "a file that was not empty";
  std::unique_ptr<GCommandCompositeOnDisk> back =
      objectbytes::RestoreKitFile<GCommandCompositeOnDisk>(objectbytes::SaveKitFile(&owner));
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(back->HoldsNoErrorCommand()) << "restored from its stored form";
}

}  // namespace

// The watermark model: default watermarks by the resource module's language, the choice of the current
// watermark, the shared editing block and its life, new, changed and deleted watermarks, the
// full list, and the named shading, colour and style values.
#include "engine/core/attribute_keys.h"
#include "os/win32/code_page.h"
#include "os/win32k/utf.h"
#include "tests/ui/pages/document/watermark_fixture.h"
#include "ui/core/default_watermarks.h"
#include "ui/pages/framework/ui_resources.h"

#include <memory>

namespace watermarktest {
namespace {

// Drives GWatermarkFeature and GWatermarkSelectFeature against a settings tree and reads the
// results back through their getters and straight from the stored items by key. The first two
// tests are plain tables over free functions and need no fixture. In the others, BeginEdit copies
// the item named by the job's kPeripheralName into a working watermark, the setters touch that
// copy, and Commit carries it into the list. The edit state decides whether Commit adds, replaces
// or leaves the list alone, so several tests set it by hand before committing. The name and the
// page value in kPeripheralSource go together: no watermark is an empty name with the value 2.
TEST(DefaultWatermarkFontTest, FaceAndCharacterSetFollowTheCodePageAndPlatform) {
  struct Case {
    UINT codePage;
    bool onNT;
    const char16_t* face;  // as the code page's bytes read back
    int16_t characterSet;
  };
  // The face may depend on the platform while the character set does not: 1250 gives Arial CE on
  // NT and Arial elsewhere, both with 238. Pages without an entry of their own, here 437 and 0,
  // end at Arial with 255.
  const Case cases[] = {
      {874, true, u"Arial", 222},     {932, true, u"ＭＳ 明朝", 128}, {932, false, u"ＭＳ Ｐ明朝", 128},
      {936, true, u"宋体", 134},      {936, false, u"宋体", 134},     {949, true, u"바탕체", 129},
      {949, false, u"바탕", 129},     {950, true, u"細明體", 136},    {950, false, u"新細明體", 136},
      {1200, true, u"Arial", 0},      {1252, true, u"Arial", 0},      {1252, false, u"Arial", 0},
      {1250, true, u"Arial CE", 238}, {1250, false, u"Arial", 238},   {1251, true, u"Arial Cyr", 204},
      {1251, false, u"Arial", 204},   {1253, true, u"Arial", 161},    {1254, true, u"Arial", 162},
      {1255, true, u"Arial", 177},    {1256, true, u"Arial", 178},    {1257, true, u"Arial", 186},
      {1361, true, u"Arial", 130},    {437, true, u"Arial", 255},     {0, false, u"Arial", 255},
  };
  for (const Case& c : cases) {
    GWatermarkFace font = WatermarkFaceOfCodePage(c.codePage, c.onNT);
    // These four pages return the face in their own double-byte encoding, so the bytes must be
    // decoded with the same page. The other faces are plain ASCII and read the same through 1252,
    // even for 1361.
    bool doubleByte = c.codePage == 932 || c.codePage == 936 || c.codePage == 949 || c.codePage == 950;
    UINT decodeWith = doubleByte ? c.codePage : 1252;
    char16_t wide[32] = {0};
    int units = MultiByteToWideChar(decodeWith, 0, font.face.data(), int(font.face.size()), wide, 32);
    // A failed conversion returns 0 units and so compares as an empty string, which matches no
    // expected face.
    EXPECT_EQ(std::u16string(wide, size_t(units > 0 ? units : 0)), c.face) << c.codePage << " NT " << c.onNT;
    EXPECT_EQ(font.characterSet, c.characterSet) << c.codePage << " NT " << c.onNT;
  }
}

// Checks the mappings in both directions, since the setters take string ids while the items store
// plain values.
TEST(WatermarkValuesTest, ShadingColourAndStyleNames) {
  struct Shade {
    int16_t value;
    uint16_t shown;
  };
  // The nine named levels run downwards as the ids run upwards. A value without a name is not
  // rounded to its nearest neighbour: 1, 31 and 100, and also -5 and 256 outside the range, all
  // read as 11090, the id of 224.
  const Shade shades[] = {{255, 11089}, {224, 11090}, {192, 11091}, {160, 11092}, {128, 11093},
                          {96, 11094},  {64, 11095},  {32, 11096},  {0, 11097},   {1, 11090},
                          {31, 11090},  {100, 11090}, {-5, 11090},  {256, 11090}};
  for (const Shade& s : shades) EXPECT_EQ(ShadingStringOf(s.value), s.shown) << s.value;
  for (int i = 0; i < kShadingCount; ++i) {
    EXPECT_EQ(ShadingStringAt(i), 11089 + i);
    // The id is turned into its value and back, so the two functions must agree on all the levels;
    // 11091 goes to 192 and returns as 11091.
    EXPECT_EQ(ShadingStringOf(ShadingOfString(ShadingStringAt(i))), ShadingStringAt(i));
  }
  // One past the last shading id, 11097, so it must be refused and not read as another level.
  EXPECT_EQ(ShadingOfString(11098), -1);

  struct Colour {
    uint16_t id;
    int16_t red, green, blue;
    COLORREF swatch;
  };
  // The rows must stand in the order of ColourStringAt, because the loop uses one index for both.
  // The first colour lies outside the run 11083 to 11088, and its swatch is mid grey although its
  // value is white.
  const Colour colours[] = {{11067, 255, 255, 255, RGB(127, 127, 127)}, {11083, 255, 0, 0, RGB(255, 0, 0)},
                            {11084, 255, 255, 0, RGB(255, 255, 0)},     {11085, 0, 255, 0, RGB(0, 255, 0)},
                            {11086, 0, 255, 255, RGB(0, 255, 255)},     {11087, 0, 0, 255, RGB(0, 0, 255)},
                            {11088, 255, 0, 255, RGB(255, 0, 255)}};
  for (int i = 0; i < kColourCount; ++i) {
    const Colour& c = colours[i];
    EXPECT_EQ(ColourStringAt(i), c.id);
    // Starts at -1, which no colour uses, so a component the function failed to write would show;
    // 0 would pass unnoticed for many of them.
    int16_t red = -1, green = -1, blue = -1;
    ASSERT_TRUE(ColourOfString(c.id, &red, &green, &blue));
    EXPECT_EQ(red, c.red);
    EXPECT_EQ(green, c.green);
    EXPECT_EQ(blue, c.blue);
    EXPECT_EQ(ColourStringOf(c.red, c.green, c.blue), c.id);
    EXPECT_EQ(SwatchColourOf(c.id), c.swatch);
  }
  // Only an exact match finds a named colour. The grey 224, 224, 224 and a red that is off by one
  // in blue both fall back to 11067.
  EXPECT_EQ(ColourStringOf(224, 224, 224), 11067);
  EXPECT_EQ(ColourStringOf(255, 0, 1), 11067);
  int16_t unused = 0;
  // 11089 is the first shading id, directly after the last colour id, 11088.
  EXPECT_FALSE(ColourOfString(11089, &unused, &unused, &unused));

  for (int16_t style = 0; style < 4; ++style) {
    EXPECT_EQ(StyleStringOf(style), 11061 + style);
    EXPECT_EQ(StyleOfString(uint16_t(11061 + style)), style);
  }
  // The ids just outside 11061 to 11064 on either side give -1, so a caller can tell them from
  // style 0.
  EXPECT_EQ(StyleOfString(11065), -1);
  EXPECT_EQ(StyleOfString(11060), -1);
}

// EnsureDefaults fills an empty list and takes the shade from job attribute 924 when there is one,
// otherwise 224.
TEST_F(WatermarkTest, DefaultsAreFourItemsUnderThePrinterWidePartOnlyWhenTheListIsEmpty) {
  struct Case {
    bool shadeSet;
    int16_t shade;
  };
  // The case without the attribute has to come first: the attribute added by the second case stays
  // in the settings tree.
  for (const Case c : {Case{false, 224}, Case{true, 160}}) {
    SCOPED_TRACE(c.shadeSet);
    // The list from the fixture or the previous pass has to be taken out of the tree and deleted,
    // otherwise EnsureDefaults would find items and make nothing.
    if (MPersistentObject* old = settings_->FindByKey(keys::settings::kStreamOptions)
                                     ->RemoveDescendantByKey(keys::streamoptions::kWatermarks))
      deviceutil::DeleteUnheld(old);
    if (c.shadeSet) settings_->FindByKey(keys::settings::kJobAttributes)->AddChild(new GValueAttribute(c.shade, 924));
    GWatermarkFeature feature(context_.get());
    feature.EnsureDefaults();
    MPersistentObject* list =
        settings_->FindByKey(keys::settings::kStreamOptions)->FindByKey(keys::streamoptions::kWatermarks);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(Names(), (std::vector<std::string>{"", "Confidential", "SAMPLE", "Draft"}));
    struct Expected {
      const char* message;
      int16_t size;
      int16_t style;
    };
    // The first item has an empty name but the message " (none)", with its leading space. Its
    // name, not its message, is what marks no watermark in the job settings.
    const Expected expected[] = {{" (none)", 150, 0}, {"Confidential", 90, 1}, {"SAMPLE", 140, 1}, {"Draft", 220, 1}};
    int index = 0;
    // The index follows the order of the walk, so this also checks the order of the items; the
    // names asserted above keep it within the four rows.
    watermarks::ForEachItem(context_.get(), [&](GAttributeComposite& item) {
      const Expected& e = expected[index++];
      EXPECT_EQ(item.GetKey(), keys::watermark::kItem);
      EXPECT_EQ(ItemText(&item, 385), e.message);
      EXPECT_EQ(ItemText(&item, 386), "Arial");
      EXPECT_EQ(ItemValue(&item, 387), 0);
      EXPECT_EQ(ItemValue(&item, 388), e.style);
      EXPECT_EQ(ItemValue(&item, 390), e.size);
      EXPECT_EQ(ItemValue(&item, 393), 1);
      EXPECT_EQ(ItemValue(&item, 394), 0);
      for (int32_t key : {389, 392, 396, 397}) EXPECT_EQ(ItemValue(&item, key), 0) << key;
      // The shade is stored under four keys, and all of them must follow the attribute: 160 in the
      // second case, 224 in the first.
      for (int32_t key : {398, 399, 400, 403}) EXPECT_EQ(ItemValue(&item, key), c.shade) << key;
    });
    // A second call finds the list filled and must not add the four items again.
    feature.EnsureDefaults();
    EXPECT_EQ(list->GetCount(), 4u);
  }
}

// The defaults take the face of the language the resource module is written in, as the
// printer's installation does, whatever the system's code page and platform: the list is the
// same whichever of the two makes it.
TEST_F(WatermarkTest, DefaultsTakeTheFaceOfTheResourceModulesLanguage) {
  // Drops the list and makes it anew under whatever code pages, platform and resource module are
  // set at the time of the call. The feature is local, so its editing block does not outlive the
  // call.
  auto remake = [this]() {
    if (MPersistentObject* old = settings_->FindByKey(keys::settings::kStreamOptions)
                                     ->RemoveDescendantByKey(keys::streamoptions::kWatermarks))
      deviceutil::DeleteUnheld(old);
    GWatermarkFeature feature(context_.get());
    feature.EnsureDefaults();
  };
  // The English module on a Japanese system, on either platform.
  for (uint32_t kind : {6u, 5u}) {
    factory_->platformKind = kind;
    // Page 932 is in force only while the defaults are made. The pages change to 1252 and 437
    // before the items are read, so what is checked is what was stored.
    ASSERT_TRUE(EngHostSetCodePages(932, 932));
    remake();
    ASSERT_TRUE(EngHostSetCodePages(1252, 437));
    GAttributeComposite* draft = watermarks::FindItem(context_.get(), RWCString("Draft"));
    ASSERT_NE(draft, nullptr);
    EXPECT_EQ(ItemText(draft, 386), "Arial");
    EXPECT_EQ(ItemValue(draft, 387), 0);
  }

  // The Japanese module: ＭＳ Ｐ明朝 in code page 932 and the Japanese character set; its
  // size strings are missing, so every size is 100.
  const std::string japanese = TRV_TEST_RESOURCE_MODULE_932;
  // The host is told the module's folder, which is the path up to its last slash, before the
  // module is loaded from there.
  Win32HostAddModuleFolder(japanese.substr(0, japanese.rfind('/')));
  // The module loaded so far has to be released before the Japanese one can take its place.
  ASSERT_EQ(FreeResourceModule(), TRUE);
  ASSERT_EQ(LoadResourceModule(Utf8ToUtf16(japanese).c_str()), 1);
  ASSERT_TRUE(EngHostSetCodePages(932, 932));
  remake();
  ASSERT_TRUE(EngHostSetCodePages(1252, 437));
  std::vector<std::string> faces;
  std::vector<int16_t> sets, sizes;
  watermarks::ForEachItem(context_.get(), [&](GAttributeComposite& item) {
    faces.push_back(ItemText(&item, 386));
    sets.push_back(ItemValue(&item, 387));
    sizes.push_back(ItemValue(&item, 390));
  });
  const std::string face = "\x82\x6C\x82\x72\x20\x82\x6F\x96\xBE\x92\xA9";
  EXPECT_EQ(faces, std::vector<std::string>(4, face));
  EXPECT_EQ(sets, std::vector<int16_t>(4, 128));
  EXPECT_EQ(sizes, std::vector<int16_t>(4, 100));
  // 社外秘 in code page 932.
  EXPECT_EQ(Names()[1], "\x8E\xD0\x8A\x4F\x94\xE9");
  // The resource module is shared by the whole process, so the usual one goes back in; later tests
  // expect its names, such as Draft and Confidential.
  ASSERT_EQ(FreeResourceModule(), TRUE);
  ASSERT_EQ(LoadResourceModule(Utf8ToUtf16(TRV_UI_RESOURCE_MODULE).c_str()), 1);
}

// SetCurrent writes the name and the page value together, while GetCurrentName repairs a name that
// has lost its item.
TEST_F(WatermarkTest, TheChoiceWritesPagesAndNameAndForgetsNamesNoItemCarries) {
  GWatermarkFeature editing(context_.get());
  editing.EnsureDefaults();
  GWatermarkSelectFeature select(context_.get());
  std::vector<std::string> listed;
  select.EnumerateNames([&](const RWCString& name) { listed.push_back(name.std()); });
  // The nameless first item is left out of the enumeration, although it is in the list.
  EXPECT_EQ(listed, (std::vector<std::string>{"Confidential", "SAMPLE", "Draft"}));

  struct Case {
    int16_t pagesBefore;
    const char* chosen;
    int16_t pages;
    const char* current;
  };
  // Both " (none)" and the empty string choose no watermark and give 2, whatever the value was. A
  // real name keeps 0 or 1 as it stands, but 2 would contradict it and becomes 0, as for Draft.
  const Case cases[] = {{0, " (none)", 2, ""},
                        {1, "", 2, ""},
                        {2, "Draft", 0, "Draft"},
                        {1, "SAMPLE", 1, "SAMPLE"},
                        {0, "SAMPLE", 0, "SAMPLE"}};
  for (const Case& c : cases) {
    Set(keys::job::kPeripheralSource, c.pagesBefore);
    select.SetCurrent(RWCString(c.chosen));
    EXPECT_EQ(Value(keys::job::kPeripheralSource), c.pages) << c.chosen;
    EXPECT_EQ(Current(), c.current) << c.chosen;
  }

  // Written past SetCurrent, to leave the job with a name that no item carries.
  context_->GetSettingsCursor().SetString(keys::job::kPeripheralName, RWCString("Gone"));
  Set(keys::job::kPeripheralSource, 1);
  EXPECT_EQ(select.IsCurrentInList(), 0);
  // IsCurrentInList only reports; the stale name is still there afterwards.
  EXPECT_EQ(Current(), "Gone");
  // The read below writes to the settings, so it is done inside an update, where IsChanged can
  // notice it.
  context_->BeginUpdate(nullptr);
  // This getter has a side effect: finding no item called Gone, it empties the name and sets the
  // page value to 2.
  EXPECT_EQ(select.GetCurrentName().std(), "");
  EXPECT_EQ(Current(), "");
  EXPECT_EQ(Value(keys::job::kPeripheralSource), 2);
  EXPECT_EQ(select.IsChanged(), 1);
  context_->EndUpdate();
  // The empty name counts as being in the list, because the nameless item carries it.
  EXPECT_EQ(select.IsCurrentInList(), 1);
}

// The block belongs to the features together: the first one creates it, later ones find it by the
// id in UI state 110, and the last one to go releases it.
TEST_F(WatermarkTest, FeaturesOfAContextShareOneBlockThroughTheHandleTable) {
  auto first = std::make_unique<GWatermarkFeature>(context_.get());
  uint16_t id = uint16_t(Value(UIStateKey(110)));
  EXPECT_EQ(Value(UIStateKey(109)), 0);
  ASSERT_NE(id, 0);
  EXPECT_NE(context_->FindHandle(id), nullptr);
  auto second = std::make_unique<GWatermarkFeature>(context_.get());
  EXPECT_EQ(uint16_t(Value(UIStateKey(110))), id);

  context_->GetSettingsCursor().SetString(keys::job::kPeripheralName, RWCString("SAMPLE"));
  first->BeginEdit();
  EXPECT_EQ(second->GetEditState(), kEditExisting);
  EXPECT_EQ(second->GetName().std(), "SAMPLE");
  // Set through the second feature and read through the first, which shows that the edit state
  // lives in the block and not in the feature.
  second->SetEditState(kEditNewStarted);
  EXPECT_EQ(first->GetEditState(), kEditNewStarted);

  // Destroying the feature that created the block must not take it away from the one still using
  // it.
  first.reset();
  EXPECT_EQ(second->GetName().std(), "SAMPLE");
  EXPECT_NE(context_->FindHandle(id), nullptr);
  second.reset();
  EXPECT_EQ(context_->FindHandle(id), nullptr);
  // The id is cleared with the block; a stale one would lead the next feature to whatever handle
  // takes that number.
  EXPECT_EQ(Value(UIStateKey(110)), 0);

  // A handle that takes the freed id must not become a later feature's block.
  int other = 7;
  EXPECT_EQ(context_->AddHandle(&other), id);
  GWatermarkFeature third(context_.get());
  // A fresh block has no working watermark until BeginEdit. Had the third feature followed the old
  // id, it would have treated the int above as its block.
  EXPECT_EQ(third.GetWorking(), nullptr);
  EXPECT_EQ(third.GetEditState(), kEditNoWatermark);
  EXPECT_NE(uint16_t(Value(UIStateKey(110))), id);
}

TEST_F(WatermarkTest, BeginEditCopiesTheCurrentItemOrFallsBackToNoWatermark) {
  struct Case {
    const char* current;
    int16_t state;
    const char* name;
    const char* message;
    int16_t pages;
  };
  // Nowhere ends like the empty name: no item matches, so BeginEdit also rewrites the job to an
  // empty name and the value 2. For Draft the value 0 is left alone.
  const Case cases[] = {{"Draft", kEditExisting, "Draft", "Draft", 0},
                        {"", kEditNoWatermark, "", " (none)", 2},
                        {"Nowhere", kEditNoWatermark, "", " (none)", 2}};
  for (const Case& c : cases) {
    Set(keys::job::kPeripheralSource, 0);
    context_->GetSettingsCursor().SetString(keys::job::kPeripheralName, RWCString(c.current));
    GWatermarkFeature feature(context_.get());
    feature.BeginEdit();
    EXPECT_EQ(feature.GetEditState(), c.state) << c.current;
    EXPECT_EQ(feature.GetName().std(), c.name) << c.current;
    EXPECT_EQ(feature.GetMessage().std(), c.message) << c.current;
    EXPECT_EQ(Current(), c.name) << c.current;
    EXPECT_EQ(Value(keys::job::kPeripheralSource), c.pages) << c.current;
    // The working watermark is a copy: editing it leaves the list as it was.
    feature.SetAngle(45);
    // The item still holds the 0 it was made with, while the working copy has been given 45.
    EXPECT_EQ(ItemValue(feature.Find(RWCString(c.name)), 394), 0);
  }
}

// SetName takes the message as the name and, if an item already has it, appends the first free
// number from #2 upwards. The whole message is the base, so Confidential #2 becomes Confidential
// #2 #2 and not Confidential #3.
TEST_F(WatermarkTest, NewWatermarksTakeUniqueNamesFromTheirMessage) {
  GWatermarkFeature feature(context_.get());
  feature.BeginEdit();
  struct Step {
    const char* message;
    const char* name;
  };
  // Each new watermark is committed before the next one starts, as New does.
  const Step steps[] = {{"Untitled", "Untitled"},
                        {"Confidential", "Confidential #2"},
                        {"Confidential", "Confidential #3"},
                        {"Confidential #2", "Confidential #2 #2"}};
  for (const Step& step : steps) {
    // Stores the watermark of the step before. In the first step nothing has been edited yet, so
    // the list stays as it is.
    feature.Commit();
    feature.SetEditState(kEditNewStarted);
    feature.SetMessage(RWCString(step.message));
    // Must follow SetMessage, because the name is derived from the message, and the commit of the
    // step before, because only stored names count as taken.
    feature.SetName();
    EXPECT_EQ(feature.GetName().std(), step.name);
    // Moves on from started to typed, the state in which the next Commit adds the watermark to the
    // list.
    feature.SetEditState(kEditNewTyped);
  }
  feature.Commit();
  EXPECT_EQ(Names(), (std::vector<std::string>{"", "Confidential", "SAMPLE", "Draft", "Untitled", "Confidential #2",
                                               "Confidential #3", "Confidential #2 #2"}));
  // Commit also makes the stored watermark the current one and returns the state to kEditExisting,
  // so a repeated Commit has nothing to do.
  EXPECT_EQ(Current(), "Confidential #2 #2");
  EXPECT_EQ(feature.GetEditState(), kEditExisting);
  // Committing an unchanged watermark adds nothing.
  feature.Commit();
  EXPECT_EQ(Names().size(), 8u);
}

TEST_F(WatermarkTest, ChangingAnExistingWatermarkReplacesItUnderItsName) {
  context_->GetSettingsCursor().SetString(keys::job::kPeripheralName, RWCString("Confidential"));
  GWatermarkFeature feature(context_.get());
  feature.BeginEdit();
  // Storing what it already holds is no change.
  feature.SetFace(RWCString("Arial"));
  feature.SetCharacterSet(0);
  EXPECT_EQ(feature.GetEditState(), kEditExisting);
  // A different character set alone does not mark the watermark as changed; a different face does,
  // as the next call shows.
  feature.SetCharacterSet(2);
  EXPECT_EQ(feature.GetEditState(), kEditExisting);
  feature.SetFace(RWCString("Courier New"));
  EXPECT_EQ(feature.GetEditState(), kEditExistingChanged);
  feature.SetName();
  // The message is still Confidential, and the watermark's own item does not count as a clash, so
  // no #2 is added.
  EXPECT_EQ(feature.GetName().std(), "Confidential");
  feature.Commit();
  // The old item is removed and the new one appended, so a changed watermark moves to the end of
  // the list.
  EXPECT_EQ(Names(), (std::vector<std::string>{"", "SAMPLE", "Draft", "Confidential"}));
  EXPECT_EQ(ItemText(feature.Find(RWCString("Confidential")), 386), "Courier New");
  EXPECT_EQ(Current(), "Confidential");
  EXPECT_EQ(feature.GetEditState(), kEditExisting);

  // A new message renames the changed watermark; the old item goes.
  feature.SetMessage(RWCString("Secret"));
  feature.SetEditState(kEditExistingChanged);
  feature.SetName();
  EXPECT_EQ(feature.GetName().std(), "Secret");
  feature.Commit();
  // Secret stands in the place of Confidential and not beside it: Commit removes the item under
  // the name it had before the rename.
  EXPECT_EQ(Names(), (std::vector<std::string>{"", "SAMPLE", "Draft", "Secret"}));
}

TEST_F(WatermarkTest, SettersChangeOnlyTheWorkingWatermark) {
  context_->GetSettingsCursor().SetString(keys::job::kPeripheralName, RWCString("SAMPLE"));
  GWatermarkFeature feature(context_.get());
  feature.BeginEdit();
  feature.SetStyleString(11064);
  feature.SetShading(64);
  feature.SetAngleMode(kAngleCustom);
  feature.SetAngle(30);
  feature.SetSize(48);
  feature.SetColourString(11083);  // no colour capability: kept
  EXPECT_EQ(feature.GetStyle(), 3);
  EXPECT_EQ(feature.GetShading(), 64);
  EXPECT_EQ(feature.GetAngleMode(), kAngleCustom);
  EXPECT_EQ(feature.GetAngle(), 30);
  EXPECT_EQ(feature.GetSize(), 48);
  // The stored colour is the grey 224, 224, 224, which has no name of its own and therefore reads
  // as 11067; the red asked for above was ignored.
  EXPECT_EQ(feature.GetColourString(), 11067);
  EXPECT_EQ(feature.GetRed(), 224);
  SetColourCapability(1);
  EXPECT_EQ(feature.HasColour(), 1);
  // White comes last on purpose: 11067 was also the id shown at the start, but choosing it now
  // stores 255 in all three components where 224 was before.
  for (uint16_t colour : {uint16_t(11083), uint16_t(11067)}) {
    feature.SetColourString(colour);
    EXPECT_EQ(feature.GetColourString(), colour);
  }
  EXPECT_EQ(feature.GetRed(), 255);
  EXPECT_EQ(feature.GetGreen(), 255);
  EXPECT_EQ(feature.GetBlue(), 255);
  EXPECT_EQ(feature.GetSizeMin(), 8);
  EXPECT_EQ(feature.GetSizeMax(), 300);
  // Nothing has been committed, so the item in the list keeps its default style 1 and shade 224 in
  // spite of the 3 and 64 set above.
  GAttributeComposite* saved = feature.Find(RWCString("SAMPLE"));
  EXPECT_EQ(ItemValue(saved, 388), 1);
  EXPECT_EQ(ItemValue(saved, 403), 224);
}

TEST_F(WatermarkTest, WorkingChangesAreSeenAndAnUndoLeavesTheListAlone) {
  context_->GetSettingsCursor().SetString(keys::job::kPeripheralName, RWCString("Draft"));
  GWatermarkFeature feature(context_.get());
  feature.BeginEdit();
  struct Case {
    const char* name;
    void (*change)(GWatermarkFeature&);
  };
  // The values differ from what Draft holds by default, for example size 30 against 220, and
  // 11063, which is style 2, against style 1. The last case changes the job's choice and not the
  // working watermark, and IsChanged must see that too.
  const Case cases[] = {
      {"face", [](GWatermarkFeature& f) { f.SetFace(RWCString("Courier")); }},
      {"style", [](GWatermarkFeature& f) { f.SetStyleString(11062 + 1); }},
      {"size", [](GWatermarkFeature& f) { f.SetSize(30); }},
      {"angle", [](GWatermarkFeature& f) { f.SetAngle(12); }},
      {"mode", [](GWatermarkFeature& f) { f.SetAngleMode(0); }},
      {"shade", [](GWatermarkFeature& f) { f.SetShading(0); }},
      {"message", [](GWatermarkFeature& f) { f.SetMessage(RWCString("Typed")); }},
      {"current", [](GWatermarkFeature& f) { f.SetCurrent(RWCString("SAMPLE")); }},
  };
  // Each change gets an update of its own and is reverted before the next, so the check for 0 at
  // the top also proves that the revert before it was complete.
  for (const Case& c : cases) {
    context_->BeginUpdate(nullptr);
    EXPECT_EQ(feature.IsChanged(), 0) << c.name;
    c.change(feature);
    EXPECT_EQ(feature.IsChanged(), 1) << c.name;
    context_->RevertChanges();
    context_->EndUpdate();
  }
  // The reverted records of the working watermark did not land on the list's items.
  for (const char* name : {"", "Confidential", "SAMPLE", "Draft"}) {
    GAttributeComposite* item = feature.Find(RWCString(name));
    ASSERT_NE(item, nullptr) << name;
    EXPECT_EQ(ItemText(item, 386), "Arial") << name;
    // The first letter picks the default size; the nameless item has only the terminator there and
    // falls through to 150.
    EXPECT_EQ(ItemValue(item, 390), name[0] == 'C' ? 90 : name[0] == 'S' ? 140 : name[0] == 'D' ? 220 : 150);
    EXPECT_EQ(ItemValue(item, 403), 224) << name;
  }
  EXPECT_EQ(Current(), "Draft");
}

// Removing the current watermark leaves the job on no watermark, not on a neighbouring item.
TEST_F(WatermarkTest, RemoveCurrentDeletesTheItemAndChoosesNone) {
  context_->GetSettingsCursor().SetString(keys::job::kPeripheralName, RWCString("SAMPLE"));
  GWatermarkFeature feature(context_.get());
  feature.BeginEdit();
  feature.RemoveCurrent();
  EXPECT_EQ(Names(), (std::vector<std::string>{"", "Confidential", "Draft"}));
  EXPECT_EQ(Current(), "");
  EXPECT_EQ(Value(keys::job::kPeripheralSource), 2);
  // Nothing is removed for the no-watermark state.
  feature.BeginEdit();
  // BeginEdit has just found an empty name and set the no-watermark state, so the nameless item is
  // not deleted and three items remain.
  feature.RemoveCurrent();
  EXPECT_EQ(Names().size(), 3u);
}

TEST_F(WatermarkTest, TheListIsFullAtThirtyOneEntriesCountingAStartedNewOne) {
  struct Case {
    uint32_t entries;
    int16_t state;
    int full;
  };
  // A new watermark in either state takes up a place before it is stored: 30 entries and one new
  // make 31, which is full, while 29 and one new make 30, which is not. At 31 entries the list is
  // full in both states tried.
  const Case cases[] = {{30, kEditExisting, 0}, {30, kEditNewStarted, 1},  {30, kEditNewTyped, 1},
                        {29, kEditNewTyped, 0}, {31, kEditNoWatermark, 1}, {31, kEditExistingChanged, 1}};
  for (const Case& c : cases) {
    if (MPersistentObject* old = settings_->FindByKey(keys::settings::kStreamOptions)
                                     ->RemoveDescendantByKey(keys::streamoptions::kWatermarks))
      deviceutil::DeleteUnheld(old);
    GWatermarkFeature feature(context_.get());
    FillListTo(feature, c.entries);
    feature.SetEditState(c.state);
    // Cleared first, so that an 11081 left by an earlier full case cannot be taken for the result
    // of this one.
    context_->GetUIStateCursor().SetValue(UIStateKey(95), 0);
    // The question also writes UI state: 94 becomes 1 when full and 2 when not, and 95 receives
    // the string id 11081 only when full. The two checks below therefore have to come after this
    // call.
    EXPECT_EQ(feature.IsListFull(), c.full) << c.entries << " " << c.state;
    EXPECT_EQ(Value(UIStateKey(94)), c.full ? 1 : 2) << c.entries << " " << c.state;
    EXPECT_EQ(Value(UIStateKey(95)), c.full ? 11081 : 0) << c.entries << " " << c.state;
  }
}

}  // namespace
}  // namespace watermarktest

// Job-value queries: each item's setting, where it is read for each command, and its answer.
#include "engine/core/job_value.h"
#include "engine/core/document_command.h"
#include "engine/core/media.h"
#include "engine/core/page_command.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "tests/support/extension_host_double.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Asks for job values by item number and checks the status and the 16-bit answer. Settings are
// built from key and value pairs and put into the device's settings or a command's attributes; a
// hook then brings the table to the document start, a page start or a page end. Which place is
// read depends on the item and the hook, and the large case table pins that down. The later tests
// cover media geometry, the generator, a source composite read in place of both, and refused
// calls.
enum class Hook { kNone, kDocumentStart, kPageStart, kPageEnd };

// A value, or a text when text is not null.
struct Setting {
  int32_t key;
  int16_t value;
  // When this is set, value is ignored, so text settings are written with a 0 in the middle, as in
  // {261, 0, "Envelope"}.
  const char* text = nullptr;
};

void add(GAttributeComposite& to, const std::vector<Setting>& settings) {
  for (const Setting& s : settings) {
    if (s.text) {
      // The attribute constructors take the content first and the key second, the reverse of the
      // order in Setting.
      to.AddChild(new GStringAttribute(s.text, s.key));
    } else {
      to.AddChild(new GValueAttribute(s.value, s.key));
    }
  }
}

// Builds a nested composite for settings that are looked up inside another key, such as 266 inside
// 329. It is returned bare, for the caller to add to a parent.
GAttributeComposite* inner(int32_t key, const std::vector<Setting>& settings) {
  GAttributeComposite* composite = new GAttributeComposite(key);
  add(*composite, settings);
  return composite;
}

// Paper 5100 x 6600 dots, printable 4900 x 6400 from (90, 120).
GMedia* media(int16_t paperCode, int32_t orientation, const char* mediaType) {
  // The constructor takes the orientation before the paper code, the reverse of this helper's
  // parameters. Both are integers, so a swap would compile.
  return new GMedia("Letter", GPoint16{5100, 6600}, GPoint16{4900, 6400}, GPoint16{90, 120}, orientation, paperCode,
                    600, 600, 259, 0, nullptr, mediaType);
}

class JobValues : public ::testing::Test {
 protected:
  // Runs the hook for a fresh command whose attributes get commandSettings; the device
  // settings get deviceSettings.
  void Enter(Hook hook, const std::vector<Setting>& commandSettings = {},
             const std::function<void(GAttributeComposite&)>& commandExtra = nullptr) {
    GCommand* command = nullptr;
    if (hook == Hook::kDocumentStart) command = new GDocumentStart;
    if (hook == Hook::kPageStart) command = new GPageStart;
    if (hook == Hook::kPageEnd) command = new GPageEnd;
    // With no hook the table is left as constructed: StartDocument is not called either.
    if (!command) return;
    // The fixture keeps a reference, so the command is still there when the test asks its
    // questions after Enter has returned.
    command_ = GCountedHandle(command);
    GAttributeComposite* attributes = DynCast<GAttributeComposite>(command->GetAttributesPointer());
    ASSERT_NE(attributes, nullptr);
    add(*attributes, commandSettings);
    if (commandExtra) commandExtra(*attributes);
    // Page commands start the document without a command; only a document start passes its own.
    table_.StartDocument(hook == Hook::kDocumentStart ? command : nullptr);
    if (hook == Hook::kPageStart) {
      // The hook is expected to hand back the very command it was given, not a replacement.
      EXPECT_EQ(table_.AddPageStartData(command, 0), command);
    }
    if (hook == Hook::kPageEnd) {
      EXPECT_EQ(table_.AddPageEndData(command, 1), command);
    }
  }

  uint16_t Ask(uint16_t item, uint16_t* result) { return QXDrv_GetValue(item, result, &table_); }

  // Declared before table_, which takes its address: members are constructed in this order and
  // destroyed in reverse, so the host outlives the table. Tests put device settings straight into
  // host_.settings.
  ExtensionHostDouble host_;
  GExtensionTable table_{&host_};
  GCountedHandle command_;
};

struct ItemCase {
  const char* name;
  uint16_t item;
  // Decides which of the two places below is read, and not alike for all items. Duplex comes from
  // the command at document and page start but from the device at page end; source 258 comes from
  // the command only at page start; bin 248 only at document start. Copies come from the device
  // even at document start, where 1 there beats 5 in the command and gives 0.
  Hook hook;
  std::vector<Setting> device;
  std::vector<Setting> command;
  // Adds what a flat list of settings cannot express, such as a medium or a nested composite. The
  // device comes first, the command second.
  std::function<void(GAttributeComposite& device, GAttributeComposite& command)> extra;
  uint16_t status;
  // Compared only when status is 0; the cases with another status carry a 0 here as filler.
  uint16_t answer;
};

// The status tells three outcomes apart: 0 for an answer, 1 for a setting that cannot be found, 3
// for an item number that is not known. Listed values are translated, as duplex 2 to 153, while
// unlisted ones may pass through, as duplex 5 stays 5. Paper code 9 is an exception and becomes
// 59.
TEST_F(JobValues, ItemsByCommandAndPlace) {
  const std::vector<ItemCase> cases = {
      {"duplex 2 in the document start", 150, Hook::kDocumentStart, {}, {{253, 2}}, nullptr, 0, 153},
      {"duplex 1 in the page start", 150, Hook::kPageStart, {}, {{253, 1}}, nullptr, 0, 152},
      {"duplex 5 unchanged", 150, Hook::kDocumentStart, {}, {{253, 5}}, nullptr, 0, 5},
      {"duplex at page end is a device setting", 150, Hook::kPageEnd, {{253, 2}}, {{253, 1}}, nullptr, 0, 153},
      {"duplex at page end not in the device", 150, Hook::kPageEnd, {}, {{253, 1}}, nullptr, 1, 0},
      {"paper code 9 is not listed",
       30,
       Hook::kPageStart,
       {},
       {},
       [](GAttributeComposite&, GAttributeComposite& c) { c.AddChild(media(9, 0, "Plain")); },
       0,
       59},
      {"paper code 1 at document start",
       30,
       Hook::kDocumentStart,
       {},
       {},
       [](GAttributeComposite&, GAttributeComposite& c) { c.AddChild(media(1, 0, "Plain")); },
       0,
       31},
      {"paper code at page end from value 260", 30, Hook::kPageEnd, {{260, 55}}, {}, nullptr, 0, 46},
      {"paper without a medium", 30, Hook::kPageStart, {{260, 1}}, {}, nullptr, 1, 0},
      {"orientation 90",
       70,
       Hook::kPageStart,
       {},
       {},
       [](GAttributeComposite&, GAttributeComposite& c) { c.AddChild(media(1, 90, nullptr)); },
       0,
       72},
      {"orientation at page end from value 265", 70, Hook::kPageEnd, {{265, 270}}, {}, nullptr, 0, 74},
      {"orientation 45 unchanged", 70, Hook::kPageEnd, {{265, 45}}, {}, nullptr, 0, 45},
      {"media type Gloss",
       80,
       Hook::kPageStart,
       {},
       {},
       [](GAttributeComposite&, GAttributeComposite& c) { c.AddChild(media(1, 0, "Gloss")); },
       0,
       97},
      {"media type in lower case",
       80,
       Hook::kDocumentStart,
       {},
       {},
       [](GAttributeComposite&, GAttributeComposite& c) { c.AddChild(media(1, 0, "gloss")); },
       0,
       83},
      {"media type at page end from text 261", 80, Hook::kPageEnd, {{261, 0, "Envelope"}}, {}, nullptr, 0, 100},
      {"media type 262", 81, Hook::kPageStart, {{262, 0, "Card Stock"}}, {}, nullptr, 0, 85},
      {"media type 973", 82, Hook::kDocumentStart, {{973, 0, "28 lb Type2"}}, {}, nullptr, 0, 99},
      {"source at document start is a device setting",
       110,
       Hook::kDocumentStart,
       {{258, 19}},
       {{258, 1}},
       nullptr,
       0,
       113},
      {"source at page start is the command's", 110, Hook::kPageStart, {{258, 19}}, {{258, 22}}, nullptr, 0, 121},
      {"source 263", 111, Hook::kPageEnd, {{263, 6}}, {}, nullptr, 0, 115},
      {"source 921", 112, Hook::kPageEnd, {{921, 26}}, {}, nullptr, 0, 125},
      {"source unlisted", 111, Hook::kPageEnd, {{263, 7}}, {}, nullptr, 0, 7},
      {"bin 4 at document start", 130, Hook::kDocumentStart, {{248, 0}}, {{248, 4}}, nullptr, 0, 149},
      {"bin 15", 130, Hook::kDocumentStart, {}, {{248, 15}}, nullptr, 0, 139},
      {"bin at page start is a device setting", 130, Hook::kPageStart, {{248, 2}}, {{248, 0}}, nullptr, 0, 133},
      {"item 160", 160, Hook::kDocumentStart, {}, {{279, 2}}, nullptr, 0, 162},
      {"paper 280", 165, Hook::kPageStart, {{280, 8}}, {}, nullptr, 0, 40},
      {"layout 9",
       170,
       Hook::kDocumentStart,
       {},
       {},
       [](GAttributeComposite&, GAttributeComposite& c) {
         // Layout counts only inside composite 329. The next case puts the same 266 directly into
         // the command and gets status 1.
         c.AddChild(inner(329, {{266, 9}}));
       },
       0,
       175},
      {"layout without 329", 170, Hook::kDocumentStart, {}, {{266, 9}}, nullptr, 1, 0},
      {"order 3",
       180,
       Hook::kPageEnd,
       {},
       {},
       [](GAttributeComposite& d, GAttributeComposite&) {
         // At page end the nested composite is taken from the device, as with the flat settings.
         d.AddChild(inner(329, {{268, 3}}));
       },
       0,
       184},
      {"stapling", 190, Hook::kDocumentStart, {}, {{278, 1}}, nullptr, 0, 1},
      {"staple option 5", 191, Hook::kDocumentStart, {}, {{278, 1}, {289, 5}}, nullptr, 0, 197},
      {"staple option without stapling", 191, Hook::kDocumentStart, {}, {{289, 5}}, nullptr, 1, 0},
      {"600 by 600 at 2 bits",
       200,
       Hook::kPageStart,
       {},
       {},
       [](GAttributeComposite&, GAttributeComposite& c) {
         // Equal resolutions of 600 with 2 bits have an answer of their own, 204.
         c.AddChild(inner(249, {{323, 600}, {324, 600}, {325, 2}}));
       },
       0,
       204},
      {"600 by 300",
       200,
       Hook::kPageStart,
       {},
       {},
       [](GAttributeComposite&, GAttributeComposite& c) {
         // The two resolutions differ, so no listed answer fits and the value of 323, 600, is
         // returned as it is.
         c.AddChild(inner(249, {{323, 600}, {324, 300}, {325, 1}}));
       },
       0,
       600},
      {"1200 at any depth",
       200,
       Hook::kPageEnd,
       {},
       {},
       [](GAttributeComposite& d, GAttributeComposite&) {
         d.AddChild(inner(249, {{323, 1200}, {324, 1200}, {325, 8}}));
       },
       0,
       203},
      {"resolution without depth",
       200,
       Hook::kPageStart,
       {},
       {},
       [](GAttributeComposite&, GAttributeComposite& c) {
         // Both resolutions are present, but without 325 the query fails instead of assuming a
         // depth.
         c.AddChild(inner(249, {{323, 300}, {324, 300}}));
       },
       1,
       0},
      {"edge to edge capable and on",
       210,
       Hook::kDocumentStart,
       {},
       {{442, 1}},
       [](GAttributeComposite& d, GAttributeComposite&) {
         // Two places are involved: the capability 444 sits in the device's composite 365, the
         // setting 442 in the command. Both must be 1 for the answer 1.
         d.AddChild(inner(365, {{444, 1}}));
       },
       0,
       1},
      {"edge to edge -1",
       210,
       Hook::kDocumentStart,
       {},
       {{442, -1}},
       [](GAttributeComposite& d, GAttributeComposite&) {
         d.AddChild(inner(365, {{444, 1}}));
       },
       0,
       211},
      {"edge to edge not capable",
       210,
       Hook::kDocumentStart,
       {},
       {{442, 1}},
       [](GAttributeComposite& d, GAttributeComposite&) {
         // The setting asks for it but the capability is -1, so the answer is 211, the same as for
         // a setting of -1.
         d.AddChild(inner(365, {{444, -1}}));
       },
       0,
       211},
      {"edge to edge without capabilities", 210, Hook::kDocumentStart, {}, {{442, 1}}, nullptr, 0, 211},
      {"edge to edge setting missing",
       210,
       Hook::kDocumentStart,
       {},
       {},
       [](GAttributeComposite& d, GAttributeComposite&) {
         // A missing setting gives status 1, whereas a missing capability composite, in the case
         // before, still gives status 0 with 211.
         d.AddChild(inner(365, {{444, 0}}));
       },
       1,
       0},
      {"item 220 on", 220, Hook::kDocumentStart, {}, {{270, 1}}, nullptr, 0, 1},
      {"item 220 other", 220, Hook::kDocumentStart, {}, {{270, 2}}, nullptr, 0, 0},
      {"item 224", 224, Hook::kPageEnd, {{271, 1}}, {}, nullptr, 0, 1},
      {"item 230", 230, Hook::kDocumentStart, {}, {{269, 42}}, nullptr, 0, 42},
      {"item 240", 240, Hook::kPageStart, {{291, 3}}, {}, nullptr, 0, 3},
      {"copies 1", 245, Hook::kDocumentStart, {{247, 1}}, {{247, 5}}, nullptr, 0, 0},
      {"copies 3", 245, Hook::kPageStart, {{247, 3}}, {}, nullptr, 0, 1},
      {"copies absent", 245, Hook::kPageEnd, {}, {}, nullptr, 0, 0},
      {"paper 272", 250, Hook::kPageStart, {{272, 44}}, {}, nullptr, 0, 49},
      {"capability 239",
       260,
       Hook::kPageStart,
       {},
       {},
       [](GAttributeComposite& d, GAttributeComposite&) {
         d.AddChild(inner(365, {{239, 1}}));
       },
       0,
       1},
      {"capability 308 other",
       261,
       Hook::kPageStart,
       {},
       {},
       [](GAttributeComposite& d, GAttributeComposite&) {
         // A present value other than 1 is answered with 0 and status 0; it is not treated as
         // missing.
         d.AddChild(inner(365, {{308, 2}}));
       },
       0,
       0},
      {"capability 925",
       262,
       Hook::kNone,
       {},
       {},
       [](GAttributeComposite& d, GAttributeComposite&) {
         // Needs no command, unlike duplex and copies, which give status 1 before the first one.
         // The 7 comes back unchanged, where item 261 turns a 2 into 0.
         d.AddChild(inner(365, {{925, 7}}));
       },
       0,
       7},
      {"capability 307 missing",
       263,
       Hook::kPageStart,
       {},
       {},
       [](GAttributeComposite& d, GAttributeComposite&) {
         // Composite 365 exists but holds only 925, so this checks a missing key and not a missing
         // composite.
         d.AddChild(inner(365, {{925, 7}}));
       },
       1,
       0},
      {"capability 310",
       264,
       Hook::kPageEnd,
       {},
       {},
       [](GAttributeComposite& d, GAttributeComposite&) {
         d.AddChild(inner(365, {{310, 1}}));
       },
       0,
       1},
      {"toner saving", 265, Hook::kDocumentStart, {}, {{252, 3}}, nullptr, 0, 3},
      {"unknown 31", 31, Hook::kDocumentStart, {}, {}, nullptr, 3, 0},
      {"unknown 266", 266, Hook::kDocumentStart, {}, {}, nullptr, 3, 0},
      {"unknown 68", 68, Hook::kDocumentStart, {}, {}, nullptr, 3, 0},
      {"no command yet", 150, Hook::kNone, {{253, 2}}, {}, nullptr, 1, 0},
      {"copies with no command yet", 245, Hook::kNone, {{247, 3}}, {}, nullptr, 1, 0},
  };
  for (const ItemCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new host and table for each case keep the settings of one from answering the next; the
    // fixture's own pair is not used here.
    ExtensionHostDouble host;
    add(host.settings, c.device);
    GExtensionTable table(&host);
    GCountedHandle command;
    GCommand* raw = nullptr;
    if (c.hook == Hook::kDocumentStart) raw = new GDocumentStart;
    if (c.hook == Hook::kPageStart) raw = new GPageStart;
    if (c.hook == Hook::kPageEnd) raw = new GPageEnd;
    // Gives extra a valid second argument when the case has no command.
    GAttributeComposite empty;
    GAttributeComposite* attributes = &empty;
    if (raw) {
      command = GCountedHandle(raw);
      attributes = DynCast<GAttributeComposite>(raw->GetAttributesPointer());
      // A failure here leaves the whole test, not just this case, so later cases would not run.
      ASSERT_NE(attributes, nullptr);
      add(*attributes, c.command);
    }
    // Runs before the hooks below, so the table first meets device and command with their settings
    // complete.
    if (c.extra) c.extra(host.settings, *attributes);
    // The document start binds the table to the device's settings; the page hooks follow it.
    table.StartDocument(c.hook == Hook::kDocumentStart ? raw : nullptr);
    if (c.hook == Hook::kPageStart) {
      EXPECT_EQ(table.AddPageStartData(raw, 0), raw);
    }
    if (c.hook == Hook::kPageEnd) {
      EXPECT_EQ(table.AddPageEndData(raw, 1), raw);
    }
    // A marker that no case expects as an answer: if it is still there after a non-zero status,
    // the query did not write to the result.
    uint16_t result = 0xBEEF;
    EXPECT_EQ(QXDrv_GetValue(c.item, &result, &table), c.status);
    EXPECT_EQ(result, c.status == 0 ? c.answer : 0xBEEF);
  }
}

TEST_F(JobValues, GeometryOfTheMedium) {
  Enter(Hook::kPageStart, {}, [](GAttributeComposite& c) { c.AddChild(media(1, 0, nullptr)); });
  // Paper 5100 x 6600, printable 4900 x 6400 from (90, 120).
  const std::vector<std::pair<uint16_t, uint16_t>> expected = {{60, 5100}, {61, 6600}, {62, 4900}, {63, 6400},
                                                               {64, 120},  {65, 80},   {66, 90},   {67, 110}};
  // Items 64 to 67 are the margins, two of them derived. 65 is 6600 - 120 - 6400 = 80 and 67 is
  // 5100 - 90 - 4900 = 110, while 64 and 66 are the offsets 120 and 90 themselves.
  for (const auto& e : expected) {
    uint16_t result = 0;
    EXPECT_EQ(Ask(e.first, &result), 0) << e.first;
    EXPECT_EQ(result, e.second) << e.first;
  }
  GState source(1);
  source.AddChild(media(1, 0, nullptr));
  uint16_t untouched = 0xBEEF;
  // Geometry is refused as soon as a source is given, although this source has a medium of its own
  // and the page start could answer.
  EXPECT_EQ(table_.GetValue(65, &untouched, &source), kJobValueGeometryWithSource);
  EXPECT_EQ(untouched, 0xBEEF);
}

TEST_F(JobValues, GeneratorLanguage) {
  uint16_t result = 0;
  host_.SetGenerator(788);
  Enter(Hook::kDocumentStart);
  EXPECT_EQ(Ask(10, &result), 0);
  EXPECT_EQ(result, 11);
  // Changed after the document start, on the same table: the new answer 12 shows that the
  // generator is looked up for each query and not kept from the start.
  host_.SetGenerator(767);
  EXPECT_EQ(table_.GetValue(10, &result, nullptr), 0);
  EXPECT_EQ(result, 12);
  host_.SetGenerator(0);
  // Result still holds 12 from the last query; the marker is needed to show that neither of the
  // two refusals writes to it.
  result = 0xBEEF;
  EXPECT_EQ(table_.GetValue(10, &result, nullptr), 1);
  host_.SetGenerator(800);
  EXPECT_EQ(table_.GetValue(10, &result, nullptr), 1);
  EXPECT_EQ(result, 0xBEEF);
}

// With a source composite every item but the geometry reads the source, whatever the command.
TEST_F(JobValues, SourceCompositeIsReadFirst) {
  // A decoy: at page end this duplex of 1 would give 152, so the 153 expected below can only come
  // from the source.
  host_.settings.AddChild(new GValueAttribute(1, keys::document::kDuplex));
  Enter(Hook::kPageEnd);
  GState source(1);
  // With a source, paper, orientation and media type come from the plain values 260, 265 and 261,
  // not from a medium. Item 245 is answered from 292 here, where the device cases use 247.
  add(source, {{253, 2}, {260, 13}, {265, 180}, {261, 0, "Bond"}, {292, 1}});
  source.AddChild(inner(365, {{239, 1}}));
  const std::vector<std::pair<uint16_t, uint16_t>> expected = {{150, 153}, {30, 42}, {70, 73},
                                                               {80, 84},   {245, 1}, {260, 1}};
  for (const auto& e : expected) {
    uint16_t result = 0;
    EXPECT_EQ(table_.GetValue(e.first, &result, &source), 0) << e.first;
    EXPECT_EQ(result, e.second) << e.first;
  }
  GState empty(1);
  uint16_t result = 0xBEEF;
  // Item 245 treats an absent setting as 0 and still succeeds.
  EXPECT_EQ(table_.GetValue(245, &result, &empty), 0);
  EXPECT_EQ(result, 0);
  // The device does have a duplex setting, but an empty source does not fall back to it, so the
  // status is 1.
  EXPECT_EQ(table_.GetValue(150, &result, &empty), 1);
}

TEST_F(JobValues, RefusedQueries) {
  // Duplex is set so that a proper query would succeed; the refusals below can then only be due to
  // their arguments.
  Enter(Hook::kDocumentStart, {{253, 1}});
  uint16_t result = 0xBEEF;
  EXPECT_EQ(QXDrv_GetValue(150, nullptr, &table_), 1);
  EXPECT_EQ(QXDrv_GetValue(150, &result, nullptr), 1);
  int notATable = 0;
  // The table is passed as an untyped pointer, so this compiles, and the function itself has to
  // tell that it was not given a table.
  EXPECT_EQ(QXDrv_GetValue(150, &result, &notATable), 1);
  EXPECT_EQ(GetJobValue(150, &result, nullptr, nullptr), 1);
  // Checked once for all the refusals above, none of which may write to the result.
  EXPECT_EQ(result, 0xBEEF);
  // The same table still answers after the refusals.
  EXPECT_EQ(Ask(150, &result), 0);
  EXPECT_EQ(result, 152);
}

}  // namespace

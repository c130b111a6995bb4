// The paper, tray, bin, duplex, staple, media-type, accessory and job-retention constraints, one
// table each, over the shipped model's media, trays and duplex sizes; the tray and duplex size
// tables on their own.
#include "ui/pages/constraints/paper_constraints.h"

#include "engine/core/attribute_keys.h"
#include "tests/ui/pages/constraints/constraint_fixture.h"

using namespace constrainttest;

namespace {

// Hundredths of an inch.
void AddInchSize(Sheet& sheet, int16_t id, const char* name, uint32_t width, uint32_t height) {
  // The list lives in the sheet's own settings, so a size added here exists for that sheet alone,
  // and a new sheet has to add it again. Width and height are whole hundredths, so 4 x 6 in is
  // passed as 400 and 600.
  MPersistentObject* list = sheet.Context().GetSettings()->FindByKey(keys::settings::kCustomSizes);
  list->AddChild(new GCustomMediaSize(id, RWCString(name), kMediaUnitHundredthInch, width, height));
}

// The first code used here for a user's own size. Tables that need several count up from it, and
// each code must match the id given to AddInchSize on the same sheet.
constexpr int16_t kCustom = 16384;
// One above A4, which is 23 in these tables. A5 is the usual "too small" size here: source 4 and
// the Z9005 accessory refuse it, while sources 1 and 3 are measured against a limit it still
// meets.
constexpr int16_t kA5 = 24;
// A code that stands for no medium, so there are no dimensions to compare. Checks that measure
// must refuse it, while sources that do not depend on size still accept it.
constexpr int16_t kNoMedium = 99;

// The constraint class appears only in the body, so the caller has to name it, as in
// Only<GDuplexConstraint>(). With a single constraint in the context, a changed value or a box in
// a row comes from that class and not from another member of the family.
template <class Constraint>
std::function<void(GUIContext&)> Only() {
  // A constraint is bound to the context it is built with, so the function makes a new one on each
  // call instead of sharing one between contexts.
  return [](GUIContext& context) { context.AddConstraint(new Constraint(&context)); };
}

// Two tests are at work. With the unit alone the size must be in list 188, and a refusal only
// disables the controls: 253 stays 1 and no box appears. With manual duplex (245 = 3) the size is
// measured instead, and a refusal opens box 5102. A 3 x 5 in card fails because 3 is below 3.9,
// while 4 x 6 in passes both limits. The paper type has its own box, 5101.
TEST_F(ConstraintTest, DuplexTable) {
  // A row that sets 260 to kCustom must also name one of these two as its last field, since the
  // code means nothing on a sheet without the size.
  auto fourBySix = [](Sheet& sheet) { AddInchSize(sheet, kCustom, "Card", 400, 600); };
  auto threeByFive = [](Sheet& sheet) { AddInchSize(sheet, kCustom, "Small", 300, 500); };
  // Fields run in this order: name, starting numbers, starting texts, changed numbers, changed
  // texts, box answers, then the expected numbers, texts, UI states and box ids, and last a setup
  // function. Trailing fields may be left off. In the states, level 2 hides the controls, 1
  // disables them with a message and 0 leaves them usable. OK and Cancel can end alike: in the
  // 5102 rows the change itself was 253 = 1, so undoing it also gives 0. In the 5101 rows they
  // differ, because there the change was the paper type.
  const std::vector<Row> rows = {
      {"no duplex unit and no manual duplex: the controls are hidden", {{308, 0}}, {}, {}, {}, {}, {},
       {}, {{kUIStateDuplexLevel, 2}, {kUIStateDuplexMessage, 0}}},
      {"Letter with the unit: nothing to say", {}, {}, {{253, 1}}, {}, {}, {{253, 1}}, {},
       {{kUIStateDuplexLevel, 0}, {kUIStateDuplexMessage, 0}}},
      {"the unit alone refuses 4 x 6 in (not in list 188), without a box",
       {{260, kCustom}}, {}, {{253, 1}}, {}, {}, {{253, 1}}, {}, {{kUIStateDuplexLevel, 1}, {kUIStateDuplexMessage, 5111}}, {},
       fourBySix},
      {"manual duplex allowed takes 4 x 6 in (4 >= 3.9, 6 >= 5.8)", {{260, kCustom}, {245, 3}}, {}, {{253, 1}}, {},
       {}, {{253, 1}}, {}, {{kUIStateDuplexLevel, 0}, {kUIStateDuplexMessage, 0}}, {}, fourBySix},
      {"manual duplex without the unit takes 4 x 6 in", {{260, kCustom}, {245, 3}, {308, 0}}, {}, {{253, 1}}, {},
       {}, {{253, 1}}, {}, {{kUIStateDuplexLevel, 0}, {kUIStateDuplexMessage, 0}}, {}, fourBySix},
      {"3 x 5 in is too small to turn by hand: box 5102, OK turns two sides off",
       {{260, kCustom}, {245, 3}}, {}, {{253, 1}}, {}, {IDOK}, {{253, 0}}, {},
       {{kUIStateDuplexLevel, 1}, {kUIStateDuplexMessage, 5111}}, {5102}, threeByFive},
      {"... Cancel undoes the change", {{260, kCustom}, {245, 3}}, {}, {{253, 1}}, {}, {IDCANCEL}, {{253, 0}}, {},
       {{kUIStateDuplexLevel, 1}, {kUIStateDuplexMessage, 5111}}, {5102}, threeByFive},
      {"Tray 3 turns any size by hand", {{260, kCustom}, {245, 3}, {258, 3}}, {}, {{253, 1}}, {}, {}, {{253, 1}}, {},
       {{kUIStateDuplexLevel, 0}, {kUIStateDuplexMessage, 0}}, {}, threeByFive},
      {"a size without a medium is not duplexable", {{260, kNoMedium}, {245, 3}}, {}, {{253, 1}}, {}, {IDOK},
       {{253, 0}}, {}, {{kUIStateDuplexLevel, 1}, {kUIStateDuplexMessage, 5111}}, {5102}},
      {"two sides on, then Labels: box 5101, OK turns two sides off", {{253, 1}}, {}, {}, {{261, "Labels"}}, {IDOK},
       {{253, 0}}, {{261, "Labels"}}, {{kUIStateDuplexLevel, 1}, {kUIStateDuplexMessage, 5112}}, {5101}},
      {"... Cancel gives the paper type back", {{253, 1}}, {}, {}, {{261, "Labels"}}, {IDCANCEL}, {{253, 1}},
       {{261, ""}}, {{kUIStateDuplexLevel, 0}, {kUIStateDuplexMessage, 0}}, {5101}},
      {"Card Stock with two sides off: no box, still disabled", {}, {}, {}, {{261, "Card Stock"}}, {}, {{253, 0}}, {},
       {{kUIStateDuplexLevel, 1}, {kUIStateDuplexMessage, 5112}}},
      {"the size is checked before the type with manual duplex",
       {{260, kCustom}, {245, 3}}, {{261, "Transparency"}}, {{253, 1}}, {}, {IDOK}, {{253, 0}}, {},
       {{kUIStateDuplexLevel, 1}, {kUIStateDuplexMessage, 5111}}, {5102}, threeByFive},
      {"Print Document On prints on its own size", {{270, 1}, {272, kNoMedium}}, {}, {{253, 1}}, {}, {}, {{253, 1}},
       {}, {{kUIStateDuplexLevel, 1}, {kUIStateDuplexMessage, 5111}}},
  };
  RunRows(device_, rows, Only<GDuplexConstraint>());
}

// Which setting changed decides the outcome. When a new type or size clashes with the current
// tray, an OK/Cancel box (5103 or 5104) offers source 6, which is Tray 1, and OK leaves the source
// list disabled. When the tray itself was the change, a notice (5105 or 5106) puts the old tray
// back and the list stays usable.
TEST_F(ConstraintTest, TrayMediaTable) {
  // Source 5 has to be installed for the row that chooses it. A chosen source that is not
  // installed becomes 19, as the row with source 20 shows, and notice 5105 would not be reached.
  // Rows that already start on source 5 do without this.
  auto envelopeFeeder = [this](Sheet&) { device_.SetInstalled("Z9002", 1); };
  // The same need for source 4, in the row that expects notice 5106.
  auto trayThree = [this](Sheet&) { device_.SetInstalled("XXXX1", 1); };
  // First page, other pages and back cover each pair a source with a type: 258 with 261, 263 with
  // 262, 921 with 973. The "other pages" row also checks that a clash there leaves the first
  // page's list at level 0. With 270 on, the size checked is 272 and not 260: Letter in 260 would
  // suit source 4, but A5 in 272 brings up box 5104.
  const std::vector<Row> rows = {
      {"source 5 with Transparency: Tray 1, its list disabled", {{258, 5}}, {}, {}, {{261, "Transparency"}}, {IDOK},
       {{258, 6}}, {}, {{kUIStateFirstSourceLevel, 1}}, {5103}},
      {"... Cancel gives the type back", {{258, 5}}, {}, {}, {{261, "Transparency"}}, {IDCANCEL}, {{258, 5}},
       {{261, ""}}, {{kUIStateFirstSourceLevel, 0}}, {5103}},
      {"choosing source 5 for Transparency: notice 5105 puts the tray back", {}, {{261, "Transparency"}},
       {{258, 5}}, {}, {IDOK}, {{258, 6}}, {}, {{kUIStateFirstSourceLevel, 0}}, {5105}, envelopeFeeder},
      {"other pages", {{263, 5}}, {}, {}, {{262, "Transparency"}}, {IDOK}, {{263, 6}, {258, 6}}, {},
       {{kUIStateOtherSourceLevel, 1}, {kUIStateFirstSourceLevel, 0}}, {5103}},
      {"back cover", {{921, 5}}, {}, {}, {{973, "Transparency"}}, {IDOK}, {{921, 6}}, {},
       {{kUIStateBackCoverSourceLevel, 1}}, {5103}},
      {"Labels go through source 5", {{258, 5}}, {}, {}, {{261, "Labels"}}, {}, {{258, 5}}, {}, {}, {}},
      {"source 4 with A5: box 5104, Tray 1", {{258, 4}}, {}, {{260, kA5}}, {}, {IDOK}, {{258, 6}}, {},
       {{kUIStateFirstSourceLevel, 1}}, {5104}},
      {"... Cancel gives the size back", {{258, 4}}, {}, {{260, kA5}}, {}, {IDCANCEL}, {{258, 4}, {260, 1}}, {},
       {{kUIStateFirstSourceLevel, 0}}, {5104}},
      {"choosing source 4 for A5: notice 5106 puts the tray back", {{260, kA5}}, {}, {{258, 4}}, {}, {IDOK},
       {{258, 6}}, {}, {{kUIStateFirstSourceLevel, 0}}, {5106}, trayThree},
      {"source 4 takes A4", {{258, 4}}, {}, {{260, 23}}, {}, {}, {{258, 4}}, {}, {{kUIStateFirstSourceLevel, 0}}},
      {"Print Document On's size is the one checked", {{258, 4}, {272, kA5}}, {}, {{270, 1}}, {}, {IDOK},
       {{258, 6}}, {}, {{kUIStateFirstSourceLevel, 1}}, {5104}},
      {"a tray that is not installed: selection by paper type", {}, {}, {{258, 20}}, {}, {}, {{258, 19}}, {}, {}, {}},
      {"an installed tray stays", {}, {}, {{258, 1}}, {}, {}, {{258, 1}}, {}, {}, {}},
  };
  RunRows(device_, rows, Only<GTrayMediaConstraint>());
}

// Size codes against sources, after the standard-name mapping; the model's media decide the
// measured cases (A5 is 5.83 x 8.27 in, Executive 7.25 x 10.5 in).
TEST_F(ConstraintTest, SizeFitTable) {
  struct Case {
    int16_t code;
    int16_t source;
    bool fits;
  };
  // Sources 6, 18 and 19 take even a code without a medium, while 5, 20 and 0 refuse sizes that
  // other trays hold. The custom sizes bracket the limits of sources 1 and 3: the short side
  // passes at 5.85 and fails at 5.75, the long side passes at 8.25 and fails at 8.15. As 8.25 is a
  // little under A5's 8.27, the limit is not A5's exact length.
  const Case cases[] = {
      {1, 1, true},      {6, 1, true},       {17, 1, true},    {23, 3, true},   {27, 1, true},   {40, 3, true},
      {56, 1, true},     {58, 3, true},      {8, 1, false},    {13, 3, false},  {14, 1, false},  {15, 1, false},
      {16, 3, false},    {21, 1, false},     {22, 3, false},   {39, 1, false},  {41, 1, false},  {43, 3, false},
      {55, 1, false},    {57, 3, false},     {kA5, 1, true},   {2, 3, true},    {kNoMedium, 1, false},
      {1, 4, true},      {23, 4, true},      {6, 4, false},    {kA5, 4, false}, {kNoMedium, 6, true},
      {kNoMedium, 18, true}, {kNoMedium, 19, true}, {1, 5, false}, {1, 20, false}, {23, 0, false},
      {kCustom, 1, true},     // 5.85 x 8.25 in
      {kCustom + 1, 1, false},  // 5.75 x 8.25 in: the short side is too short
      {kCustom + 2, 3, false},  // 5.85 x 8.15 in: the long side is too short
      {kCustom + 3, 1, true},   // 3 x 5 in saved as "B5 (ISO)": code 56
  };
  Sheet sheet(device_);
  AddInchSize(sheet, kCustom, "Wide", 585, 825);
  AddInchSize(sheet, kCustom + 1, "Narrow", 575, 825);
  AddInchSize(sheet, kCustom + 2, "Short", 585, 815);
  // Far too small if measured, yet expected to fit, because the standard name decides before the
  // dimensions do. Under another name the same 3 x 5 in would be refused.
  AddInchSize(sheet, kCustom + 3, "B5 (ISO)", 300, 500);
  for (const Case& c : cases) {
    // The mapping has to come first: SizeFitsSource gets the mapped code, so a custom size saved
    // under a standard name is judged as that standard size.
    EXPECT_EQ(constraintsupport::SizeFitsSource(&sheet.Context(), MapCustomSizeToCode(&sheet.Context(), c.code), c.source),
              c.fits)
        << "size " << c.code << " from source " << c.source;
  }
}

// Envelopes carry the model's codes 8-12, which print on one side only.
TEST_F(ConstraintTest, DuplexableTable) {
  struct Case {
    int16_t code;
    int16_t source;
    bool strict;
    const char* inputAccessory;
    bool duplexable;
  };
  // Strict asks only for membership in list 188, and neither the source nor the accessory can make
  // up for a missing entry. Without strict, the size must reach 3.9 x 5.8 in, so 3.85 x 6 fails on
  // the short side and 4 x 5.75 on the long one. Sources 3 and 4 lift that minimum, as does source
  // 20 when the input accessory is Z9003. Codes 8 and 9 stay one-sided whatever their size.
  const Case cases[] = {
      {1, 6, true, "", true},           // in list 188
      {kA5, 6, true, "", true},         // in list 188
      {8, 3, false, "", false},         // one side only, even from Tray 3
      {9, 6, false, "", false},
      {kCustom, 6, true, "", false},    // 4 x 6 in: not in the list
      {kCustom, 6, false, "", true},    // but large enough to turn by hand
      {kCustom + 1, 6, false, "", false},  // 3.85 x 6 in
      {kCustom + 2, 6, false, "", false},  // 4 x 5.75 in
      {kCustom + 1, 3, false, "", true},
      {kCustom + 1, 4, false, "", true},
      {kCustom + 1, 20, false, "Z9003", true},
      {kCustom + 1, 20, false, "", false},
      {kCustom + 1, 20, true, "Z9003", false},
      {kNoMedium, 6, false, "", false},
      {kCustom + 3, 6, true, "", false},  // 3 x 5 in saved as "A6" (57): not in the list either
  };
  // Each case gets its own sheet, so the accessory put on one sheet cannot carry over into the
  // next case.
  for (const Case& c : cases) {
    Sheet sheet(device_);
    AddInchSize(sheet, kCustom, "Card", 400, 600);
    AddInchSize(sheet, kCustom + 1, "Narrow", 385, 600);
    AddInchSize(sheet, kCustom + 2, "Short", 400, 575);
    AddInchSize(sheet, kCustom + 3, "A6", 300, 500);
    sheet.Put(T{315, c.inputAccessory});
    EXPECT_EQ(constraintsupport::IsDuplexable(&sheet.Context(), c.code, c.source, c.strict), c.duplexable)
        << "size " << c.code << " from source " << c.source << (c.strict ? " strict" : "");
  }
}

// Stapling (278) and the output bin (248) are kept in step, and whichever one the user changes
// drives the other. Without an accessory, bin 3 goes with stapling: choosing bin 3 sets 278 to 1,
// choosing bin 2 clears it, and clearing 278 moves bin 3 back to 1. With DBM-80 the bin is 4, and
// it stays 4 when stapling is turned off; only the command text in 240 changes.
TEST_F(ConstraintTest, StapleTable) {
  // The number runs opposite to the setting: 0 goes with stapling on and 1 with stapling off.
  const char kOn[] = "@PJL SET OUTBINPROCESS =0 \r\n";
  const char kOff[] = "@PJL SET OUTBINPROCESS =1 \r\n";
  // When stapling was the change, OK and Cancel end alike, since both leave 278 at 0 and the bin
  // at 1. In the Transparency row the type was the change, so OK keeps the type and gives up
  // stapling and bin 3. Message 5302 comes with level 0: it is a note beside controls that stay
  // usable. In the last row 260 holds A5, which Z9005 would refuse, but with 270 on the Letter in
  // 272 counts.
  const std::vector<Row> rows = {
      {"no stapler: hidden, staple off, bin 3 to 1", {{311, 0}, {278, 1}, {248, 3}}, {}, {}, {}, {},
       {{278, 0}, {248, 1}}, {}, {{kUIStateStapleLevel, 2}}},
      {"choosing bin 3 turns stapling on", {{311, 1}}, {}, {{248, 3}}, {}, {}, {{278, 1}, {248, 3}}, {},
       {{kUIStateStapleLevel, 0}, {kUIStateStapleMessage, 0}}},
      {"turning stapling off moves bin 3 to 1", {{311, 1}, {278, 1}, {248, 3}}, {}, {{278, 0}}, {}, {},
       {{278, 0}, {248, 1}}, {}, {{kUIStateStapleLevel, 0}}},
      {"turning stapling on moves the bin to 3", {{311, 1}}, {}, {{278, 1}}, {}, {}, {{278, 1}, {248, 3}}, {}, {}},
      {"choosing bin 2 turns stapling off", {{311, 1}, {278, 1}, {248, 3}}, {}, {{248, 2}}, {}, {},
       {{278, 0}, {248, 2}}, {}, {}},
      {"DBM-80: stapling on takes bin 4 and switches the bin process on", {{311, 1}}, {{316, "DBM-80"}},
       {{278, 1}}, {}, {}, {{278, 1}, {248, 4}}, {{240, kOn}}, {{kUIStateStapleLevel, 0}, {kUIStateStapleMessage, 0}}},
      {"DBM-80: stapling off switches it off", {{311, 1}, {278, 1}, {248, 4}}, {{316, "DBM-80"}}, {{278, 0}}, {},
       {}, {{278, 0}, {248, 4}}, {{240, kOff}}, {}},
      {"Z9005 with A5: box 5118, staple off, 5116", {{311, 1}, {260, kA5}}, {{316, "Z9005"}}, {{278, 1}}, {},
       {IDOK}, {{278, 0}, {248, 1}}, {}, {{kUIStateStapleLevel, 1}, {kUIStateStapleMessage, 5116}}, {5118}},
      {"... Cancel as well", {{311, 1}, {260, kA5}}, {{316, "Z9005"}}, {{278, 1}}, {}, {IDCANCEL},
       {{278, 0}, {248, 1}}, {}, {{kUIStateStapleLevel, 1}, {kUIStateStapleMessage, 5116}}, {5118}},
      {"Z9005 with A5 and stapling off: no box, still explained", {{311, 1}, {260, kA5}}, {{316, "Z9005"}}, {}, {},
       {}, {{278, 0}}, {}, {{kUIStateStapleLevel, 1}, {kUIStateStapleMessage, 5116}}},
      {"Z9005 stapling Letter: note 5302 at level 0", {{311, 1}}, {{316, "Z9005"}}, {{278, 1}}, {}, {},
       {{278, 1}, {248, 3}}, {{240, ""}}, {{kUIStateStapleLevel, 0}, {kUIStateStapleMessage, 5302}}},
      {"Labels: box 5138, staple off, 5145", {{311, 1}}, {{261, "Labels"}}, {{278, 1}}, {}, {IDOK},
       {{278, 0}, {248, 1}}, {}, {{kUIStateStapleLevel, 1}, {kUIStateStapleMessage, 5145}}, {5138}},
      {"the other pages' Card Stock as well", {{311, 1}}, {{262, "Card Stock"}}, {{278, 1}}, {}, {IDOK},
       {{278, 0}}, {}, {{kUIStateStapleLevel, 1}, {kUIStateStapleMessage, 5145}}, {5138}},
      {"Transparency chosen while stapling: box 5138", {{311, 1}, {278, 1}, {248, 3}}, {}, {},
       {{261, "Transparency"}}, {IDOK}, {{278, 0}, {248, 1}}, {{261, "Transparency"}},
       {{kUIStateStapleLevel, 1}, {kUIStateStapleMessage, 5145}}, {5138}},
      {"Print Document On's size is the one stapled", {{311, 1}, {260, kA5}, {270, 1}, {272, 1}},
       {{316, "Z9005"}}, {{278, 1}}, {}, {}, {{278, 1}}, {}, {{kUIStateStapleMessage, 5302}}},
  };
  RunRows(device_, rows, Only<GStapleConstraint>());
}

TEST_F(ConstraintTest, DestinationBinTable) {
  // Without a suitable accessory an unavailable bin falls back to 1 silently; with one, a refused
  // size (5140) or type (5141) asks first. Either refusal still leaves its explanation at level 1
  // after Cancel. When both apply, two boxes appear, type first and then size, so that row queues
  // two answers, and the type's message 5143 is the one that remains. The same constraint also
  // resets retention: values 1 and 3 in 287 need job storage (239), while 2 does not.
  const std::vector<Row> rows = {
      {"no output accessory: bin 5 becomes 1", {}, {}, {{248, 5}}, {}, {}, {{248, 1}}, {}, {}},
      {"the 2500-sheet tray: bin 3 becomes 1", {}, {{316, "2500SHEET OUTPUT TRAY"}}, {{248, 3}}, {}, {}, {{248, 1}},
       {}, {}},
      {"bin 2 stays", {}, {}, {{248, 2}}, {}, {}, {{248, 2}}, {}, {}},
      {"an accessory keeps its bin for Legal", {{260, 6}}, {{316, "Z9006"}}, {{248, 13}}, {}, {}, {{248, 13}}, {},
       {{kUIStateBinLevel, 0}, {kUIStateBinMessage, 0}}},
      {"an accessory bin refuses A5: box 5140, OK takes bin 1, 5142", {{260, kA5}}, {{316, "Z9005"}},
       {{248, 13}}, {}, {IDOK}, {{248, 1}}, {}, {{kUIStateBinLevel, 1}, {kUIStateBinMessage, 5142}}, {5140}},
      {"... Cancel puts the bin back, still explained", {{260, kA5}}, {{316, "Z9007"}}, {{248, 13}}, {},
       {IDCANCEL}, {{248, 1}}, {}, {{kUIStateBinLevel, 1}, {kUIStateBinMessage, 5142}}, {5140}},
      {"11x17 through a Z9007 bin", {{260, 21}}, {{316, "Z9007"}}, {{248, 13}}, {}, {}, {{248, 13}}, {},
       {{kUIStateBinLevel, 0}}},
      {"... but not through a Z9006 bin", {{260, 21}}, {{316, "Z9006"}}, {{248, 13}}, {}, {IDOK}, {{248, 1}}, {},
       {{kUIStateBinLevel, 1}, {kUIStateBinMessage, 5142}}, {5140}},
      {"Labels in an accessory bin: box 5141, bin 1, 5143", {{248, 13}}, {{316, "DBM-80"}}, {},
       {{261, "Labels"}}, {IDOK}, {{248, 1}}, {}, {{kUIStateBinLevel, 1}, {kUIStateBinMessage, 5143}}, {5141}},
      {"the type outranks the size", {{260, kA5}, {248, 13}}, {{316, "Z9005"}}, {}, {{261, "Card Stock"}},
       {IDOK, IDOK}, {{248, 1}}, {}, {{kUIStateBinLevel, 1}, {kUIStateBinMessage, 5143}}, {5141, 5140}},
      {"without job storage, retention 1 ends", {}, {}, {{287, 1}}, {}, {}, {{287, 0}}, {}, {}},
      {"... and 3", {}, {}, {{287, 3}}, {}, {}, {{287, 0}}, {}, {}},
      {"... but 2 stays", {}, {}, {{287, 2}}, {}, {}, {{287, 2}}, {}, {}},
      {"with job storage, 1 stays", {{239, 1}}, {}, {{287, 1}}, {}, {}, {{287, 1}}, {}, {}},
  };
  RunRows(device_, rows, Only<GDestinationBinConstraint>());
}

TEST_F(ConstraintTest, MediaTypeTable) {
  // Tray 1 holds Letter of Labels, Tray 2 A4 of plain paper.
  auto assigned = [](Sheet& sheet) {
    // The arguments are source, size and type. Sources are codes and not tray numbers: Tray 1 is
    // source 6, and Tray 2 is source 1.
    sheet.FormTrays()->SetAssignment(6, 1, 11107);
    sheet.FormTrays()->SetAssignment(1, 23, 11102);
  };
  // One assignment is enough to switch the first page to source 19; the other pages follow only
  // when 264 is 1. The size checked is the one printed on: with 270 on and 272 = 6, no tray
  // matches, so 270 goes off and 260 becomes 1, the first assigned form, although A4 in 260 was
  // itself assigned. Types are checked together with the size, which is why Labels pass in Letter
  // but not in A4.
  const std::vector<Row> rows = {
      {"no assignments: the sources stay", {{258, 6}}, {}, {}, {}, {}, {{258, 6}}, {}, {{kUIStateFirstSourceLevel, 0}}},
      {"assignments: selection by paper type, the list disabled", {}, {}, {}, {}, {}, {{258, 19}, {263, 6}}, {},
       {{kUIStateFirstSourceLevel, 1}, {kUIStateOtherSourceLevel, 0}}, {}, assigned},
      {"... the other pages too with a different first page", {{264, 1}}, {}, {}, {}, {}, {{258, 19}, {263, 19}},
       {}, {{kUIStateFirstSourceLevel, 1}, {kUIStateOtherSourceLevel, 1}}, {}, assigned},
      {"a size no tray holds: Print Document On off, the first assigned form", {{270, 1}, {272, 6}}, {},
       {{260, 23}}, {}, {}, {{270, 0}, {260, 1}}, {}, {}, {}, assigned},
      {"an assigned size stays", {}, {}, {{260, 23}}, {}, {}, {{260, 23}}, {}, {}, {}, assigned},
      {"a type no tray holds in that size becomes the empty name", {}, {}, {}, {{261, "Transparency"}}, {}, {},
       {{261, ""}}, {}, {}, assigned},
      {"the type a tray holds stays", {}, {}, {}, {{261, "Labels"}}, {}, {}, {{261, "Labels"}}, {}, {}, assigned},
      {"Labels in A4: no tray", {{260, 23}}, {}, {}, {{261, "Labels"}}, {}, {}, {{261, ""}}, {}, {}, assigned},
      {"a user's own type: no tray", {}, {}, {}, {{261, "Vellum"}}, {}, {}, {{261, ""}}, {}, {}, assigned},
      {"the other pages' type only with a different first page", {}, {}, {}, {{262, "Transparency"}}, {}, {},
       {{262, "Transparency"}}, {}, {}, assigned},
      {"... and then it is checked", {{264, 1}}, {}, {}, {{262, "Transparency"}}, {}, {}, {{262, ""}}, {}, {},
       assigned},
  };
  RunRows(device_, rows, Only<GMediaTypeConstraint>());
}

// Without the driver instance's forms no size is among the usable ones; the cases where the
// size is found run over the real instance (option_constraints_test.cpp).
TEST_F(ConstraintTest, PaperSizeTable) {
  // In the first two rows 915 is 1, and the unusable size is left alone; only a difference between
  // 260 and 272 brings up note 5301. In the third row 915 is not set, so the constraint needs two
  // passes: the first turns 270 off and puts Letter in 260, the second finds Letter unusable too
  // and takes 23 from 272.
  const std::vector<Row> rows = {
      {"Print Document On prints on another size: note 5301 at level 1", {{270, 1}, {272, 23}, {915, 1}}, {}, {},
       {}, {}, {{260, 1}, {270, 1}}, {}, {{kUIStatePaperSizeLevel, 1}, {kUIStatePaperSizeMessage, 5301}}},
      {"... on the same size: no note", {{270, 1}, {272, 1}, {915, 1}}, {}, {}, {}, {}, {}, {},
       {{kUIStatePaperSizeLevel, 0}, {kUIStatePaperSizeMessage, 0}}},
      // No size is usable over this double: the default paper (Letter) gives way to the "Print
      // Document On" size in the next pass.
      {"an unusable size without large paper: Print Document On off",
       {{270, 1}, {272, 23}, {260, kA5}}, {}, {}, {}, {}, {{260, 23}, {270, 0}}, {},
       {{kUIStatePaperSizeLevel, 0}, {kUIStatePaperSizeMessage, 0}}},
      {"Print Document On off: an unusable size takes its size", {{260, kA5}, {272, 23}}, {}, {}, {}, {},
       {{260, 23}}, {}, {{kUIStatePaperSizeLevel, 0}}},
      {"... also on the back cover's page", {{260, kA5}, {272, 23}, {270, 1}}, {}, {}, {}, {}, {{260, 23}}, {},
       {{kUIStatePaperSizeLevel, 0}}, {}, [](Sheet& sheet) { constraintsupport::SetUIState(&sheet.Context(), 84, 2); }},
  };
  RunRows(device_, rows, Only<GPaperSizeConstraint>());
}

TEST_F(ConstraintTest, SourceMirrorAndJobRetentionTables) {
  // 274 is copied to 318 only when the input accessory in 315 changes. The second row starts with
  // the same 274 = 3 but changes 253, so 318 stays 0.
  const std::vector<Row> mirror = {
      {"a new input accessory mirrors its configuration", {{274, 3}}, {}, {}, {{315, "Z9003"}}, {}, {{318, 3}}, {}, {}},
      {"nothing else does", {{274, 3}}, {}, {{253, 1}}, {}, {}, {{318, 0}}, {}, {}},
  };
  RunRows(device_, mirror, Only<GSourceMirrorConstraint>());

  Sheet sheet(device_);
  sheet.Context().AddConstraint(new GSourceMirrorConstraint(&sheet.Context()));
  // Cleared after the sheet is built and just before the change, so the pointer checked below can
  // only come from a load that the change caused.
  device_.loadedInto = nullptr;
  sheet.Change({}, {{315, "Z9003"}});
  EXPECT_EQ(device_.loadedInto, sheet.Context().GetSettings()) << "the stored objects are reloaded";

  // The model's configuration holds job-storage option 441 = 0 and retention default 519 = 1.
  const std::vector<Row> retention = {
      {"job storage on takes the configuration's option", {{441, 5}}, {}, {{239, 1}}, {}, {}, {{441, 0}}, {}, {}},
      {"job storage off ends retention", {{239, 1}, {287, 2}}, {}, {{239, 0}}, {}, {}, {{287, 0}}, {}, {}},
      {"nothing changes without a change of 239 or 441", {{287, 2}}, {}, {{253, 1}}, {}, {}, {{287, 2}}, {}, {}},
  };
  // Option 441 starts at 5 so that taking the configuration's 0 is visible. Turning 239 off ends
  // even retention 2, which the bin constraint leaves alone, but only as a reaction to that
  // change: in the last row 287 keeps its 2 because neither 239 nor 441 changed.
  RunRows(device_, retention, Only<GJobRetentionConstraint>());
}

}  // namespace

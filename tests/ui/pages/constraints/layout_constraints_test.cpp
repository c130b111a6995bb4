// The layout, quality, access, configuration and printer-model constraints, one table each, and
// the message priorities they share.  The shipped model lets TrueType go as bitmaps with the
// layout options (its capability bit is set); rows that need the bit clear say so.
#include "ui/pages/constraints/layout_constraints.h"

#include "tests/ui/pages/constraints/constraint_fixture.h"

using namespace constrainttest;

namespace {

// Builds the `add` argument of RunRows for a constraint whose constructor takes just the context.
// With a single constraint on the sheet, every value and message a row checks comes from that
// class, so a failing row points straight at it.
template <class Constraint>
std::function<void(GUIContext&)> Only() {
  // The constraint is created only when RunRows calls this, because it is tied to the context of
  // the row's own sheet. By then the row's starting values are in place and its prepare function
  // has run.
  return [](GUIContext& context) { context.AddConstraint(new Constraint(&context)); };
}

// Adds prepare functions that switch the TrueType capability bit. The bit lives in device_, which
// is new for each test but shared by all rows of a table, so a row that changes it changes it for
// the rows after it too. A new row that sets 293 should therefore name the bit state it needs
// rather than rely on the shipped one.
class LayoutTest : public ConstraintTest {
 protected:
  std::function<void(Sheet&)> BitClear() {
    // The Sheet argument goes unused because the bit belongs to the device, not to the settings.
    // Capturing this is fine, since the fixture outlives the rows of its test.
    return [this](Sheet&) { device_.SetTrueTypeLayoutBit(false); };
  }
  std::function<void(Sheet&)> BitSet() {
    return [this](Sheet&) { device_.SetTrueTypeLayoutBit(true); };
  }
};

// The value of size setting 260 that the 11x17 rows use. It stands for a sheet beyond the largest
// paper of the model, while 6 (Legal) is exactly the largest.
constexpr int16_t kTabloid = 21;

// Checks what blocks the booklet (279) and what happens to it and to the sides setting (253) when
// it is blocked. For example, 279 = 1 and 253 = 1 followed by scale 269 = 80 must end with 279 =
// 0, 253 = 2, level 1 and message 5108. The flip to 2 belongs to a booklet being switched off by a
// conflict: without a booklet 253 keeps its 1, and when the user turns two sides off it stays 0.
TEST_F(LayoutTest, BookletTable) {
  // The "outranks" rows set neighbouring conflicts together and expect the stronger one's message,
  // which fixes the order 11902, 5108, 5117, 5109, 5110, 5135, 5116. A new message needs a row
  // against each neighbour. The last three rows cover flag 288, which is 1 only with both "DBM-80"
  // in 316 and bin 4 in 248; two of them start with 288 = 1 to show that it is actively cleared.
  const std::vector<Row> rows = {
      {"no duplex unit or manual duplex: hidden and off", {{308, 0}, {279, 1}, {253, 1}}, {}, {}, {}, {},
       {{279, 0}, {253, 2}}, {}, {{kUIStateBookletLevel, 2}}},
      {"manual duplex alone is enough", {{308, 0}, {245, 3}, {279, 1}, {253, 1}}, {}, {}, {}, {}, {{279, 1}}, {},
       {{kUIStateBookletLevel, 0}, {kUIStateBookletMessage, 0}}},
      {"booklet on, then two sides off: disabled, off, 11902 (no text)", {{279, 1}, {253, 1}}, {}, {{253, 0}}, {},
       {}, {{279, 0}, {253, 0}}, {}, {{kUIStateBookletLevel, 1}, {kUIStateBookletMessage, 11902}}},
      {"scale 80 with booklet on: 5108, off, two sides flip to 2", {{279, 1}, {253, 1}}, {}, {{269, 80}}, {}, {},
       {{279, 0}, {253, 2}}, {}, {{kUIStateBookletLevel, 1}, {kUIStateBookletMessage, 5108}}},
      {"scale 80 without a booklet keeps the chosen binding", {{253, 1}}, {}, {{269, 80}}, {}, {}, {{253, 1}}, {},
       {{kUIStateBookletLevel, 1}, {kUIStateBookletMessage, 5108}}},
      {"stapling: 5117", {{253, 1}, {278, 1}}, {}, {}, {}, {}, {}, {}, {{kUIStateBookletLevel, 1}, {kUIStateBookletMessage, 5117}}},
      {"stapling into the DBM-80 is no conflict", {{253, 1}, {278, 1}}, {{316, "DBM-80"}}, {}, {}, {}, {}, {},
       {{kUIStateBookletLevel, 0}, {kUIStateBookletMessage, 0}}},
      {"pages per sheet 2: 5109", {{253, 1}}, {}, {{266, 2}}, {}, {}, {}, {},
       {{kUIStateBookletLevel, 1}, {kUIStateBookletMessage, 5109}}},
      {"TrueType as bitmaps where the printer cannot: 5110", {{253, 1}, {293, 1}}, {}, {}, {}, {}, {}, {},
       {{kUIStateBookletLevel, 1}, {kUIStateBookletMessage, 5110}}, {}, BitClear()},
      {"... where it can: no conflict", {{253, 1}, {293, 1}}, {}, {}, {}, {}, {}, {},
       {{kUIStateBookletLevel, 0}, {kUIStateBookletMessage, 0}}, {}, BitSet()},
      {"Print Document On: 5135", {{253, 1}, {270, 1}}, {}, {}, {}, {}, {}, {},
       {{kUIStateBookletLevel, 1}, {kUIStateBookletMessage, 5135}}},
      {"Legal: 5116", {{253, 1}, {260, 6}}, {}, {}, {}, {}, {}, {}, {{kUIStateBookletLevel, 1}, {kUIStateBookletMessage, 5116}}},
      {"A4: none", {{253, 1}, {260, 23}}, {}, {}, {}, {}, {}, {}, {{kUIStateBookletLevel, 0}, {kUIStateBookletMessage, 0}}},
      {"two sides off outranks the rest", {{269, 80}, {266, 2}, {270, 1}}, {}, {}, {}, {}, {}, {},
       {{kUIStateBookletMessage, 11902}}},
      {"scale outranks stapling", {{253, 1}, {269, 80}, {278, 1}}, {}, {}, {}, {}, {}, {}, {{kUIStateBookletMessage, 5108}}},
      {"stapling outranks pages per sheet", {{253, 1}, {278, 1}, {266, 4}}, {}, {}, {}, {}, {}, {},
       {{kUIStateBookletMessage, 5117}}},
      {"pages per sheet outrank TrueType bitmaps", {{253, 1}, {266, 4}, {293, 1}}, {}, {}, {}, {}, {}, {},
       {{kUIStateBookletMessage, 5109}}, {}, BitClear()},
      {"TrueType bitmaps outrank Print Document On", {{253, 1}, {293, 1}, {270, 1}}, {}, {}, {}, {}, {}, {},
       {{kUIStateBookletMessage, 5110}}, {}, BitClear()},
      {"Print Document On outranks the size", {{253, 1}, {270, 1}, {260, 6}}, {}, {}, {}, {}, {}, {},
       {{kUIStateBookletMessage, 5135}}},
      {"DBM-80 with bin 4 sets the bin process flag", {{253, 1}, {248, 4}}, {{316, "DBM-80"}}, {}, {}, {},
       {{288, 1}}, {}, {}},
      {"... with another bin it is cleared", {{253, 1}, {248, 1}, {288, 1}}, {{316, "DBM-80"}}, {}, {}, {},
       {{288, 0}}, {}, {}},
      {"... and without the accessory", {{253, 1}, {248, 4}, {288, 1}}, {}, {}, {}, {}, {{288, 0}}, {}, {}},
  };
  RunRows(device_, rows, Only<GBookletConstraint>());
}

// Checks the scale's level and message, with the order 5109, 5110, 5115, 5135. A row that expects
// 0 also proves that the constraint wrote the id, because Sheet::State gives -1 for one never
// written.
TEST_F(LayoutTest, ScaleTable) {
  // Most rows leave 269 at its default of 100, so only those starting at 90 can show the reset.
  // They also check that the other option survives: 269 = 90 with 266 = 2 ends as 100 and 2, so
  // the scale is the side that gives way.
  const std::vector<Row> rows = {
      {"nothing", {}, {}, {}, {}, {}, {}, {}, {{kUIStateScaleLevel, 0}, {kUIStateScaleMessage, 0}}},
      {"pages per sheet 2: 5109", {}, {}, {{266, 2}}, {}, {}, {}, {}, {{kUIStateScaleLevel, 1}, {kUIStateScaleMessage, 5109}}},
      {"TrueType bitmaps: 5110", {{293, 1}}, {}, {}, {}, {}, {}, {}, {{kUIStateScaleLevel, 1}, {kUIStateScaleMessage, 5110}}, {},
       BitClear()},
      {"booklet: 5115", {{279, 1}}, {}, {}, {}, {}, {}, {}, {{kUIStateScaleLevel, 1}, {kUIStateScaleMessage, 5115}}},
      {"Print Document On: 5135", {{270, 1}}, {}, {}, {}, {}, {}, {}, {{kUIStateScaleLevel, 1}, {kUIStateScaleMessage, 5135}}},
      {"pages per sheet outrank TrueType bitmaps", {{266, 2}, {293, 1}}, {}, {}, {}, {}, {}, {},
       {{kUIStateScaleMessage, 5109}}, {}, BitClear()},
      {"TrueType bitmaps outrank the booklet", {{293, 1}, {279, 1}}, {}, {}, {}, {}, {}, {}, {{kUIStateScaleMessage, 5110}},
       {}, BitClear()},
      {"the booklet outranks Print Document On", {{279, 1}, {270, 1}}, {}, {}, {}, {}, {}, {},
       {{kUIStateScaleMessage, 5115}}},
      // Greyed out for a conflict, the scale reads normal size and prints so: a DEVMODE that
      // brings both would otherwise keep each option greyed out by the other.
      {"scale 90 with pages per sheet 2: back to 100", {{269, 90}, {266, 2}}, {}, {}, {}, {}, {{269, 100}, {266, 2}},
       {}, {{kUIStateScaleLevel, 1}, {kUIStateScaleMessage, 5109}}},
      {"scale 90 with Print Document On: back to 100", {{269, 90}, {270, 1}}, {}, {}, {}, {}, {{269, 100}, {270, 1}},
       {}, {{kUIStateScaleLevel, 1}, {kUIStateScaleMessage, 5135}}},
      {"scale 90 alone stays", {{269, 90}}, {}, {}, {}, {}, {{269, 90}}, {}, {{kUIStateScaleLevel, 0}}},
  };
  RunRows(device_, rows, Only<GScaleConstraint>());
}

// Checks Print Document On (270). A conflict normally switches it off, but it stays on when the
// chosen size is larger than any paper, since such a page could not be printed otherwise. The last
// row combines both: 5109 is the message shown, yet 270 remains 1, so the message alone does not
// decide whether the option is turned off.
TEST_F(LayoutTest, FitToPaperTable) {
  // The size rows mark the edges of the range check: 11x17 conflicts in either orientation, Legal
  // equals the limit and passes, and 99 has no medium to measure and so raises nothing.
  const std::vector<Row> rows = {
      {"Letter: nothing", {}, {}, {}, {}, {}, {}, {}, {{kUIStateFitLevel, 0}, {kUIStateFitMessage, 0}}},
      {"pages per sheet 2: 5109", {}, {}, {{266, 2}}, {}, {}, {}, {}, {{kUIStateFitLevel, 1}, {kUIStateFitMessage, 5109}}},
      {"TrueType bitmaps: 5110", {{293, 1}}, {}, {}, {}, {}, {}, {}, {{kUIStateFitLevel, 1}, {kUIStateFitMessage, 5110}}, {},
       BitClear()},
      {"booklet: 5115", {{279, 1}}, {}, {}, {}, {}, {}, {}, {{kUIStateFitLevel, 1}, {kUIStateFitMessage, 5115}}},
      {"scale: 5108", {{269, 80}}, {}, {}, {}, {}, {}, {}, {{kUIStateFitLevel, 1}, {kUIStateFitMessage, 5108}}},
      {"11x17, larger than the largest paper: 11013", {{260, kTabloid}, {915, 1}}, {}, {}, {}, {}, {}, {},
       {{kUIStateFitLevel, 1}, {kUIStateFitMessage, 11013}}},
      {"... also turned", {{260, kTabloid}, {915, 1}, {265, 90}}, {}, {}, {}, {}, {}, {},
       {{kUIStateFitLevel, 1}, {kUIStateFitMessage, 11013}}},
      {"Legal, the largest paper itself: nothing", {{260, 6}}, {}, {}, {}, {}, {}, {}, {{kUIStateFitLevel, 0}}},
      {"a size without a medium is not called out of range", {{260, 99}}, {}, {}, {}, {}, {}, {},
       {{kUIStateFitLevel, 0}}},
      {"scale outranks the size", {{260, kTabloid}, {269, 80}}, {}, {}, {}, {}, {}, {}, {{kUIStateFitMessage, 5108}}},
      {"the booklet outranks scale", {{279, 1}, {269, 80}}, {}, {}, {}, {}, {}, {}, {{kUIStateFitMessage, 5115}}},
      {"on with pages per sheet 2: turned off", {{270, 1}, {266, 2}}, {}, {}, {}, {}, {{270, 0}, {266, 2}}, {},
       {{kUIStateFitLevel, 1}, {kUIStateFitMessage, 5109}}},
      {"on for 11x17: kept on, the paper needs it", {{270, 1}, {260, kTabloid}, {915, 1}}, {}, {}, {}, {},
       {{270, 1}}, {}, {{kUIStateFitLevel, 1}, {kUIStateFitMessage, 11013}}},
      {"on for 11x17 with pages per sheet 2: kept on", {{270, 1}, {260, kTabloid}, {915, 1}, {266, 2}}, {}, {}, {},
       {}, {{270, 1}}, {}, {{kUIStateFitLevel, 1}, {kUIStateFitMessage, 5109}}},
  };
  RunRows(device_, rows, Only<GFitToPaperConstraint>());
}

// Turning the box off writes setting 293 itself; the preset row 220 of the same meaning is
// left alone.
TEST_F(LayoutTest, TrueTypeBitmapTable) {
  // MakeSettings holds no setting 220, so the row is added by hand; without it the check that 220
  // is still 1 would have nothing to read.
  auto withPresetRow = [](Sheet& sheet) { sheet.Context().GetSettings()->AddChild(new GValueAttribute(1, 220)); };
  // The capability bit selects between two separate sets of conflicts. When it is set, only 255 =
  // 3 blocks the option; when it is clear, the layout options block it and 255 = 3 does not. Print
  // Document On (5135) beats the booklet (5115) here, the reverse of the scale's order, so the
  // priorities cannot be shared between the two unchanged.
  const std::vector<Row> rows = {
      {"bit set: Send Page as Raster blocks it, 293 goes off", {{293, 1}, {255, 3}}, {}, {}, {}, {},
       {{293, 0}, {220, 1}}, {}, {{kUIStateTrueTypeLevel, 1}, {kUIStateTrueTypeMessage, 5153}}, {},
       [this, withPresetRow](Sheet& sheet) {
         // A row has room for one prepare function, so this one does the work of BitSet() as well
         // as adding the preset row.
         device_.SetTrueTypeLayoutBit(true);
         withPresetRow(sheet);
       }},
      {"bit set: the layout options do not", {{293, 1}, {269, 80}, {266, 2}, {270, 1}, {279, 1}}, {}, {}, {}, {},
       {{293, 1}}, {}, {{kUIStateTrueTypeLevel, 0}, {kUIStateTrueTypeMessage, 0}}, {}, BitSet()},
      {"bit clear: scale 5108", {{293, 1}, {269, 80}}, {}, {}, {}, {}, {{293, 0}}, {},
       {{kUIStateTrueTypeLevel, 1}, {kUIStateTrueTypeMessage, 5108}}, {}, BitClear()},
      {"bit clear: pages per sheet 5109", {{293, 1}}, {}, {{266, 2}}, {}, {}, {{293, 0}}, {},
       {{kUIStateTrueTypeLevel, 1}, {kUIStateTrueTypeMessage, 5109}}, {}, BitClear()},
      {"bit clear: Print Document On 5135", {{293, 1}, {270, 1}}, {}, {}, {}, {}, {{293, 0}}, {},
       {{kUIStateTrueTypeLevel, 1}, {kUIStateTrueTypeMessage, 5135}}, {}, BitClear()},
      {"bit clear: booklet 5115", {{293, 1}, {279, 1}}, {}, {}, {}, {}, {{293, 0}}, {},
       {{kUIStateTrueTypeLevel, 1}, {kUIStateTrueTypeMessage, 5115}}, {}, BitClear()},
      {"bit clear: Print Document On outranks the booklet", {{293, 1}, {279, 1}, {270, 1}}, {}, {}, {}, {}, {}, {},
       {{kUIStateTrueTypeMessage, 5135}}, {}, BitClear()},
      {"bit clear, raster pages: no conflict", {{293, 1}, {255, 3}}, {}, {}, {}, {}, {{293, 1}}, {},
       {{kUIStateTrueTypeLevel, 0}}, {}, BitClear()},
  };
  RunRows(device_, rows, Only<GTrueTypeBitmapConstraint>());
}

// Four small tables, each run against its own constraint on new sheets, so nothing carries over
// from one to the next.
TEST_F(LayoutTest, ResolutionPermissionAutoConfigAndModelTables) {
  // The conflict needs both 323 and 324 at 1200. MakeSettings starts both at 600, so setting just
  // one gives 1200 x 600, which must stay free of messages.
  const std::vector<Row> resolution = {
      {"1200 x 1200: 5152", {{323, 1200}, {324, 1200}}, {}, {}, {}, {}, {}, {},
       {{kUIStateResolutionLevel, 1}, {kUIStateResolutionMessage, 5152}}},
      {"1200 x 600: nothing", {{323, 1200}}, {}, {}, {}, {}, {}, {},
       {{kUIStateResolutionLevel, 0}, {kUIStateResolutionMessage, 0}}},
      {"choosing 1200 x 1200", {{323, 1200}}, {}, {{324, 1200}}, {}, {}, {}, {},
       {{kUIStateResolutionLevel, 1}, {kUIStateResolutionMessage, 5152}}},
  };
  RunRows(device_, resolution, Only<GResolutionConstraint>());

  // The bits are captured by value because the returned function runs long after access() has
  // returned. They are written before the constraint is added and the sheet opened.
  auto access = [](uint32_t bits) { return [bits](Sheet& sheet) { sheet.Data().access = bits; }; };
  // Bits 1 and 2 each lock the sheet with the same message, while 4 lies outside the mask and must
  // leave the level at 0.
  const std::vector<Row> permission = {
      {"full access", {}, {}, {}, {}, {}, {}, {}, {{kUIStateAccessLevel, 0}, {kUIStateAccessMessage, 0}}, {}, access(0)},
      {"read-only sheet: 5137", {}, {}, {}, {}, {}, {}, {}, {{kUIStateAccessLevel, 1}, {kUIStateAccessMessage, 5137}}, {},
       access(1)},
      {"no printer-wide data: 5137", {}, {}, {}, {}, {}, {}, {}, {{kUIStateAccessLevel, 1}, {kUIStateAccessMessage, 5137}}, {},
       access(2)},
      {"bits above the mask do not count", {}, {}, {}, {}, {}, {}, {}, {{kUIStateAccessLevel, 0}}, {}, access(4)},
  };
  RunRows(device_, permission, Only<GPermissionConstraint>());

  // Setting 313 drives two independent pairs of level and message. Each row checks both pairs, so
  // that raising one cannot leave the other set. With 313 = 2 the message 5136 appears at level 0,
  // so code reading these ids must not take a message as a sign of a raised level.
  const std::vector<Row> autoConfig = {
      {"no bidirectional communication: 64 = 1, 65 = 5144", {{313, 0}}, {}, {}, {}, {}, {}, {},
       {{kUIStateNoDiscoveryLevel, 1}, {kUIStateNoDiscoveryMessage, 5144}, {kUIStateAutoConfigLevel, 0}, {kUIStateAutoConfigMessage, 0}}},
      {"options set from the printer: 62 = 5136 at level 0", {{313, 2}}, {}, {}, {}, {}, {}, {},
       {{kUIStateAutoConfigLevel, 0}, {kUIStateAutoConfigMessage, 5136}, {kUIStateNoDiscoveryLevel, 0}, {kUIStateNoDiscoveryMessage, 0}}},
      {"any other state: nothing", {{313, 1}}, {}, {}, {}, {}, {}, {},
       {{kUIStateAutoConfigLevel, 0}, {kUIStateAutoConfigMessage, 0}, {kUIStateNoDiscoveryLevel, 0}, {kUIStateNoDiscoveryMessage, 0}}},
  };
  RunRows(device_, autoConfig, Only<GAutoConfigConstraint>());

  // The last row expects -1, meaning never written: the sheet is not opened first, and a change to
  // 253 does not concern this constraint, even though 927 already holds 8000.
  const std::vector<Row> model = {
      {"model 8000: level 169 = 1", {{927, 8000}}, {}, {}, {}, {}, {}, {}, {{kUIStatePrinterModelLevel, 1}}},
      {"model 8001: cleared", {{927, 8001}}, {}, {}, {}, {}, {}, {}, {{kUIStatePrinterModelLevel, 0}}},
      {"choosing 8000", {}, {}, {{927, 8000}}, {}, {}, {}, {}, {{kUIStatePrinterModelLevel, 1}}},
      {"another change leaves the level alone", {{927, 8000}}, {}, {{253, 1}}, {}, {}, {}, {},
       {{kUIStatePrinterModelLevel, -1}}},
  };
  RunRows(device_, model, Only<GPrinterModelConstraint>());
}

// The model level is not reset: a sheet opened for model 8000 keeps it through later changes.
TEST_F(LayoutTest, PrinterModelLevelOutlivesOtherChanges) {
  // Driven by hand because a Row runs only one propagation, and this needs an opening followed by
  // two changes on the same sheet.
  Sheet sheet(device_);
  sheet.Put(V{927, 8000});
  sheet.Context().AddConstraint(new GPrinterModelConstraint(&sheet.Context()));
  sheet.Open();
  sheet.Change({{253, 1}});
  EXPECT_EQ(sheet.State(kUIStatePrinterModelLevel), 1);
  // 8002 appears in no table; it shows that a model other than 8000 clears the level, not just
  // 8001.
  sheet.Change({{927, 8002}});
  EXPECT_EQ(sheet.State(kUIStatePrinterModelLevel), 0);
}

// The order is proved by peeling: the scale row sets all four conflicts, and each row after it
// drops the previous winner, giving 5108, 5110, 5115, 5135.
TEST_F(LayoutTest, FinishingLayoutMessages) {
  const std::vector<Row> rows = {
      {"nothing", {}, {}, {}, {}, {}, {}, {}, {{kUIStateLayoutLevel, 0}, {kUIStateLayoutMessage, 0}}},
      {"scale: 5108", {{269, 80}, {293, 1}, {279, 1}, {270, 1}}, {}, {}, {}, {}, {}, {},
       {{kUIStateLayoutLevel, 1}, {kUIStateLayoutMessage, 5108}}, {}, BitClear()},
      {"TrueType bitmaps: 5110", {{293, 1}, {279, 1}, {270, 1}}, {}, {}, {}, {}, {}, {},
       {{kUIStateLayoutLevel, 1}, {kUIStateLayoutMessage, 5110}}, {}, BitClear()},
      {"booklet: 5115", {{279, 1}, {270, 1}}, {}, {}, {}, {}, {}, {}, {{kUIStateLayoutLevel, 1}, {kUIStateLayoutMessage, 5115}}},
      {"Print Document On: 5135", {{270, 1}}, {}, {}, {}, {}, {}, {}, {{kUIStateLayoutLevel, 1}, {kUIStateLayoutMessage, 5135}}},
  };
  // Only<> does not fit here, because this constructor also takes a function that supplies a
  // window. A null window is enough, as no row expects a message box.
  RunRows(device_, rows, [](GUIContext& context) {
    context.AddConstraint(new GFinishingLayoutConstraint(&context, [] { return HWND(nullptr); }));
  });
}

}  // namespace

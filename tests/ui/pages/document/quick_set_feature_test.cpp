// The Quick Sets pool over the shipped Corvane 9100 model: the factory sets of a new pool, what
// a snapshot holds, the pool's limit, undo, applying a set (custom papers included), the bin
// the factory sets follow, and the state the features of one context share.
#include "ui/pages/document/quick_set_feature.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/device_help.h"
#include "tests/ui/pages/document/paper_fixture.h"
#include "ui/pages/document/custom_paper_feature.h"
#include "ui/pages/document/watermark_features.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace papertest {
namespace {

// Tests the pool of Quick Sets through GQuickSetFeature: a pool is made or loaded on first use,
// and its sets are snapshots of the settings that can be saved, applied, renamed, deleted and
// reverted. The features of one context work on the same pool and shared state. The pool is found
// in the printer data once the context is gone, so the storage tests end the feature first, then
// reset context_, then look. Applying a set changes the settings and may also save the set again,
// when its custom paper or watermark is no longer what it was.
class QuickSetTest : public PaperTest {
 public:
  // The names of the pool's sets in order.
  static std::vector<std::string> Names(const MPersistentObject* pool) {
    std::vector<std::string> names;
    deviceutil::ForEachChild(pool, [&](MPersistentObject* set) {
      // A null child or one without a name string is listed as "?", so the others keep their
      // places in the comparison.
      const auto* name = set ? DynCast<GStringAttribute>(set->FindByKey(keys::pages::kQuickSetName)) : nullptr;
      names.push_back(name ? name->GetValue().std() : std::string("?"));
      return true;
    });
    return names;
  }
  // The direct children's keys.
  static std::vector<int32_t> Keys(const MPersistentObject* set) {
    // Nested keys are left out and the order is kept, so comparing two of these lists also checks
    // the order of the children.
    std::vector<int32_t> keys;
    deviceutil::ForEachChild(set, [&](MPersistentObject* child) {
      keys.push_back(child->GetKey());
      return true;
    });
    return keys;
  }
  // Answers -1 for a missing key, which cannot be told from a stored -1.
  static int16_t ValueIn(const MPersistentObject* set, int32_t key) { return deviceutil::ValueOf(set, key, -1); }
  // The composite whose direct keys decide what a Quick Set covers; the tests compare the sets
  // against its key list.
  const MPersistentObject* Template() { return context_->GetCapabilities()->FindByKey(keys::printer::kStreamTemplate); }
  // Unlike Put, this does not add a missing key: the string must already be in the settings,
  // otherwise the assertion fails.
  void SetText(int32_t key, const char* text) {
    ASSERT_EQ(context_->GetSettingsCursor().SetString(key, RWCString(text)), 1) << key;
  }
  // Sets a value, adding it to the settings when they lack it.
  void Put(int32_t key, int16_t value) {
    // A failed SetValue means the settings lack the key. The constructor takes the value first and
    // the key second, and swapping the two int arguments would still compile.
    if (!context_->GetSettingsCursor().SetValue(key, value))
      context_->GetSettings()->AddChild(new GValueAttribute(value, key));
  }
  // Saves a custom size of the name; answers its paper size code.
  int16_t SaveCustomSize(const char* name) {
    // Starts from paper code 1, Letter, and turns it into a new named size. The code is read only
    // after Save. EXPECT is used because ASSERT cannot stand in a function that returns a value.
    GCustomPaperSizeFeature sizes(context_.get());
    sizes.SetUnits(kUnitsInches);
    sizes.LoadEditedSize(1);
    sizes.SetName(RWCString(name));
    sizes.SetWidth(500);
    sizes.SetHeight(700);
    EXPECT_EQ(sizes.Save(), 1) << name;
    return sizes.GetId();
  }
  // Deleting a size renumbers those saved after it, so codes kept from earlier may no longer fit.
  void DeleteCustomSize(int16_t code) {
    GCustomPaperSizeFeature sizes(context_.get());
    sizes.LoadEditedSize(code);
    sizes.DeleteSaved();
  }
  // The pool as the printer data keeps it, or null.
  std::unique_ptr<MPersistentObject> StoredPool() {
    // The caller owns the loaded object, and the unique_ptr frees it.
    return std::unique_ptr<MPersistentObject>(instance_->LoadPersistentObject(kQuicksetPoolValueName));
  }
};

TEST_F(QuickSetTest, ANewPoolStartsWithTheFactorySetsAndTheFactoryDefaultsAreNeverStored) {
  ASSERT_EQ(StoredPool(), nullptr) << "a new printer keeps no pool";
  // 918 = 1 with 1004 = 3 makes the computed bin 12. These settings and the name in 1003 have to
  // be in place before GetPool creates the factory sets, which take the bin at that moment.
  Put(918, 1);
  Put(1004, 3);
  SetText(1003, "Draft Quality");
  Set(260, 5);  // the document's paper is not what the factory sets take
  {
    // This scope ends the feature while its context still exists; the context is reset only
    // afterwards.
    GQuickSetFeature feature(context_.get());
    GAttributeComposite* pool = feature.GetPool();
    EXPECT_EQ(pool->GetKey(), UIStateKey(92));
    EXPECT_EQ(Names(pool), (std::vector<std::string>{"Two-Sided Printing", "Draft Quality"}));
    feature.CreateFactoryDefaults(RWCString(" Factory Defaults"));
    ASSERT_EQ(Names(pool), (std::vector<std::string>{"Two-Sided Printing", "Draft Quality", " Factory Defaults"}));

    // Each set is the template's keys and its name; the factory set named by 1003 and the
    // " Factory Defaults" set take the locale's paper and the computed bin.
    std::vector<int32_t> templateKeys = Keys(Template());
    templateKeys.push_back(376);
    const int16_t localePaper = context_->GetDefaultPaper();
    EXPECT_EQ(localePaper, 1) << "a US locale";
    struct Row {
      size_t index;
      int16_t duplex, tonerSaving, paper, bin;
    };
    // "Two-Sided Printing" binds on the paper's long edge (253 = 2).
    const Row rows[] = {{0, 2, 0, 1, 1}, {1, 0, 1, localePaper, 12}, {2, 0, 0, localePaper, 12}};
    for (const Row& row : rows) {
      const MPersistentObject* set = pool->ChildAt(uint32_t(row.index));
      SCOPED_TRACE(Names(pool)[row.index]);
      EXPECT_EQ(set->GetKey(), 0);
      EXPECT_EQ(Keys(set), templateKeys) << "no 432 left, the name last";
      EXPECT_EQ(ValueIn(set, 253), row.duplex);
      EXPECT_EQ(ValueIn(set, 252), row.tonerSaving);
      EXPECT_EQ(ValueIn(set, 260), row.paper);
      EXPECT_EQ(ValueIn(set, 248), row.bin);
    }
  }
  // The pool is in the printer data after this. " Factory Defaults" was in the pool a moment ago
  // but must be missing from the stored copy.
  context_.reset();
  std::unique_ptr<MPersistentObject> stored = StoredPool();
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(Names(stored.get()), (std::vector<std::string>{"Two-Sided Printing", "Draft Quality"}));
}

TEST_F(QuickSetTest, AStoredPoolIsLoadedAsItIsWithoutTheFactorySetsAgain) {
  {
    GQuickSetFeature feature(context_.get());
    feature.GetPool();
    // Removing a factory set and adding an own one makes the stored pool differ from a new one. If
    // the factory sets were made again on loading, "Two-Sided Printing" would come back.
    EXPECT_EQ(feature.DeleteQuickSet(RWCString("Two-Sided Printing")), 1);
    Set(291, 7);
    ASSERT_EQ(feature.SaveQuickSet(RWCString("Seven")), 1);
  }
  context_.reset();
  // A second context on the same data has to get its pool from what the first one stored.
  context_ = std::make_unique<GUIContext>(&data_);
  GQuickSetFeature feature(context_.get());
  EXPECT_EQ(Names(feature.GetPool()), (std::vector<std::string>{"Draft Quality", "Seven"}));
  EXPECT_EQ(ValueIn(feature.FindQuickSet(RWCString("Seven"), feature.GetPool()), 291), 7);
}

TEST_F(QuickSetTest, ASnapshotHoldsTheTemplatesKeysTheSettingsHaveAndTheCustomPapersName) {
  GQuickSetFeature feature(context_.get());
  std::vector<int32_t> present;
  for (int32_t key : Keys(Template())) {
    if (key != 905) present.push_back(key);
  }
  // The key can occur more than once, so the loop takes 905 out until none is found. Each object
  // removed from the tree is then released here.
  while (MPersistentObject* found = context_->GetSettings()->RemoveDescendantByKey(905))
    deviceutil::DeleteUnheld(found);
  ASSERT_EQ(context_->GetSettings()->FindByKey(keys::pages::kStraightPaperPath), nullptr);

  // MakeSnapshot hands a new composite to the caller, who must delete it. It has key 0 and is not
  // part of the pool.
  std::unique_ptr<GAttributeComposite> plain(feature.MakeSnapshot());
  EXPECT_EQ(plain->GetKey(), 0);
  EXPECT_EQ(Keys(plain.get()), present) << "in the template's order, without 905 and without a name";
  EXPECT_TRUE(plain->FindByKey(keys::document::kResolution)
                  ->IsEqualTo(context_->GetSettings()->FindByKey(keys::document::kResolution)))
      << "a deep copy";

  // With a custom paper the snapshot gets one more child at the end, the paper's name. The code
  // alone would not do, since it changes when an earlier size is deleted.
  const int16_t stamp = SaveCustomSize("Stamp");
  Set(260, stamp);
  std::unique_ptr<GAttributeComposite> custom(feature.MakeSnapshot());
  std::vector<int32_t> withName = present;
  withName.push_back(UIStateKey(24));
  EXPECT_EQ(Keys(custom.get()), withName);
  EXPECT_EQ(DynCast<GStringAttribute>(custom->FindByKey(UIStateKey(24)))->GetValue().std(), "Stamp");
  EXPECT_EQ(ValueIn(custom.get(), 260), stamp);

  // A custom paper that is gone: the paper size falls back to Letter.
  Set(260, int16_t(stamp + 5));
  // Taking a snapshot is not a pure read: no saved size has this code, so MakeSnapshot sets paper
  // 260 in the settings themselves to 1 and adds no name.
  std::unique_ptr<GAttributeComposite> gone(feature.MakeSnapshot());
  EXPECT_EQ(gone->FindByKey(UIStateKey(24)), nullptr);
  EXPECT_EQ(Value(260), 1);
}

TEST_F(QuickSetTest, TheTenthSetLeavesRoomForAnEleventhButNoMore) {
  struct Case {
    const char* name;
    uint32_t setsBefore;
    const char* saved;
    bool accepted;
  };
  // The limit in the shared state is 10, and a new set is refused only when the pool already holds
  // more than that. With 10 sets the next one makes 11; with 11 it is turned down. Saving under an
  // existing name replaces that set, so the count does not matter.
  const Case cases[] = {
      {"ten sets: an eleventh is saved", 10, "New", true},
      {"eleven sets: a new one is refused", 11, "New", false},
      {"eleven sets: replacing one does not grow the pool", 11, "Set 3", true},
  };
  HWND page = MakeDialog(1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t boxesBefore = UserHostMessageBoxes().size();
    GQuickSetFeature feature(context_.get());
    GAttributeComposite* pool = feature.GetPool();
    // The pool lives on from one case to the next and starts with the factory sets, so it is
    // emptied to make setsBefore exact.
    pool->Clear();
    for (uint32_t i = 0; i < c.setsBefore; ++i) {
      ASSERT_EQ(feature.SaveQuickSet(RWCString(("Set " + std::to_string(i)).c_str())), 1);
    }
    // A deep copy is needed here: a second pointer to the pool would compare it with itself.
    std::unique_ptr<MPersistentObject> before(pool->DeepCopy());
    Set(291, 9);
    // The answer to the message box has to be set up before the save that raises it, and only the
    // refused case raises one.
    if (!c.accepted) UserHostExpectMessageBox(IDOK);
    // The window given here becomes the owner of the message box, which is checked at the end of
    // the loop.
    context_->BeginUpdate(page);
    EXPECT_EQ(feature.SaveQuickSet(RWCString(c.saved)), c.accepted ? 1 : 0);
    context_->EndUpdate();
    pool = feature.GetPool();
    if (c.accepted) {
      // "New" takes 10 sets to 11, while "Set 3" leaves 11 at 11; the 9 in setting 291 then proves
      // that the old content was replaced.
      EXPECT_EQ(pool->GetCount(), c.setsBefore + (std::string(c.saved) == "New" ? 1 : 0));
      EXPECT_EQ(ValueIn(feature.FindQuickSet(RWCString(c.saved), pool), 291), 9);
      EXPECT_EQ(UserHostMessageBoxes().size(), boxesBefore);
      continue;
    }
    EXPECT_TRUE(pool->IsEqualTo(before.get())) << "nothing changes";
    std::vector<MessageBoxRecord> boxes = UserHostMessageBoxes();
    ASSERT_EQ(boxes.size(), boxesBefore + 1);
    EXPECT_EQ(boxes.back().text, u"There are too many Quick Sets defined.  Please delete some before adding new ones.");
    EXPECT_EQ(boxes.back().caption, u"Quick Sets");
    EXPECT_EQ(boxes.back().type, UINT(MB_ICONINFORMATION));
    EXPECT_EQ(boxes.back().owner, page);
  }
}

TEST_F(QuickSetTest, RevertingGivesBackThePoolAsItWasBeforeEachChange) {
  struct Case {
    const char* name;
    int (*change)(GQuickSetFeature&);
    std::vector<std::string> after;
  };
  // Each change returns 1 on success. Renaming onto the name of another set removes that other
  // set, so the two factory sets become one called "Draft Quality".
  const Case cases[] = {
      {"save",
       [](GQuickSetFeature& f) { return f.SaveQuickSet(RWCString("Mine")); },
       {"Two-Sided Printing", "Draft Quality", "Mine"}},
      {"rename",
       [](GQuickSetFeature& f) { return f.RenameCurrent(RWCString("Both Sides")); },
       {"Both Sides", "Draft Quality"}},
      {"rename over another set",
       [](GQuickSetFeature& f) { return f.RenameCurrent(RWCString("Draft Quality")); },
       {"Draft Quality"}},
      {"delete",
       [](GQuickSetFeature& f) { return f.DeleteQuickSet(RWCString("Draft Quality")); },
       {"Two-Sided Printing"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GQuickSetFeature feature(context_.get());
    // RenameCurrent works on the set that setting 376 names, so it is set for each case. The cases
    // share one pool, and each relies on the previous one having been reverted in full.
    SetText(376, "Two-Sided Printing");
    std::unique_ptr<MPersistentObject> before(feature.GetPool()->DeepCopy());
    context_->BeginUpdate(nullptr);
    ASSERT_EQ(c.change(feature), 1);
    EXPECT_EQ(Names(feature.GetPool()), c.after);
    EXPECT_TRUE(feature.IsChanged());
    // The revert comes before EndUpdate, while the update that contains the change is still open.
    // It has to restore the content and order of the sets, not just their names.
    context_->RevertChanges();
    context_->EndUpdate();
    EXPECT_TRUE(feature.GetPool()->IsEqualTo(before.get()));
  }
}

TEST_F(QuickSetTest, ApplyingASetReplacesItsSettingsAndAsksForARefreshOfEverything) {
  GQuickSetFeature feature(context_.get());
  Set(291, 3);
  Set(253, 1);
  Set(265, 90);
  ASSERT_EQ(feature.SaveQuickSet(RWCString("Three")), 1);
  // The saved values are all moved away, so the checks after the apply cannot pass on leftovers.
  // 377 is raised to 1 only after the save and must be back at 0.
  Set(291, 1);
  Set(253, 0);
  Set(265, 0);
  Set(377, 1);
  EXPECT_TRUE(feature.IsUnsaved());
  context_->BeginUpdate(nullptr);
  feature.ApplyQuickSet(RWCString("Three"));
  // The request for a full refresh is read while the update is still open, before EndUpdate.
  EXPECT_EQ(context_->GetRefreshAll(), 1);
  context_->EndUpdate();
  EXPECT_EQ(Value(291), 3);
  EXPECT_EQ(Value(253), 1);
  EXPECT_EQ(Value(265), 90);
  EXPECT_EQ(Value(377), 0);
  EXPECT_EQ(Text(376), u"Three");
  EXPECT_TRUE(feature.Matches(RWCString("Three")));
  EXPECT_FALSE(feature.IsUnsaved());

  // A name no set carries changes nothing.
  feature.ApplyQuickSet(RWCString("Nothing"));
  EXPECT_EQ(Text(376), u"Three");
}

TEST_F(QuickSetTest, ASetWhoseCustomPaperIsGoneOrRenumberedIsSavedAgain) {
  struct Case {
    const char* name;
    bool deleteOwnPaper;  // else an earlier paper is deleted, which renumbers this one
    bool keepsCustomName;
  };
  // In the second case deleting "Flyer" moves "Mailer" from code envelope to envelope - 1 while
  // the set still holds the old code. The paper name kept in the set finds the new one, and both
  // the settings and the set are corrected. In the first case no paper has the name any more, so
  // both fall back to 1 and the name is dropped.
  const Case cases[] = {{"the paper was deleted: Letter", true, false},
                        {"the paper was renumbered: it is followed by name", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int16_t first = SaveCustomSize("Flyer");
    const int16_t envelope = SaveCustomSize("Mailer");
    GQuickSetFeature feature(context_.get());
    Set(260, envelope);
    ASSERT_EQ(feature.SaveQuickSet(RWCString("Mailing")), 1);
    DeleteCustomSize(c.deleteOwnPaper ? envelope : first);
    // The document leaves the custom paper first, so a custom code found afterwards must come from
    // applying the set.
    Set(260, 1);
    feature.ApplyQuickSet(RWCString("Mailing"));
    // The set is looked up after the apply, because saving it again may replace the object in the
    // pool.
    GAttributeComposite* set = feature.FindQuickSet(RWCString("Mailing"), feature.GetPool());
    ASSERT_NE(set, nullptr);
    if (c.keepsCustomName) {
      const int16_t renumbered = int16_t(envelope - 1);
      EXPECT_EQ(Value(260), renumbered);
      EXPECT_EQ(ValueIn(set, 260), renumbered);
      EXPECT_NE(set->FindByKey(UIStateKey(24)), nullptr);
    } else {
      EXPECT_EQ(Value(260), 1);
      EXPECT_EQ(ValueIn(set, 260), 1);
      EXPECT_EQ(set->FindByKey(UIStateKey(24)), nullptr);
    }
    EXPECT_TRUE(feature.Matches(RWCString("Mailing")));
    // The list is read again after each deletion, because deleting a size renumbers the rest. It
    // also leaves no custom papers for the next case.
    for (auto saved = SavedSizes(); !saved.empty(); saved = SavedSizes()) DeleteCustomSize(saved.front().second);
  }
}

TEST_F(QuickSetTest, ASetWhoseWatermarkLeftTheListIsSavedAgainWithoutIt) {
  GWatermarkFeature watermarks(context_.get());
  // Fills the watermark list first; "Confidential" has to be in it for the set "Marked" to count
  // as intact.
  watermarks.EnsureDefaults();
  GQuickSetFeature feature(context_.get());
  SetText(383, "Confidential");
  ASSERT_EQ(feature.SaveQuickSet(RWCString("Marked")), 1);
  // No watermark of the list has this name, so the set "Lost" is saved with a reference that leads
  // nowhere.
  SetText(383, "Gone");
  ASSERT_EQ(feature.SaveQuickSet(RWCString("Lost")), 1);
  ASSERT_EQ(Names(feature.GetPool()),
            (std::vector<std::string>{"Two-Sided Printing", "Draft Quality", "Marked", "Lost"}));

  // A watermark still in the list: the set is applied as it is and is not saved again (which
  // would move it to the end).
  feature.ApplyQuickSet(RWCString("Marked"));
  EXPECT_EQ(Text(383), u"Confidential");
  EXPECT_EQ(Names(feature.GetPool()),
            (std::vector<std::string>{"Two-Sided Printing", "Draft Quality", "Marked", "Lost"}));

  // One that left it: the settings drop it and the set is saved again from them.
  feature.ApplyQuickSet(RWCString("Lost"));
  EXPECT_EQ(Text(383), u"");
  EXPECT_EQ(Value(382), 2) << "no page gets a watermark";
  // "Lost" is already the last set, so its place cannot show that it was saved again. The empty
  // watermark name inside the set does.
  const auto* saved = DynCast<GStringAttribute>(
      feature.FindQuickSet(RWCString("Lost"), feature.GetPool())->FindByKey(keys::job::kPeripheralName));
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->GetValue().std(), "");
  EXPECT_TRUE(feature.Matches(RWCString("Lost")));
}

TEST_F(QuickSetTest, ASetFromAStoredPoolWritesOnlyTheSettingsQuickSetsCover) {
  GQuickSetFeature feature(context_.get());
  // The set is built by hand and not with MakeSnapshot, so that it can hold keys the snapshot
  // would leave out.
  auto* set = new GAttributeComposite(0);
  set->AddChild(new GValueAttribute(4, 291));
  set->AddChild(new GValueAttribute(9, UIStateKey(107)));  // the shared state's handle id
  auto* printerWide = new GAttributeComposite(366);
  set->AddChild(printerWide);
  set->AddChild(new GStringAttribute("Odd", 376));
  feature.GetPool()->AddChild(set);
  // The handle id and a copy of the printer-wide options are taken before the apply. Both must
  // come out unchanged although the set has a 9 for the handle and its own composite 366. An
  // overwritten handle id would cut the features off from their shared state.
  const int16_t handle = Value(UIStateKey(107));
  std::unique_ptr<MPersistentObject> wide(
      context_->GetSettings()->FindByKey(keys::settings::kStreamOptions)->DeepCopy());

  feature.ApplyQuickSet(RWCString("Odd"));
  EXPECT_EQ(Value(291), 4);
  EXPECT_EQ(Value(UIStateKey(107)), handle);
  EXPECT_TRUE(context_->GetSettings()->FindByKey(keys::settings::kStreamOptions)->IsEqualTo(wide.get()));
}

TEST_F(QuickSetTest, TheFactorySetsBinFollowsSettings918And1004) {
  struct Case {
    std::optional<int16_t> outputSwitch, unit;
    int16_t bin;
  };
  // The unit in 1004 counts only when 918 is exactly 1; with 918 at 0, 2 or missing the bin is 1.
  // Then units 0, 1 and 2 give bin 2, unit 3 gives bin 12, and -1, 4 or a missing unit give 1
  // again.
  const Case cases[] = {
      {0, 3, 1}, {std::nullopt, 1, 1}, {2, 1, 1}, {1, std::nullopt, 1}, {1, -1, 1}, {1, 0, 2}, {1, 1, 2},
      {1, 2, 2}, {1, 3, 12},           {1, 4, 1},
  };
  GQuickSetFeature feature(context_.get());
  for (const Case& c : cases) {
    // Both settings are taken out first, so an empty optional stands for a setting that is really
    // missing and not for the value of the previous case.
    deviceutil::DeleteUnheld(context_->GetSettings()->RemoveDescendantByKey(918));
    deviceutil::DeleteUnheld(context_->GetSettings()->RemoveDescendantByKey(1004));
    if (c.outputSwitch) Put(918, *c.outputSwitch);
    if (c.unit) Put(1004, *c.unit);
    EXPECT_EQ(feature.ComputeSetting248(), c.bin)
        << "918 " << c.outputSwitch.value_or(-99) << ", 1004 " << c.unit.value_or(-99);
  }
  // Both the " Factory Defaults" set and the factory set of 1003 follow a change.
  Put(918, 0);
  // Moves the factory name away from "Draft Quality". With 918 at 0 the computed bin is 1 when "
  // Factory Defaults" is made, so the 2 expected below can only come from the refresh.
  SetText(1003, "Two-Sided Printing");
  feature.CreateFactoryDefaults(RWCString(" Factory Defaults"));
  Put(918, 1);
  Put(1004, 2);
  // The sets keep the bin they were made with until this call. With 918 = 1 and 1004 = 2 the bin
  // is 2, and "Draft Quality" stays at 1 because 1003 no longer names it.
  feature.RefreshFactoryBins();
  for (const char* name : {" Factory Defaults", "Two-Sided Printing"}) {
    EXPECT_EQ(ValueIn(feature.FindQuickSet(RWCString(name), feature.GetPool()), 248), 2) << name;
  }
  EXPECT_EQ(ValueIn(feature.FindQuickSet(RWCString("Draft Quality"), feature.GetPool()), 248), 1);
}

TEST_F(QuickSetTest, ReservedNamesShowOnlyWithTheMultifunctionFinisher) {
  struct Case {
    int16_t duplexUnit;
    const char* output;
    int shown;
  };
  // Both conditions must fit exactly: 308 has to be 1, so 2 does not count, and the text in 316 is
  // compared as a whole and with its case, so a longer or lower-case name fails.
  const Case cases[] = {{1, "Multifunction_Finish", 1}, {0, "Multifunction_Finish", 0},
                        {2, "Multifunction_Finish", 0}, {1, "", 0},
                        {1, "multifunction_finish", 0}, {1, "Multifunction_Finisher", 0}};
  GQuickSetFeature feature(context_.get());
  for (const Case& c : cases) {
    Set(308, c.duplexUnit);
    SetText(316, c.output);
    EXPECT_EQ(feature.ShowReservedNames(), c.shown) << c.duplexUnit << " " << c.output;
  }
}

TEST_F(QuickSetTest, TheFeaturesOfAContextShareOneStateThroughTheHandleTable) {
  // Held by unique_ptr so that the test can end the two features one at a time and look at the
  // shared state in between.
  auto first = std::make_unique<GQuickSetFeature>(context_.get());
  auto second = std::make_unique<GQuickSetFeature>(context_.get());
  EXPECT_EQ(&first->Shared(), &second->Shared());
  EXPECT_EQ(first->Shared().shareCount, 2);
  EXPECT_EQ(first->Shared().countLimit, 10);
  EXPECT_EQ(Value(UIStateKey(106)), 0);
  // Settings hold int16_t, so an id above 32767 would read as negative; the cast gives back the
  // unsigned id that FindHandle expects.
  const uint16_t id = uint16_t(Value(UIStateKey(107)));
  EXPECT_NE(id, 0);
  EXPECT_EQ(context_->FindHandle(id), &first->Shared());
  // Made through the first feature and read through the second, which works only because both use
  // one state.
  first->CreateFactoryDefaults(RWCString(" Factory Defaults"));
  EXPECT_EQ(second->GetFactoryName().std(), " Factory Defaults");
  // One user is left, so the state and the " Factory Defaults" set must both survive.
  first.reset();
  EXPECT_EQ(second->Shared().shareCount, 1);
  EXPECT_TRUE(second->Exists(RWCString(" Factory Defaults")));
  // The last feature to go releases the handle and removes state items 106 and 107. It also takes
  // " Factory Defaults" out of the pool, which itself stays with the context.
  second.reset();
  EXPECT_EQ(context_->FindHandle(id), nullptr);
  EXPECT_EQ(context_->FindUIStateItem(106), nullptr);
  EXPECT_EQ(context_->FindUIStateItem(107), nullptr);
  int loaded = 0;
  EXPECT_EQ(Names(context_->GetQuicksetPool(&loaded)),
            (std::vector<std::string>{"Two-Sided Printing", "Draft Quality"}))
      << "the last feature takes the factory set out";
}

}  // namespace
}  // namespace papertest

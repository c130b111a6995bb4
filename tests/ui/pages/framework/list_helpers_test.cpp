// The wrappers' combo-box and list-box helpers on real controls of the user-mode layer, and the
// named value list of the font-storage dialogs.
#include "ui/pages/framework/list_helpers.h"
#include "ui/pages/framework/named_value_list.h"

#include "tests/win32/window_fixture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Checks the combo-box, list-box and multiple-selection helpers on controls created in a test
// dialog, and the named value list, which needs no window. A helper is made from a dialog and a
// control id, so several helpers can work on one control, and a test may fill a list through one
// and read it through another. The sample items repeat a text on purpose, to show which of two
// equal items a lookup by text takes.
constexpr INT kCombo = 300;
constexpr INT kList = 301;

class ListHelpersTest : public WindowTest {
 protected:
  // The items land at 0 to 3 in the order added. A4 is there twice, with data 23 at index 1 and 99
  // at index 3, so the data tells which one a selection by text has found.
  GComboBoxHelper Combo(DWORD style = CBS_DROPDOWNLIST) {
    Control(u"ComboBox", style, kCombo, RECT{10, 10, 150, 100});
    GComboBoxHelper combo(dialog, kCombo);
    combo.AddStringWithData(u"Letter", 1);
    combo.AddStringWithData(u"A4", 23);
    combo.AddStringWithData(u"Legal", 5);
    combo.AddStringWithData(u"A4", 99);
    return combo;
  }
  // Without LBS_SORT the order stays as added: Courier at 0 and 2, Times at 1, Arial at 3. The
  // tests rely on these indices.
  GListBoxHelper List(DWORD style = 0) {
    Control(u"ListBox", style, kList, RECT{10, 110, 150, 190});
    GListBoxHelper list(dialog, kList);
    for (const char16_t* text : {u"Courier", u"Times", u"Courier", u"Arial"}) list.AddString(text);
    return list;
  }
  // Reads an item through the multiple-selection helper, built for the same control, whatever the
  // selection style of the list.
  static std::u16string ListText(GListBoxHelper& list, int16_t index) {
    GMultiSelectListHelper reader(list.GetDialog(), list.GetControl());
    RWWString text;
    reader.GetItemText(index, text);
    return text.std();
  }
};

TEST_F(ListHelpersTest, ComboSelectsByDataAndText) {
  GComboBoxHelper combo = Combo();
  EXPECT_EQ(combo.GetCount(), 4);
  EXPECT_EQ(combo.GetSelectedData(), -1) << "nothing is selected yet";
  RWCString text("untouched");
  // With nothing selected the call answers 0 and leaves the caller's string as it was.
  EXPECT_EQ(combo.GetSelectedText(text), 0);
  EXPECT_STREQ(text.data(), "untouched");

  // Data 5 belongs to Legal, at index 2.
  combo.SelectByData(5);
  EXPECT_EQ(combo.GetCurSel(), 2);
  combo.SelectByData(777);
  EXPECT_EQ(combo.GetCurSel(), 2) << "data that no item carries keeps the selection";
  EXPECT_EQ(combo.GetSelectedData(), 5);

  combo.SelectByText("A4");
  EXPECT_EQ(combo.GetCurSel(), 1) << "the first equal text";
  EXPECT_EQ(combo.GetSelectedData(), 23);
  combo.SelectByText("a4");
  EXPECT_EQ(combo.GetCurSel(), 1) << "texts compare exactly";
  ASSERT_EQ(combo.GetSelectedText(text), 1);
  EXPECT_STREQ(text.data(), "A4");

  combo.ResetContent();
  EXPECT_EQ(combo.GetCount(), 0);
  EXPECT_EQ(combo.GetSelectedData(), -1);
}

TEST_F(ListHelpersTest, ComboEditText) {
  // CBS_DROPDOWN gives the combo box an edit field to type in; the fixture's default style has
  // none.
  GComboBoxHelper combo = Combo(CBS_DROPDOWN);
  RWCString text("untouched");
  EXPECT_EQ(combo.GetEditText(text), 0) << "an empty edit";
  combo.SetText(u"My size");
  ASSERT_EQ(combo.GetEditText(text), 1);
  EXPECT_STREQ(text.data(), "My size");
  // A helper made without arguments is bound to no dialog and to control 0.
  GComboBoxHelper none;
  EXPECT_EQ(none.GetDialog(), nullptr);
  EXPECT_EQ(none.GetControl(), 0);
}

TEST_F(ListHelpersTest, ListRemovesAndSelectsTheFirstEqualText) {
  GListBoxHelper list = List();
  // Leaves Times, Courier, Arial, so Arial moves from index 3 to 2, where the selection below
  // finds it.
  list.RemoveByText(u"Courier");
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(ListText(list, 0), u"Times");
  EXPECT_EQ(ListText(list, 1), u"Courier") << "only the first equal item goes";
  list.RemoveByText(u"Helvetica");
  EXPECT_EQ(list.GetCount(), 3);

  RWWString text(u"untouched");
  EXPECT_EQ(list.GetSelectedText(text), 0);
  EXPECT_EQ(text.std(), u"untouched");
  list.SelectByText(u"Arial");
  EXPECT_EQ(list.GetCurSel(), 2);
  ASSERT_EQ(list.GetSelectedText(text), 1);
  EXPECT_EQ(text.std(), u"Arial");
  // The result is the index of the new item: three items are left, so it goes to 3.
  EXPECT_EQ(list.AddStringWithData(u"Symbol", 42), 3);
  EXPECT_EQ(list.GetItemData(3), 42);
}

TEST_F(ListHelpersTest, MultiSelectReadsTheSelectedIndices) {
  List(LBS_MULTIPLESEL);
  GMultiSelectListHelper list(dialog, kList);
  // GetSelection returns how many items are selected and reads their indices; GetSelectedIndex
  // then answers from those. It is therefore called again after each change to the selection.
  EXPECT_EQ(list.GetSelection(), 0);
  EXPECT_EQ(list.GetSelectedIndex(0), -1);
  SendDlgItemMessageW(dialog, kList, LB_SETSEL, TRUE, 1);
  SendDlgItemMessageW(dialog, kList, LB_SETSEL, TRUE, 3);
  ASSERT_EQ(list.GetSelection(), 2);
  EXPECT_EQ(list.GetSelectedIndex(0), 1);
  EXPECT_EQ(list.GetSelectedIndex(1), 3);
  EXPECT_EQ(list.GetSelectedIndex(2), -1) << "past the indices read";
  // With item 1 deselected, 3 is the only index left and moves to position 0.
  SendDlgItemMessageW(dialog, kList, LB_SETSEL, FALSE, 1);
  ASSERT_EQ(list.GetSelection(), 1);
  EXPECT_EQ(list.GetSelectedIndex(0), 3);
  RWWString text;
  ASSERT_EQ(list.GetItemText(3, text), 1);
  EXPECT_EQ(text.std(), u"Arial");
  EXPECT_EQ(list.GetItemText(9, text), 0);
}

TEST(NamedValueList, AddSetAndGet) {
  GNamedValueList list(u"DIMM 1", u"Fonts");
  // Since 1 can also be a stored value, HasText is the way to tell whether a text is present.
  EXPECT_EQ(list.GetValue(u"Courier"), 1) << "an absent text answers 1";
  // Setting an absent text answers 0, adds nothing and leaves the changed flag alone.
  EXPECT_EQ(list.SetValue(u"Courier", 5), 0);
  EXPECT_EQ(list.GetChanged(), 0);

  list.Add(u"Courier", 7);
  list.Add(u"Times", 0);
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetChanged(), 1);
  // Cleared so that the repeated Add below can be seen not to set it.
  list.SetChanged(0);
  list.Add(u"Courier", 3);
  EXPECT_EQ(list.GetCount(), 2) << "a present text is not added again";
  EXPECT_EQ(list.GetValue(u"Courier"), 7);
  EXPECT_EQ(list.GetChanged(), 0) << "not even the changed flag moves";
  EXPECT_EQ(list.HasText(u"Courier"), 1);
  EXPECT_EQ(list.HasText(u"Courie"), 0) << "texts compare by length too";

  RWWString text;
  int value = -5;
  // Courier was added first and Times second, so Times is at 0 and Courier at 1. Indices 2 and -1
  // are out of range and answer 0.
  ASSERT_EQ(list.GetEntry(0, text, value), 1);
  EXPECT_EQ(text.std(), u"Times") << "new entries go to the front";
  EXPECT_EQ(value, 0);
  EXPECT_EQ(list.GetEntry(2, text, value), 0);
  EXPECT_EQ(list.GetEntry(-1, text, value), 0);

  EXPECT_EQ(list.SetValue(u"Courier", 9), 1);
  EXPECT_EQ(list.GetValue(u"Courier"), 9);
  EXPECT_EQ(list.GetChanged(), 1);
  EXPECT_EQ(list.GetName().std(), u"DIMM 1");
  EXPECT_EQ(list.GetSecondName().std(), u"Fonts");
}

}  // namespace

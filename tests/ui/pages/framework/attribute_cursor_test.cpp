// The attribute cursor: each operation on the right class, on another class and on a missing
// key; read-only cursors; writes that change nothing; UI-state keys made on write; the narrow
// comparison of texts; and media lookup for standard and custom paper ids.
#include "engine/core/custom_size.h"
#include "engine/core/enum_attribute.h"
#include "engine/core/media.h"
#include "engine/core/media_pool.h"
#include "engine/core/media_unit.h"
#include "engine/core/range_attribute.h"
#include "tests/ui/pages/framework/context_fixture.h"

#include <gtest/gtest.h>
#include <memory>

namespace contexttest {
namespace {

// Checks attribute cursors by their return codes, by what they leave in the output argument, and
// by which keys the context records as changed. CursorTest puts one attribute of each class into
// the settings and runs reads, writes and descents over them through cursors taken from the
// context. FindMediaTest adds a media pool to the capabilities and a custom size to the settings,
// since a medium lookup may draw on either. A cursor keeps its place once it has entered a
// composite, so tests take a new one to start again from the top.
constexpr int32_t kValueKey = 10;
constexpr int32_t kStringKey = 11;
constexpr int32_t kRangeKey = 12;
constexpr int32_t kCompositeKey = 13;
constexpr int32_t kNestedKey = 131;
// No attribute made by the set-up has this key, so a lookup fails until a test adds it.
constexpr int32_t kMissingKey = 99;

class CursorTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    settings_->AddChild(new GValueAttribute(7, kValueKey));
    // The byte E9 is the single-byte form of U+00E9, so wide and narrow reads of this text give
    // different units for its last letter.
    settings_->AddChild(new GStringAttribute("caf\xE9", kStringKey));
    // Minimum 1, maximum 99, step 2 and value 5 all differ, so a getter that returned the wrong
    // field would be noticed.
    settings_->AddChild(new GRangeAttribute(1, 99, 2, 5, kRangeKey));
    auto* nested = new GAttributeComposite(kCompositeKey);
    // This key exists only one level down, which lets a test tell whether a cursor searches the
    // settings or the nested composite.
    nested->AddChild(new GValueAttribute(3, kNestedKey));
    settings_->AddChild(nested);
  }
};

// One loop runs the five numeric getters against a fitting key, the string key and the missing
// key. The two kinds of failure look alike to the caller: return 0 and output 0.
TEST_F(CursorTest, EachReadTakesOnlyItsOwnClass) {
  struct Case {
    const char* name;
    int32_t rightKey;
    std::function<int(GAttributeCursor&, int32_t, int16_t*)> read;
    int16_t expected;
  };
  const Case cases[] = {
      {"value", kValueKey, [](GAttributeCursor& c, int32_t k, int16_t* v) { return c.GetValue(k, v); }, 7},
      {"range max", kRangeKey, [](GAttributeCursor& c, int32_t k, int16_t* v) { return c.GetRangeMax(k, v); }, 99},
      {"range min", kRangeKey, [](GAttributeCursor& c, int32_t k, int16_t* v) { return c.GetRangeMin(k, v); }, 1},
      {"range step", kRangeKey, [](GAttributeCursor& c, int32_t k, int16_t* v) { return c.GetRangeStep(k, v); }, 2},
      {"range value", kRangeKey, [](GAttributeCursor& c, int32_t k, int16_t* v) { return c.GetRangeValue(k, v); }, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GAttributeCursor cursor = context_->GetSettingsCursor();
    // Starting from -1 shows that the getter wrote the output. Without the same reset before each
    // failing read, a 0 found there could not be put down to the getter.
    int16_t value = -1;
    EXPECT_EQ(c.read(cursor, c.rightKey, &value), 1);
    EXPECT_EQ(value, c.expected);
    value = -1;
    EXPECT_EQ(c.read(cursor, kStringKey, &value), 0) << "another class";
    EXPECT_EQ(value, 0);
    value = -1;
    EXPECT_EQ(c.read(cursor, kMissingKey, &value), 0) << "missing";
    EXPECT_EQ(value, 0);
  }

  GAttributeCursor cursor = context_->GetSettingsCursor();
  RWWString wide;
  RWCString narrow;
  EXPECT_EQ(cursor.GetString(kStringKey, &wide), 1);
  EXPECT_EQ(wide.std(), u"caf\u00E9");
  EXPECT_EQ(cursor.GetString(kStringKey, &narrow), 1);
  EXPECT_EQ(narrow.std(), "caf\xE9");
  // Both strings still hold text from the successful reads above, so finding them empty shows that
  // a failed read clears its output.
  EXPECT_EQ(cursor.GetString(kValueKey, &wide), 0);
  EXPECT_TRUE(wide.std().empty());
  EXPECT_EQ(cursor.GetString(kMissingKey, &narrow), 0);
  EXPECT_TRUE(narrow.std().empty());

  EXPECT_EQ(cursor.Exists(kStringKey), 1) << "any class";
  EXPECT_EQ(cursor.Exists(kMissingKey), 0);
  // The key exists but holds a value attribute; FindTyped needs the key and the class to match.
  EXPECT_EQ(cursor.FindTyped(kValueKey, GStringAttributeId), nullptr);
  // The copy belongs to the caller, hence the unique_ptr, and is a different object from the one
  // in the settings.
  std::unique_ptr<MPersistentObject> copy(cursor.CopyAttribute(kRangeKey));
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.get(), settings_->FindByKey(kRangeKey));
  EXPECT_EQ(cursor.CopyAttribute(kMissingKey), nullptr);
}

// A refused entry returns 0 and leaves the cursor where it was, so the calls that follow still
// search the settings.
TEST_F(CursorTest, EnterCompositeTakesCompositesOnly) {
  GAttributeCursor cursor = context_->GetSettingsCursor();
  EXPECT_EQ(cursor.EnterComposite(kValueKey), 0);
  EXPECT_EQ(cursor.GetComposite(), settings_) << "unchanged";
  EXPECT_EQ(cursor.EnterComposite(kMissingKey), 0);
  EXPECT_EQ(cursor.EnterComposite(kCompositeKey), 1);
  EXPECT_EQ(cursor.Exists(kValueKey), 0) << "now searches only the nested composite";
  int16_t value = 0;
  EXPECT_EQ(cursor.GetValue(kNestedKey, &value), 1);
  EXPECT_EQ(value, 3);

  settings_->AddChild(new GEnumAttribute(14));
  // The first cursor now stands inside the nested composite and could not find key 14, so a new
  // one starts from the settings.
  GAttributeCursor enumCursor = context_->GetSettingsCursor();
  EXPECT_EQ(enumCursor.EnterComposite(14), 1) << "an enumeration is entered too";
}

// A write counts only if the key exists and has the matching class. After one accepted write and
// four refused ones, the record holds the accepted key alone.
TEST_F(CursorTest, WritesChangeAndRecordOnlyTheirOwnClass) {
  GAttributeCursor cursor = context_->GetSettingsCursor();
  EXPECT_EQ(cursor.SetValue(kValueKey, 8), 1);
  EXPECT_EQ(Value(kValueKey), 8);
  EXPECT_EQ(cursor.SetValue(kStringKey, 8), 0) << "another class";
  EXPECT_EQ(cursor.SetValue(kMissingKey, 8), 0) << "missing";
  EXPECT_EQ(cursor.Exists(kMissingKey), 0) << "a settings cursor makes no key";
  EXPECT_EQ(cursor.SetString(kValueKey, RWWString(u"x")), 0);
  EXPECT_EQ(cursor.SetString(kMissingKey, RWWString(u"x")), 0);
  EXPECT_EQ(context_->GetChangedKeys(), GChangedKeys({kValueKey}));
  EXPECT_EQ(cursor.IsChanged(kValueKey), 1);
  EXPECT_EQ(cursor.IsChanged(kStringKey), 0);

  // AddValue takes the value before the key and, unlike SetValue, creates a missing key. It
  // returns 1 whether it adds or finds the key present, so the result does not say which happened:
  // the second call leaves 4 in place, not 9.
  EXPECT_EQ(cursor.AddValue(4, kMissingKey), 1);
  EXPECT_EQ(Value(kMissingKey), 4);
  EXPECT_EQ(cursor.AddValue(9, kMissingKey), 1) << "present: nothing changes";
  EXPECT_EQ(Value(kMissingKey), 4);
  // The single entry is kValueKey from the SetValue above.
  EXPECT_EQ(context_->GetChangedKeys().size(), 1u) << "adding is not recorded";
}

TEST_F(CursorTest, ReadOnlyCursorsRefuseEveryWrite) {
  // The capabilities get attributes of the right class at these keys, so the refusals below come
  // from the cursor being read-only and not from a failed lookup.
  device_.Capabilities()->AddChild(new GValueAttribute(1, kValueKey));
  device_.Capabilities()->AddChild(new GStringAttribute("a", kStringKey));
  for (GAttributeCursor cursor : {context_->GetCapabilitiesCursor(), context_->GetDefaultsCursor()}) {
    EXPECT_EQ(cursor.IsReadOnly(), 1);
    EXPECT_EQ(cursor.SetValue(kValueKey, 2), 0);
    // The default settings made by MakeDefaults do hold 253, which gives the defaults cursor an
    // existing value to refuse as well.
    EXPECT_EQ(cursor.SetValue(253, 2), 0);
    EXPECT_EQ(cursor.AddValue(2, kMissingKey), 0);
    EXPECT_EQ(cursor.Exists(kMissingKey), 0);
    EXPECT_EQ(cursor.SetString(kStringKey, RWWString(u"b")), 0);
    EXPECT_EQ(cursor.SetString(kStringKey, RWCString("b")), 0);
  }
  int16_t value = 0;
  EXPECT_EQ(context_->GetCapabilitiesCursor().GetValue(kValueKey, &value), 1);
  EXPECT_EQ(value, 1);
  EXPECT_TRUE(context_->GetChangedKeys().empty());
}

// Writing an equal value still returns 1, so callers cannot use the result to learn whether
// anything changed; the change record tells them.
TEST_F(CursorTest, WritingTheHeldValueRecordsNothing) {
  GAttributeCursor cursor = context_->GetSettingsCursor();
  EXPECT_EQ(cursor.SetValue(kValueKey, 7), 1);
  // The wide text narrows to the very bytes stored, and the narrow form compares them directly.
  EXPECT_EQ(cursor.SetString(kStringKey, RWWString(u"caf\u00E9")), 1);
  EXPECT_EQ(cursor.SetString(kStringKey, RWCString("caf\xE9")), 1);
  EXPECT_TRUE(context_->GetChangedKeys().empty());
  EXPECT_EQ(cursor.IsChanged(kValueKey), 0);

  // This differs from the stored text only in its last byte, which is enough for it to be written
  // and recorded.
  EXPECT_EQ(cursor.SetString(kStringKey, RWCString("cafe")), 1);
  EXPECT_EQ(context_->GetChangedKeys(), GChangedKeys({kStringKey}));
  RWCString narrow;
  cursor.GetString(kStringKey, &narrow);
  EXPECT_EQ(narrow.std(), "cafe");
}

// The first write through the UI-state cursor creates the key without recording a change; the
// second, from 1 to 2, is recorded. A settings cursor cannot create the key but can write it once
// it exists.
TEST_F(CursorTest, UIStateKeysAreMadeOnWriteThroughTheUIStateCursorOnly) {
  const int32_t key = UIStateKey(40);
  EXPECT_EQ(context_->GetSettingsCursor().SetValue(key, 1), 0);
  EXPECT_EQ(context_->GetSettingsCursor().Exists(key), 0);

  GAttributeCursor state = context_->GetUIStateCursor();
  EXPECT_EQ(state.SetValue(key, 1), 1);
  EXPECT_EQ(Value(key), 1) << "the settings cursor sees the UI state beneath it";
  EXPECT_TRUE(context_->GetChangedKeys().empty()) << "creating the key is not a change";
  EXPECT_EQ(state.SetValue(key, 2), 1);
  EXPECT_EQ(context_->GetChangedKeys(), GChangedKeys({key}));
  EXPECT_EQ(context_->GetSettingsCursor().SetValue(key, 0), 1) << "an existing UI-state key is written as any";
  EXPECT_EQ(Value(key), 0);
}

// The printer's pool holds three media at 300 dpi, the settings hold one custom size, and the
// current paper size 260 names a custom id that has no entry.
class FindMediaTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    auto* pool = new GMediaPool(189);
    pool->AddChild(MakeMedia("Letter", 1, 2550, 3300));
    pool->AddChild(MakeMedia("A4", 23, 2480, 3508));
    // This id is numerically above the custom id 0x4001, yet it is looked up in the pool like the
    // standard ones.
    pool->AddChild(MakeMedia("Beyond", 0x43E8, 1000, 1000));
    device_.Capabilities()->AddChild(pool);
    auto* customs = new GEnumAttribute(276);
    // The size is in ten-thousandths of an inch: 40000 by 60000 is 4 by 6 inches.
    customs->AddChild(new GCustomMediaSize(0x4001, RWCString("Card"), kMediaUnitTenThousandthInch, 40000, 60000));
    settings_->AddChild(customs);
    // The write succeeds because MakeDefaults already put 260 into the settings. It gives the
    // fallback test a value other than 1 to see replaced.
    context_->GetSettingsCursor().SetValue(260, 0x4002);
  }
  static GMedia* MakeMedia(const char* name, int16_t paperId, int16_t width, int16_t height) {
    return new GMedia(RWCString(name), GPoint16{width, height}, GPoint16{width, height}, GPoint16{0, 0}, 0, paperId,
                      300, 300);
  }
};

TEST_F(FindMediaTest, StandardIdsComeFromThePrintersPool) {
  GAttributeCursor cursor = context_->GetCapabilitiesCursor();
  struct Case {
    int16_t paperId;
    const char* name;
  };
  for (const Case& c : {Case{1, "Letter"}, Case{23, "A4"}, Case{0x43E8, "Beyond"}}) {
    GMedia* media = cursor.FindMedia(c.paperId, 0, 300);
    ASSERT_TRUE(media) << c.name;
    EXPECT_EQ(media->GetName().std(), c.name);
  }
  EXPECT_EQ(cursor.FindMedia(23, 0, 600, 600), nullptr) << "no A4 at 600 dpi";
  EXPECT_EQ(context_->GetSettingsCursor().FindMedia(1, 0, 300), nullptr) << "the settings hold no pool";
}

// A capabilities cursor finds the custom size although that is kept in the settings. The medium is
// built for the resolution asked for: 6 inches at 300 dpi give 1800, and 4 inches at 600 dpi give
// 2400.
TEST_F(FindMediaTest, CustomIdsMakeTheirMediumInTheUIState) {
  GAttributeCursor cursor = context_->GetCapabilitiesCursor();
  GMedia* card = cursor.FindMedia(0x4001, 0, 300);
  ASSERT_TRUE(card);
  EXPECT_EQ(card->GetKey(), UIStateKey(kUIStateCustomMedia));
  EXPECT_EQ(card->GetPaperSize().x, 1200) << "4 inches at 300 dpi";
  EXPECT_EQ(card->GetPaperSize().y, 1800);
  EXPECT_EQ(context_->FindUIStateItem(kUIStateCustomMedia), card);

  // This lookup replaces the medium that card points to, so card is not used after it.
  GMedia* again = cursor.FindMedia(0x4001, 0, 600, 600);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->GetPaperSize().x, 2400);
  auto held = std::make_unique<GAttributeComposite>();
  context_->GetUIStateComposite()->CollectIfKey(UIStateKey(kUIStateCustomMedia), held.get());
  EXPECT_EQ(held->GetCount(), 1u) << "the medium is replaced, not added";
}

// Id 0x4002 has no entry among the custom sizes. The lookup then returns paper 1 from the pool,
// changes setting 260 from 0x4002 to 1, and leaves no custom medium in the UI state.
TEST_F(FindMediaTest, AnUnknownCustomIdFallsBackToPaperOne) {
  GMedia* media = context_->GetCapabilitiesCursor().FindMedia(0x4002, 0, 300);
  ASSERT_TRUE(media);
  EXPECT_EQ(media->GetName().std(), "Letter");
  EXPECT_EQ(Value(260), 1) << "the paper size goes back to paper 1";
  EXPECT_EQ(context_->FindUIStateItem(kUIStateCustomMedia), nullptr);
}

}  // namespace
}  // namespace contexttest

// Narrow and wide strings, the factory, containers.
#include "os/kit/rwcollect.h"
#include "os/kit/rwcontainers.h"
#include "os/kit/rwcstring.h"
#include "os/kit/rwfactory.h"
#include "os/kit/rwwstring.h"

#include <gtest/gtest.h>

namespace {

TEST(RWCString, SearchCaseAndSubstrings) {
  RWCString s("Letter Paper");
  EXPECT_EQ(s.index("Paper"), 7u);
  EXPECT_EQ(s.index("paper"), RW_NPOS);
  // Matching is case-sensitive unless asked otherwise, which is why the same lower-case pattern
  // was not found just above.
  EXPECT_EQ(s.index("paper", 0, RWCString::ignoreCase), 7u);
  EXPECT_EQ(s(0, 6), RWCString("Letter"));
  // The arguments are a start and a length. A start beyond the 12 characters gives an empty
  // string, and a length of 100 from position 7 is cut to the five characters left.
  EXPECT_EQ(s(20, 3), RWCString(""));
  EXPECT_EQ(s(7, 100), RWCString("Paper"));
  EXPECT_EQ(RWCString("  x  ").strip(RWCString::both), RWCString("x"));
  EXPECT_EQ(RWCString("abc").compareTo("ABD", RWCString::ignoreCase), -1);
  EXPECT_EQ(RWCString("abc").compareTo("abc"), 0);
}

TEST(RWWString, AsciiConversions) {
  // The byte 0xE9 widens to the unit of the same value, U+00E9. Going back, a character with no
  // narrow form, such as U+4E00, becomes a question mark.
  RWWString w = RWWString::fromAscii("A\xe9");
  EXPECT_EQ(w.length(), 2u);
  EXPECT_EQ(w[1], u'\u00e9');
  EXPECT_FALSE(w.isAscii());
  EXPECT_EQ(RWWString(u"x\u4e00").toAscii(), "x?");
}

// Its isA() must return the id it is registered under, since the test identifies created objects
// by it.
class Probe : public RWCollectable {
 public:
  RWClassID isA() const override { return 0x7E01; }
};

RWCollectable* makeProbe() { return new Probe; }

TEST(RWFactory, CreatesByIdAndNameAndRefusesAfterRemoval) {
  RWFactory::addFunction(makeProbe, 0x7E01, "Probe");
  RWCollectable* a = RWFactory::create(0x7E01);
  RWCollectable* b = RWFactory::create("Probe");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->isA(), 0x7E01);
  EXPECT_EQ(RWFactory::classID("Probe"), 0x7E01);
  EXPECT_EQ(RWFactory::className(0x7E01), "Probe");
  delete a;
  delete b;
  // The registry is reached through static functions and outlives the test, so what was added here
  // must be taken out again.
  RWFactory::removeFunction(0x7E01);
  RWFactory::removeFunction("Probe");
  EXPECT_EQ(RWFactory::create(0x7E01), nullptr);
  EXPECT_EQ(RWFactory::create("Probe"), nullptr);
  // An unknown name is answered with RW_COLLECTABLE_ID, not with an error.
  EXPECT_EQ(RWFactory::classID("Probe"), RW_COLLECTABLE_ID);
}

class LowProbe : public RWCollectable {
 public:
  RWClassID isA() const override { return 0x0F01; }
};

RWCollectable* makeLowProbe() { return new LowProbe; }
RWCollectable* makeNothing() { return nullptr; }

// Low ids are created without the factory's lock: every change of the registry must reach that
// path as it reaches the map (a replaced creator, a removal by id or by name).
TEST(RWFactory, LowIdsFollowEveryRegistration) {
  constexpr RWClassID kLow = 0x0F01;
  // The checks below mean something only if no one else holds this id at the start.
  ASSERT_FALSE(RWFactory::isRegistered(kLow));
  EXPECT_EQ(RWFactory::create(kLow), nullptr);
  // A registered creator that returns null shows that the second registration really replaces the
  // first: an object can then only come from makeLowProbe.
  RWFactory::addFunction(makeNothing, kLow, "LowProbe");
  EXPECT_EQ(RWFactory::create(kLow), nullptr);
  RWFactory::addFunction(makeLowProbe, kLow, "LowProbe");
  RWCollectable* made = RWFactory::create(kLow);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->isA(), kLow);
  delete made;
  RWFactory::removeFunction(kLow);
  EXPECT_EQ(RWFactory::create(kLow), nullptr);
  RWFactory::addFunction(makeLowProbe, kLow, "LowProbe");
  made = RWFactory::create("LowProbe");
  ASSERT_NE(made, nullptr);
  delete made;
  // Removal by name alone must also stop creation by id; the earlier removal went by id, so the
  // entry had to be added again.
  RWFactory::removeFunction("LowProbe");
  EXPECT_EQ(RWFactory::create(kLow), nullptr);
  EXPECT_FALSE(RWFactory::isRegistered(kLow));
}

TEST(Containers, BoundsErrorsThrow) {
  RWTValOrderedVector<int> v;
  v.append(1);
  v.append(3);
  // Inserting at 1 moves the 3 to index 2. The vector then holds 1, 2, 3, so index 3, equal to the
  // size, is the first one out of range.
  v.insertAt(1, 2);
  EXPECT_EQ(v[1], 2);
  EXPECT_EQ(v.index(3), 2u);
  EXPECT_THROW(v.at(3), RWBoundsErr);
  RWTValDlist<int> list;
  EXPECT_THROW(list.first(), RWBoundsErr);
  list.append(5);
  list.prepend(4);
  EXPECT_EQ(list.get(), 4);
  // Ten bits are numbered 0 to 9, so 9 is the last valid index and 10 must throw.
  RWBitVec bits(10);
  bits.setBit(9);
  EXPECT_TRUE(bits(9));
  EXPECT_EQ(bits.count(), 1u);
  EXPECT_THROW(bits.setBit(10), RWBoundsErr);
  RWTValHashDictionary<int, std::string> map;
  map.insertKeyAndValue(1, "a");
  // Inserting an existing key replaces its value and adds no second entry.
  map.insertKeyAndValue(1, "b");
  std::string value;
  EXPECT_TRUE(map.findValue(1, value));
  EXPECT_EQ(value, "b");
  EXPECT_EQ(map.entries(), 1u);
}

}  // namespace

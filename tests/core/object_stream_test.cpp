// Objects in the object streams: framing, numbering, back-references, both kinds and the
// kit-file form; malformed streams.
#include "engine/core/attribute_composite.h"
#include "engine/core/composite.h"
#include "engine/core/value_attribute.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwmembuf.h"
#include "os/kit/rwpstream.h"
#include "tests/core/handler_probe.h"
#include "tests/core/test_leaf.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

typedef std::vector<unsigned char> Bytes;

Bytes saveBinary(const MPersistentObject* object) {
  RWGrowOutBuf out;
  RWbostream s(&out);
  rwSaveObject(s, object);
  EXPECT_TRUE(s.good());
  return out.bytes();
}

MPersistentObject* restoreBinary(const Bytes& bytes, bool* failed = nullptr) {
  RWMemInBuf in(bytes.data(), bytes.size());
  RWbistream s(&in);
  MPersistentObject* object = RestoreObjectAs<MPersistentObject>(s);
  if (failed) *failed = s.fail();
  return object;
}

// An empty composite with key 0 and serial 5.
MPersistentComposite* emptyComposite() {
  MPersistentComposite* c = new MPersistentComposite;
  c->SetSerial(5);
  return c;
}

const Bytes kEmptyComposite = {0x3A, 0xF0, 0x02, 0x7B, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05,
                               0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7D};

// A composite (key 0, serial 5) holding the same leaf (key 3, serial 9, value 42) twice.
const Bytes kSharedChild = {0x3A, 0xF0, 0x02, 0x7B,                                // composite, id 752
                            0x01, 0,    0,    0,    0x00, 0, 0, 0, 0x05, 0, 0, 0,  // root: version, key, serial
                            0x01, 0,    0,    0,    0x02, 0, 0, 0,                 // composite version, two children
                            0x3A, 0x31, 0x75, 0x7B,                                // leaf, id 30001
                            0x01, 0,    0,    0,    0x03, 0, 0, 0, 0x09, 0, 0, 0,  // root part
                            0x01, 0,    0,    0,    0x2A, 0, 0, 0,                 // leaf version and value
                            0x7D,                                                  // end of leaf
                            0x40, 0x02, 0,    0,    0,                             // the leaf again: object number 2
                            0x7D};

MPersistentComposite* sharedChildTree() {
  MPersistentComposite* c = emptyComposite();
  TestLeaf* leaf = new TestLeaf(3, 42);
  leaf->SetSerial(9);
  c->AddChild(leaf);
  c->AddChild(leaf);
  return c;
}

TEST(ObjectStream, EmptyCompositeInBothKinds) {
  MPersistentComposite* c = emptyComposite();
  EXPECT_EQ(saveBinary(c), kEmptyComposite);

  RWGrowOutBuf out;
  RWpostream p(&out);
  rwSaveObject(p, c);
  EXPECT_EQ(out.str(), ":752\n\\[1\n0\n5\n1\n0\n\\]");
  delete c;

  std::string text = out.str();
  RWMemInBuf in(text.data(), text.size());
  RWpistream r(&in);
  MPersistentObject* back = RestoreObjectAs<MPersistentComposite>(r);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(r.good());
  EXPECT_EQ(back->GetSerial(), 5);
  EXPECT_EQ(back->GetCount(), 0u);
  delete back;
}

TEST(ObjectStream, ObjectSavedTwiceIsWrittenOnceAndRestoredAsOne) {
  MPersistentComposite* c = sharedChildTree();
  EXPECT_EQ(saveBinary(c), kSharedChild);
  delete c;

  bool failed = true;
  MPersistentObject* back = restoreBinary(kSharedChild, &failed);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(failed);
  MPersistentComposite* tree = DynCast<MPersistentComposite>(back);
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->GetCount(), 2u);
  EXPECT_EQ(tree->ChildAt(0), tree->ChildAt(1));
  TestLeaf* leaf = DynCast<TestLeaf>(tree->ChildAt(0));
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->GetKey(), 3);
  EXPECT_EQ(leaf->GetSerial(), 9);
  EXPECT_EQ(leaf->value, 42);
  EXPECT_EQ(leaf->GetReferenceCount(), 1);  // two holders
  delete back;
}

TEST(ObjectStream, PortableKindReadsTheSameWithExtraWhiteSpace) {
  MPersistentComposite* c = sharedChildTree();
  RWGrowOutBuf out;
  RWpostream p(&out);
  rwSaveObject(p, c);
  delete c;
  EXPECT_EQ(out.str(), ":752\n\\[1\n0\n5\n1\n2\n:30001\n\\[1\n3\n9\n1\n42\n\\]@2\n\\]");
  std::string spaced;
  for (char ch : out.str()) {
    spaced += ch;
    if (ch == '\n') spaced += " \n\t";
  }
  RWMemInBuf in(spaced.data(), spaced.size());
  RWpistream r(&in);
  MPersistentComposite* back = RestoreObjectAs<MPersistentComposite>(r);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(r.good());
  EXPECT_EQ(back->ChildAt(0), back->ChildAt(1));
  delete back;
}

TEST(ObjectStream, NilIsBackReferenceZero) {
  EXPECT_EQ(saveBinary(nullptr), (Bytes{0x40, 0, 0, 0, 0}));
  bool failed = true;
  EXPECT_EQ(restoreBinary(Bytes{0x40, 0, 0, 0, 0}, &failed), nullptr);
  EXPECT_FALSE(failed);
}

TEST(ObjectStream, EachTopLevelSaveNumbersAfresh) {
  TestLeaf leaf(1, 2);
  leaf.SetSerial(3);
  RWGrowOutBuf out;
  RWbostream s(&out);
  rwSaveObject(s, &leaf);
  rwSaveObject(s, &leaf);
  Bytes bytes = out.bytes();
  ASSERT_EQ(bytes.size(), 2 * 25u);
  EXPECT_EQ(bytes[25], 0x3A);  // written in full again, not as a back-reference
}

TEST(ObjectStream, RootVersionOtherThanOneSkipsOnlyTheRootPart) {
  // Root version 2: key and serial stay as constructed; the leaf's own version follows.
  Bytes bytes = {0x3A, 0x31, 0x75, 0x7B, 0x02, 0, 0, 0, 0x01, 0, 0, 0, 0x2A, 0, 0, 0, 0x7D};
  MPersistentObject::SetSerialCounter(100);
  bool failed = true;
  MPersistentObject* object = restoreBinary(bytes, &failed);
  ASSERT_NE(object, nullptr);
  EXPECT_FALSE(failed);
  EXPECT_EQ(object->GetKey(), 0);
  EXPECT_EQ(object->GetSerial(), 100);
  EXPECT_EQ(DynCast<TestLeaf>(object)->value, 42);
  delete object;
}

TEST(ObjectStream, StoredSerialZeroKeepsTheConstructedSerial) {
  struct Case {
    unsigned char storedSerial;
    int32_t expected;
  };
  for (Case c : {Case{0, 200}, Case{7, 7}}) {
    Bytes bytes = {0x3A, 0x31, 0x75, 0x7B, 0x01, 0, 0, 0,    0x04, 0, 0, 0,   c.storedSerial,
                   0,    0,    0,    0x01, 0,    0, 0, 0x01, 0,    0, 0, 0x7D};
    MPersistentObject::SetSerialCounter(200);
    MPersistentObject* object = restoreBinary(bytes);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetSerial(), c.expected);
    EXPECT_EQ(object->GetKey(), 4);
    delete object;
  }
}

TEST(ObjectStream, KitFileForm) {
  char path[] = "/tmp/trvkitfileXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  MPersistentComposite* c = sharedChildTree();
  {
    RWFile file(path, "wb");
    rwSaveObject(file, c);
    EXPECT_FALSE(file.Error());
  }
  EXPECT_EQ(rwRecursiveStoreSize(c), 4u + 2 + (12 + 8) + (2 + 12 + 8) + 6);
  delete c;
  Bytes expected = {0x88, 0x88, 0, 0, 0xF0, 0x02, 0x01, 0, 0,    0,    0,    0, 0,    0,    0x05, 0, 0, 0,
                    0x01, 0,    0, 0, 0x02, 0,    0,    0, 0x31, 0x75, 0x01, 0, 0,    0,    0x03, 0, 0, 0,
                    0x09, 0,    0, 0, 0x01, 0,    0,    0, 0x2A, 0,    0,    0, 0xFF, 0xFF, 0x02, 0, 0, 0};
  std::FILE* f = std::fopen(path, "rb");
  ASSERT_NE(f, nullptr);
  Bytes actual(200);
  actual.resize(std::fread(actual.data(), 1, actual.size(), f));
  std::fclose(f);
  EXPECT_EQ(actual, expected);

  RWFile file(path, "rb");
  MPersistentComposite* back = RestoreObjectAs<MPersistentComposite>(file);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(file.Error());
  EXPECT_EQ(back->GetCount(), 2u);
  EXPECT_EQ(back->ChildAt(0), back->ChildAt(1));
  delete back;
  std::remove(path);
}

TEST(ObjectStream, EveryTruncationFailsWithoutLeaking) {
  for (size_t n = 0; n < kSharedChild.size() - 1; ++n) {
    Bytes cut(kSharedChild.begin(), kSharedChild.begin() + static_cast<long>(n));
    bool failed = false;
    int before = TestLeaf::destroyed;
    MPersistentObject* object = restoreBinary(cut, &failed);
    EXPECT_EQ(object, nullptr) << n;
    EXPECT_TRUE(failed) << n;
    // A leaf that was restored before the cut was destroyed with its parent.
    if (n >= 49) {
      EXPECT_EQ(TestLeaf::destroyed, before + 1) << n;
    }
  }
}

TEST(ObjectStream, MalformedStreamsFail) {
  auto patched = [](size_t at, std::initializer_list<unsigned char> with) {
    Bytes b = kSharedChild;
    size_t i = at;
    for (unsigned char c : with) b[i++] = c;
    return b;
  };
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"unknown class id", patched(25, {0x39, 0x30})},
      {"no opening brace", patched(3, {0x58})},
      {"unknown marker", patched(0, {0x21})},
      {"back-reference beyond the numbers given", patched(50, {0x07})},
      {"negative back-reference", patched(50, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"back-reference to the composite being restored", patched(50, {0x01})},
      {"child count beyond the data", patched(20, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"top-level back-reference", Bytes{0x40, 0x01, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    bool failed = false;
    MPersistentObject* object = restoreBinary(c.bytes, &failed);
    EXPECT_EQ(object, nullptr) << c.name;
    EXPECT_TRUE(failed) << c.name;
  }
}

TEST(ObjectStream, CycleThroughAChildIsRefused) {
  // Composite 1 holds composite 2, which refers back to composite 1 while both are unfinished.
  Bytes bytes = {0x3A, 0xF0, 0x02, 0x7B, 0x01, 0,    0,    0,    0,    0,    0, 0, 0x05, 0,    0,   0, 0x01, 0, 0, 0,
                 0x01, 0,    0,    0,    0x3A, 0xF0, 0x02, 0x7B, 0x01, 0,    0, 0, 0,    0,    0,   0, 0x06, 0, 0, 0,
                 0x01, 0,    0,    0,    0x01, 0,    0,    0,    0x40, 0x01, 0, 0, 0,    0x7D, 0x7D};
  bool failed = false;
  EXPECT_EQ(restoreBinary(bytes, &failed), nullptr);
  EXPECT_TRUE(failed);
}

TEST(ObjectStream, DeepNestingIsRefusedWithoutExhaustingTheStack) {
  Bytes bytes;
  const int depth = 5000;
  for (int i = 0; i < depth; ++i) {
    Bytes head = {0x3A, 0xF0, 0x02, 0x7B, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0x01, 0, 0, 0, 0x01, 0, 0, 0};
    bytes.insert(bytes.end(), head.begin(), head.end());
  }
  bytes.insert(bytes.end(), depth, 0x7D);
  bool failed = false;
  EXPECT_EQ(restoreBinary(bytes, &failed), nullptr);
  EXPECT_TRUE(failed);
}

TEST(ObjectStream, TypedRestoreOfTheWrongKindFails) {
  TestLeaf leaf(1, 1);
  Bytes bytes = saveBinary(&leaf);
  RWMemInBuf in(bytes.data(), bytes.size());
  RWbistream s(&in);
  int before = TestLeaf::destroyed;
  EXPECT_EQ(RestoreObjectAs<MPersistentComposite>(s), nullptr);
  EXPECT_TRUE(s.fail());
  EXPECT_EQ(TestLeaf::destroyed, before + 1);
}

TEST(ObjectStream, KitFileMalformed) {
  char path[] = "/tmp/trvkitbadXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const unsigned char cases[][8] = {
      {0x77, 0x77, 0, 0, 0xF0, 0x02, 1, 0},  // no opening value
      {0x88, 0x88, 0, 0, 0x39, 0x30, 1, 0},  // unknown class
      {0x88, 0x88, 0, 0, 0xFF, 0xFF, 3, 0},  // bad back-reference
      {0x88, 0x88, 0, 0, 0xF0, 0x02, 1, 0},  // truncated composite
  };
  for (const auto& c : cases) {
    ASSERT_EQ(ftruncate(fd, 0), 0);
    ASSERT_EQ(pwrite(fd, c, sizeof c, 0), static_cast<ssize_t>(sizeof c));
    RWFile file(path, "rb");
    EXPECT_EQ(rwRestoreObject(file), nullptr);
    EXPECT_TRUE(file.Error());
  }
  close(fd);
  std::remove(path);
}

}  // namespace

namespace {

// The attribute head of a composite or state: root part (version 1, key, serial 5), attribute
// part (version 1, changed), composite part (version 1, the child count).
Bytes attributeCompositeHead(unsigned char classLow, unsigned char key, unsigned char children) {
  return {0x3A, classLow, 0x02, 0x7B, 0x01, 0, 0, 0, key,  0, 0, 0, 0x05,     0, 0, 0,
          0x01, 0,        0,    0,    0x01, 0, 0, 0, 0x01, 0, 0, 0, children, 0, 0, 0};
}

// A state (key 0) whose children are a foreign leaf (key 3, value 42) and an empty inner state
// (key 7): a state restored from outside that holds something other than attributes.
Bytes stateWithForeignChild() {
  Bytes bytes = attributeCompositeHead(0xF6, 0, 2);
  const Bytes leaf = {0x3A, 0x31, 0x75, 0x7B, 0x01, 0, 0, 0,    0x03, 0, 0, 0,   0x09,
                      0,    0,    0,    0x01, 0,    0, 0, 0x2A, 0,    0, 0, 0x7D};
  bytes.insert(bytes.end(), leaf.begin(), leaf.end());
  Bytes inner = attributeCompositeHead(0xF6, 7, 0);
  inner.insert(inner.end(), {0x01, 0, 0, 0, 0x7D});
  bytes.insert(bytes.end(), inner.begin(), inner.end());
  bytes.insert(bytes.end(), {0x01, 0, 0, 0, 0x7D});  // the state's own version, end
  return bytes;
}

}  // namespace

TEST(ObjectStream, StateDropsAForeignChildAndMergesTheRest) {
  int before = TestLeaf::destroyed;
  bool failed = false;
  MPersistentObject* object = restoreBinary(stateWithForeignChild(), &failed);
  ASSERT_FALSE(failed);
  GState* restored = DynCast<GState>(object);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(TestLeaf::destroyed, before + 1);
  ASSERT_EQ(restored->GetCount(), 1u);
  EXPECT_EQ(restored->AttributeAt(0)->GetKey(), 7);

  // The merge, the handler pass and the flag walks see the inner state only.
  GCountedHandle keep(restored);
  GState target;
  EXPECT_EQ(target.AssignFrom(restored), 1);
  EXPECT_EQ(target.GetCount(), 1u);
  restored->SetAllChanged();
  HandlerProbe probe;
  EXPECT_EQ(restored->SendToHandler(&probe), kStatusOk);
  restored->ClearAllChanged();
}

TEST(ObjectStream, CompositeKeepsAForeignChildButNeverUsesItAsAnAttribute) {
  // An attribute composite restores its list as it stands (an enumeration's choices need not
  // be attributes); the operations that treat children as attributes pass the leaf by.
  Bytes bytes = attributeCompositeHead(0xF5, 0, 2);
  const Bytes leaf = {0x3A, 0x31, 0x75, 0x7B, 0x01, 0, 0, 0,    0x03, 0, 0, 0,   0x09,
                      0,    0,    0,    0x01, 0,    0, 0, 0x2A, 0,    0, 0, 0x7D};
  bytes.insert(bytes.end(), leaf.begin(), leaf.end());
  GValueAttribute attribute(34, 12);
  Bytes saved = saveBinary(&attribute);
  bytes.insert(bytes.end(), saved.begin(), saved.end());
  bytes.push_back(0x7D);

  bool failed = false;
  MPersistentObject* object = restoreBinary(bytes, &failed);
  ASSERT_FALSE(failed);
  GAttributeComposite* restored = DynCast<GAttributeComposite>(object);
  ASSERT_NE(restored, nullptr);
  GCountedHandle keep(restored);
  ASSERT_EQ(restored->GetCount(), 2u);
  EXPECT_EQ(restored->AttributeAt(0), nullptr);
  ASSERT_NE(restored->AttributeAt(1), nullptr);

  restored->SetAllChanged();
  HandlerProbe probe;
  EXPECT_EQ(restored->SendToHandler(&probe), kStatusOk);
  ASSERT_EQ(probe.calls.size(), 1u);
  EXPECT_EQ(probe.calls[0].handler, "SetValueAttribute");
  restored->ClearAllChanged();

  GAttributeComposite target(restored->GetKey());
  EXPECT_EQ(target.AssignFrom(restored), 1);
  EXPECT_EQ(target.GetCount(), 1u);  // the leaf's copy is not an attribute and is let go
  EXPECT_EQ(target.FindChild(restored->AttributeAt(1)->GetAttributeType(), 12), target.AttributeAt(0));
}

// Past the first few dozen objects a save numbers them another way: objects met again before and
// after that point are still written as back-references to their first numbers, counted as such
// in the stored size, and restored as the one object.
TEST(ObjectStream, ObjectsMetAgainInALongSaveAreBackReferences) {
  constexpr int kLeaves = 40;
  MPersistentComposite* c = emptyComposite();
  std::vector<TestLeaf*> leaves;
  for (int i = 0; i < kLeaves; ++i) {
    leaves.push_back(new TestLeaf(i, 100 + i));
    c->AddChild(leaves.back());
  }
  // The composite is object 1 and leaf i object i + 2.
  const int again[] = {0, 30, 31, 39};
  for (int i : again) c->AddChild(leaves[i]);
  // Four bytes opening the save, the composite (class id, root part, version, count), each leaf
  // once (class id, root part, version, value) and each repeat as 0xFFFF and its number.
  EXPECT_EQ(rwRecursiveStoreSize(c), 4u + (2 + 20) + kLeaves * (2 + 20) + 4 * 6);
  const Bytes bytes = saveBinary(c);
  delete c;
  ASSERT_GE(bytes.size(), 4u * 5 + 1);
  // The tail: four back-references, then the composite's closing brace.
  Bytes tail;
  for (int i : again) {
    const int number = i + 2;
    tail.insert(tail.end(), {0x40, static_cast<unsigned char>(number), 0, 0, 0});
  }
  tail.push_back(0x7D);
  EXPECT_EQ(Bytes(bytes.end() - static_cast<long>(tail.size()), bytes.end()), tail);

  bool failed = true;
  MPersistentObject* back = restoreBinary(bytes, &failed);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(failed);
  MPersistentComposite* tree = DynCast<MPersistentComposite>(back);
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->GetCount(), static_cast<uint32_t>(kLeaves + 4));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(tree->ChildAt(kLeaves + k), tree->ChildAt(again[k])) << again[k];
  TestLeaf* last = DynCast<TestLeaf>(tree->ChildAt(kLeaves - 1));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->value, 100 + kLeaves - 1);
  delete back;
}

namespace {

// The kit-file form of a tree of composites (class id 752) and test leaves, written by hand: the
// opening value, then each object in full the first time it is met (numbered 1, 2, ... in the
// order met, a composite before its children) and as 0xFFFF and its number after that.
void appendLittle(Bytes& out, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xFF));
}

void expectedForm(const MPersistentObject* object, std::map<const MPersistentObject*, int32_t>& numbers, Bytes& out) {
  auto known = numbers.find(object);
  if (known != numbers.end()) {
    appendLittle(out, 0xFFFF, 2);
    appendLittle(out, static_cast<uint32_t>(known->second), 4);
    return;
  }
  const int32_t number = static_cast<int32_t>(numbers.size()) + 1;
  numbers[object] = number;
  appendLittle(out, object->isA(), 2);
  appendLittle(out, 1, 4);
  appendLittle(out, static_cast<uint32_t>(object->GetKey()), 4);
  appendLittle(out, static_cast<uint32_t>(object->GetSerial()), 4);
  appendLittle(out, 1, 4);
  if (const auto* leaf = dynamic_cast<const TestLeaf*>(object)) {
    appendLittle(out, static_cast<uint32_t>(leaf->value), 4);
    return;
  }
  const auto* composite = static_cast<const MPersistentComposite*>(object);
  appendLittle(out, composite->GetCount(), 4);
  for (uint32_t i = 0; i < composite->GetCount(); ++i) expectedForm(composite->ChildAt(i), numbers, out);
}

// Whether two trees have the same shape, values and sharing: an object shared in one is shared at
// the same places in the other, and nothing else is.
bool sameGraph(const MPersistentObject* a, const MPersistentObject* b,
               std::map<const MPersistentObject*, const MPersistentObject*>& seen) {
  auto met = seen.find(a);
  if (met != seen.end()) return met->second == b;
  for (const auto& entry : seen) {
    if (entry.second == b) return false;
  }
  seen[a] = b;
  if (a->isA() != b->isA() || a->GetKey() != b->GetKey() || a->GetSerial() != b->GetSerial()) return false;
  if (const auto* leaf = dynamic_cast<const TestLeaf*>(a)) return leaf->value == static_cast<const TestLeaf*>(b)->value;
  const auto* ca = static_cast<const MPersistentComposite*>(a);
  const auto* cb = static_cast<const MPersistentComposite*>(b);
  if (ca->GetCount() != cb->GetCount()) return false;
  for (uint32_t i = 0; i < ca->GetCount(); ++i) {
    if (!sameGraph(ca->ChildAt(i), cb->ChildAt(i), seen)) return false;
  }
  return true;
}

}  // namespace

// Saves of many objects with shared references, in and past the sizes where the numbering moves
// from the table's own room to a larger one: every object shared is written once and then named
// by the number it was given, however far apart its meetings lie, also when it was first met
// inside a nested composite; the form reads back into the same graph.  A save that followed its
// first number for an object through a growth, or confused two objects, writes other bytes.
TEST(ObjectStream, LargeSavesNumberSharedObjectsOnceAcrossGrowth) {
  struct Case {
    const char* name;
    int leaves;      // distinct leaves
    int references;  // children of the top composite, each naming leaf (i * step) % leaves
    int step;
    int nested;  // leaves first met inside a nested composite placed first
  };
  const Case cases[] = {
      {"one leaf named three times", 1, 3, 1, 0}, {"31 leaves, each twice", 31, 62, 1, 0},
      {"32 leaves, each twice", 32, 64, 1, 0},    {"33 leaves, each twice", 33, 66, 1, 0},
      {"300 leaves scattered", 300, 900, 7, 0},   {"2000 leaves named after a nested list of 150", 2000, 4000, 13, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TestLeaf*> leaves;
    for (int i = 0; i < c.leaves; ++i) {
      leaves.push_back(new TestLeaf(i % 5, 1000 + i));
      leaves.back()->SetSerial(10 + i);
    }
    GCountedHandle top(new MPersistentComposite);
    top.Get()->SetSerial(1);
    if (c.nested) {
      auto* inner = new MPersistentComposite;
      inner->SetSerial(2);
      for (int i = c.nested - 1; i >= 0; --i) inner->AddChild(leaves[static_cast<size_t>(i)]);
      inner->AddChild(leaves[0]);
      top.Get()->AddChild(inner);
    }
    for (int i = 0; i < c.references; ++i) {
      top.Get()->AddChild(leaves[static_cast<size_t>((i * c.step) % c.leaves)]);
    }

    std::map<const MPersistentObject*, int32_t> numbers;
    Bytes expected;
    appendLittle(expected, 0x8888, 4);
    expectedForm(top.Get(), numbers, expected);

    std::unique_ptr<RWFile> file = RWFile::IntoMemory();
    rwSaveObject(*file, top.Get());
    ASSERT_FALSE(file->Error());
    const Bytes written(file->Bytes().begin(), file->Bytes().end());
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
    // A second top-level save on the same file numbers afresh: the same bytes again.
    file->ClearBytes();
    rwSaveObject(*file, top.Get());
    EXPECT_TRUE(Bytes(file->Bytes().begin(), file->Bytes().end()) == expected);

    std::unique_ptr<RWFile> reader = RWFile::OverMemory(written.data(), written.size());
    GCountedHandle back(RestoreObjectAs<MPersistentComposite>(*reader));
    ASSERT_FALSE(reader->Error());
    ASSERT_NE(back.Get(), nullptr);
    std::map<const MPersistentObject*, const MPersistentObject*> seen;
    EXPECT_TRUE(sameGraph(top.Get(), back.Get(), seen));

    // Cut anywhere, or with a back-reference pointed past the numbers given, the form fails
    // loudly and restores nothing.
    for (size_t cut : {size_t(5), written.size() / 2, written.size() - 1}) {
      std::unique_ptr<RWFile> shortFile = RWFile::OverMemory(written.data(), cut);
      EXPECT_EQ(RestoreObjectAs<MPersistentComposite>(*shortFile), nullptr) << cut;
      EXPECT_TRUE(shortFile->Error()) << cut;
    }
    if (c.references > c.leaves) {
      Bytes damaged = written;
      // The last child is a back-reference: its number is in the last four bytes.
      ASSERT_EQ(damaged[damaged.size() - 6], 0xFF);
      damaged[damaged.size() - 4] = 0xFF;
      damaged[damaged.size() - 3] = 0xFF;
      std::unique_ptr<RWFile> bad = RWFile::OverMemory(damaged.data(), damaged.size());
      EXPECT_EQ(RestoreObjectAs<MPersistentComposite>(*bad), nullptr);
      EXPECT_TRUE(bad->Error());
    }
  }
}

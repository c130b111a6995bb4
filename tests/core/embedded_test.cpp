// Objects held by value inside their owner: restored in place from their polymorphic form,
// numbered so that later back-references reach them, and refused in any other form.
#include "tests/core/paper_io.h"
#include "tests/core/test_leaf.h"

#include <gtest/gtest.h>

namespace {

using namespace paperio;

constexpr RWClassID TestEmbeddingHolderId = 30040;

// Holds a leaf by value and a pointer that may name that leaf.
class TestEmbeddingHolder : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(TestEmbeddingHolder);
  void saveGuts(RWvostream& s) const override {
    rwSaveObject(s, &leaf);
    rwSaveObject(s, pointer);
  }
  void saveGuts(RWFile& f) const override {
    rwSaveObject(f, &leaf);
    rwSaveObject(f, pointer);
  }
  void restoreGuts(RWvistream& s) override {
    // Reads must follow the order of saveGuts. The leaf comes first so that it already has its
    // number when the pointer is read; the pointer was saved as a back-reference to that number,
    // and only then can it resolve to the leaf inside this holder.
    embeddedRead = rwRestoreInto(s, leaf);
    pointer = static_cast<TestLeaf*>(rwRestoreObject(s));
  }
  void restoreGuts(RWFile& f) override {
    embeddedRead = rwRestoreInto(f, leaf);
    pointer = static_cast<TestLeaf*>(rwRestoreObject(f));
  }
  TestLeaf leaf;
  TestLeaf* pointer = nullptr;  // not owned
  bool embeddedRead = false;
};

TRV_DEFINE_CLASS(TestEmbeddingHolder, MPersistentObject);

TEST(EmbeddedObject, RestoredInPlaceAndReachedByBackReference) {
  TestEmbeddingHolder holder;
  holder.leaf = TestLeaf(4, 77);
  holder.pointer = &holder.leaf;
  for (Form form : {Form::binary, Form::portable, Form::kitFile}) {
    std::unique_ptr<TestEmbeddingHolder> back = RoundTrip<TestEmbeddingHolder>(holder, form);
    ASSERT_NE(back, nullptr) << FormName(form);
    EXPECT_TRUE(back->embeddedRead);
    EXPECT_EQ(back->leaf.value, 77);
    EXPECT_EQ(back->leaf.GetKey(), 4);
    // Compares addresses: the pointer must name the restored holder's own leaf, not the source
    // holder's leaf or a second one built on the heap.
    EXPECT_EQ(back->pointer, &back->leaf) << FormName(form);
  }
}

TEST(EmbeddedObject, RefusesEveryOtherForm) {
  Bytes leafBody = {0x01, 0, 0, 0, 0x04, 0, 0, 0, 0x00, 0, 0, 0, 0x01, 0, 0, 0, 0x2A, 0, 0, 0};
  struct Case {
    const char* name;
    Bytes stream;
  };
  // The class number is stored low byte first: 0x30, 0x75 is 0x7530, or 30000. The two streams
  // below carry 0x7531, or 30001, so they get past the class check and fail on the brace or on the
  // length.
  Bytes wrongClass = {':', 0x30, 0x75, '{'};  // 30000 is not the leaf's class
  wrongClass.insert(wrongClass.end(), leafBody.begin(), leafBody.end());
  wrongClass.push_back('}');
  Bytes noBrace = {':', 0x31, 0x75, '('};
  noBrace.insert(noBrace.end(), leafBody.begin(), leafBody.end());
  Bytes shortBody = {':', 0x31, 0x75, '{', 0x01, 0, 0, 0, 0x04};
  const Case cases[] = {
      {"nil", {'@', 0, 0, 0, 0}},  {"back-reference", {'@', 1, 0, 0, 0}},
      {"wrong class", wrongClass}, {"no opening brace", noBrace},
      {"short body", shortBody},   {"empty", {}},
  };
  for (const Case& c : cases) {
    TestLeaf leaf(9, 5);
    RWMemInBuf in(c.stream.data(), c.stream.size());
    RWbistream s(&in);
    EXPECT_FALSE(rwRestoreInto(s, leaf)) << c.name;
    EXPECT_TRUE(s.fail()) << c.name;
    // The short body has a valid start, so fields may already have been stored when the bytes run
    // out. The other forms must be refused before the leaf is touched, which leaves its value at
    // 5.
    if (std::string(c.name) != "short body") {
      EXPECT_EQ(leaf.value, 5) << c.name;
    }
  }
}

}  // namespace

// The object-stream dump: kinds, the tree, malformed streams.
#include "tools/lib/object_dump.h"
#include "engine/core/association.h"
#include "engine/core/attribute_composite.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwmembuf.h"
#include "os/kit/rwpstream.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Saves one small tree as a portable or a binary stream and returns its bytes. The tree goes three
// levels deep and has a second class beside the GState, so a dump has to show both nesting and
// siblings.
std::vector<uint8_t> sample(bool portable) {
  MPersistentComposite root;
  root.SetKey(0);
  GState* state = new GState(360);
  state->AddChild(new GState(362));
  root.AddChild(state);
  root.AddChild(new MAssociationList(191));
  RWGrowOutBuf out;
  if (portable) {
    RWpostream s(&out);
    rwSaveObject(s, &root);
  } else {
    RWbostream s(&out);
    rwSaveObject(s, &root);
  }
  // The stream objects have gone out of scope by now, so anything they write on destruction is
  // already in the buffer.
  std::vector<unsigned char> b = out.bytes();
  return std::vector<uint8_t>(b.begin(), b.end());
}

TEST(ObjectDump, PrintsTheTreeOfBothKinds) {
  // Each line gives class, class id, key and, in brackets, the number of direct children; two
  // spaces of indent mark a level. The root counts 2, not 3, because key 362 belongs to 360.
  const char* expected =
      "MPersistentComposite (752) key 0 [2]\n"
      "  GState (758) key 360 [1]\n"
      "    GState (758) key 362 [0]\n"
      "  MAssociationList (772) key 191 [0]\n";
  // One expected text serves both encodings, so the dump must not depend on how the tree was
  // stored.
  for (bool portable : {false, true}) {
    std::vector<uint8_t> bytes = sample(portable);
    EXPECT_EQ(DetectStreamKind(bytes), portable ? ObjectStreamKind::portable : ObjectStreamKind::binary);
    std::ostringstream out;
    std::string error;
    ASSERT_TRUE(DumpObjectStream(bytes, out, error)) << error;
    EXPECT_EQ(out.str(), expected);
  }
}

TEST(ObjectDump, MalformedStreamsNameTheOffset) {
  std::vector<uint8_t> bytes = sample(false);
  // The cuts run from an empty stream, through one ending before the first opening brace, to one
  // lacking only its last two bytes.
  for (size_t cut : {size_t(0), size_t(3), size_t(30), bytes.size() - 2}) {
    std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    std::ostringstream out;
    std::string error;
    EXPECT_FALSE(DumpObjectStream(truncated, out, error)) << cut;
    EXPECT_NE(error.find("offset"), std::string::npos) << error;
    // Even the longest cut must print nothing, so output may be written only once the whole stream
    // has parsed.
    EXPECT_EQ(out.str(), "");
  }
  std::vector<uint8_t> corrupt = bytes;
  corrupt[1] = 0x39;  // an unregistered class id, found once its opening brace is read
  corrupt[2] = 0x30;
  std::ostringstream out;
  std::string error;
  EXPECT_FALSE(DumpObjectStream(corrupt, out, error));
  // Byte 0, the two id bytes and the brace make four bytes read, hence offset 4.
  EXPECT_NE(error.find("offset 4 of"), std::string::npos) << error;
}

}  // namespace

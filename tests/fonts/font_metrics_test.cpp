// The font-metrics interface's persistent part.
#include "engine/fonts/font_metrics.h"
#include "engine/core/persistent.h"
#include "engine/fonts/text_string.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwmembuf.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks what a metrics object adds to the stored root part: a single version number. The class
// exists only to be created, since the interface leaves the width and line queries to be
// overridden, and its zero answers are not used here. One object is saved and compared byte by
// byte, then a second is restored from the expected bytes.
class FixedMetrics : public GFontMetrics {
 public:
  int GetCharWidthRange(GFontSource, uint16_t, uint16_t, int16_t*) override { return 0; }
  int GetCharWidth(GFontSource, uint16_t, int16_t*) override { return 0; }
  int GetUnderlineMetrics(GFontSource, int16_t, int16_t*, int16_t*) override { return 0; }
  int GetStrikeoutMetrics(GFontSource, int16_t, int16_t*, int16_t*) override { return 0; }
};

TEST(FontMetrics, RootPartThenVersionOne) {
  FixedMetrics metrics;
  metrics.SetKey(3);
  // Set by hand so that the last four root bytes are known in advance.
  metrics.SetSerial(9);
  RWGrowOutBuf out;
  RWbostream s(&out);
  metrics.saveGuts(s);
  const std::vector<unsigned char> expected = {1, 0, 0, 0, 3, 0, 0, 0, 9, 0, 0, 0,  // root part
                                               1, 0, 0, 0};                         // version
  EXPECT_EQ(out.bytes(), expected);
  EXPECT_EQ(metrics.binaryStoreSize(), MPersistentObject().binaryStoreSize() + 4);

  FixedMetrics back;
  RWMemInBuf in(expected.data(), expected.size());
  RWbistream r(&in);
  back.restoreGuts(r);
  EXPECT_FALSE(r.fail());
  // Nothing is left over, so the restore read exactly the 16 bytes that the save wrote.
  EXPECT_EQ(in.remaining(), 0u);
  EXPECT_EQ(back.GetKey(), 3);
  EXPECT_TRUE(back.IsKindOf(GFontMetricsId));
  EXPECT_TRUE(back.IsKindOf(MPersistentObjectId));
  EXPECT_FALSE(back.IsKindOf(GTextStringId));
}

}  // namespace

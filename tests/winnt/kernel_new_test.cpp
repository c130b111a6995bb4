// Objects made on the runtime heap.
#include "winnt/kernel_new.h"

#include "tests/winnt/runtime_fixture.h"

#include <stdexcept>

namespace {

// Left is Both's first base and holds data, so the Right part of a Both lies at another address
// than the whole object.
struct Left {
  virtual ~Left() = default;
  int left = 1;
};
struct Right {
  virtual ~Right() { ++destroyed; }
  static int destroyed;
  int right = 2;
};
int Right::destroyed = 0;
struct Both : Left, Right {
  explicit Both(int v) : value(v) {}
  int value;
};
struct Throws {
  Throws() { throw std::runtime_error("no"); }
};

class KmNewTest : public RuntimeTest {};

TEST_F(KmNewTest, CreateAndDestroyThroughASecondBase) {
  size_t live = kmrt::LiveBlockCount();
  Both* both = kmrt::Create<Both>(7);
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(both->value, 7);
  EXPECT_EQ(kmrt::LiveBlockCount(), live + 1);
  Right* base = both;
  EXPECT_NE(static_cast<void*>(base), static_cast<void*>(both));
  Right::destroyed = 0;
  // Destroy gets the address of the Right part, not the one Create returned; the live count below
  // shows that the whole block still goes back.
  kmrt::Destroy(base);
  EXPECT_EQ(Right::destroyed, 1);
  EXPECT_EQ(kmrt::LiveBlockCount(), live);
  kmrt::Destroy<Both>(nullptr);
}

TEST_F(KmNewTest, FailuresAnswerNullOrFreeTheBlock) {
  size_t live = kmrt::LiveBlockCount();
  // The constructor throws after the block was allocated, so Create has to free it before the
  // exception leaves.
  EXPECT_THROW(kmrt::Create<Throws>(), std::runtime_error);
  EXPECT_EQ(kmrt::LiveBlockCount(), live);
  EngHostInjectAllocFailures(0, 1);
  EXPECT_EQ(kmrt::Create<Both>(1), nullptr);
}

}  // namespace

// The channel state machine, the capturing channel and its short writes.
#include "engine/services/memory_channel.h"

#include <gtest/gtest.h>

namespace {

TEST(OutputChannel, StartsClosedWithItsName) {
  GMemoryChannel channel(RWWString(u"LPT1:"));
  EXPECT_EQ(channel.GetState(), kChannelClosed);
  EXPECT_EQ(channel.GetName(), RWWString(u"LPT1:"));
  EXPECT_EQ(channel.GetByteCount(), 0u);
  EXPECT_FALSE(channel.IsActive());
}

// Each operation from each state: the status it answers and the state it leaves.
TEST(OutputChannel, StateTable) {
  // The table crosses four starting states with six operations, which makes 24 rows. A new
  // operation needs four more rows to keep that cover.
  enum Op { kOpen, kStartJob, kPoll, kEndJob, kClose, kAbort };
  struct Case {
    uint32_t from;
    Op op;
    GStatus status;
    uint32_t to;
  } cases[] = {
      {kChannelClosed, kOpen, 0, kChannelOpen},       {kChannelOpen, kOpen, 1, kChannelOpen},
      {kChannelInJob, kOpen, 1, kChannelInJob},       {kChannelAborted, kOpen, 1, kChannelAborted},
      {kChannelClosed, kStartJob, 1, kChannelClosed}, {kChannelOpen, kStartJob, 0, kChannelInJob},
      {kChannelInJob, kStartJob, 0, kChannelInJob},   {kChannelAborted, kStartJob, 1, kChannelAborted},
      {kChannelClosed, kPoll, 1, kChannelClosed},     {kChannelOpen, kPoll, 0, kChannelOpen},
      {kChannelInJob, kPoll, 0, kChannelInJob},       {kChannelAborted, kPoll, 1, kChannelAborted},
      {kChannelClosed, kEndJob, 1, kChannelClosed},   {kChannelOpen, kEndJob, 0, kChannelOpen},
      {kChannelInJob, kEndJob, 0, kChannelOpen},      {kChannelAborted, kEndJob, 1, kChannelAborted},
      {kChannelClosed, kClose, 1, kChannelClosed},    {kChannelOpen, kClose, 0, kChannelClosed},
      {kChannelInJob, kClose, 0, kChannelClosed},     {kChannelAborted, kClose, 1, kChannelAborted},
      {kChannelClosed, kAbort, 0, kChannelAborted},   {kChannelOpen, kAbort, 0, kChannelAborted},
      {kChannelInJob, kAbort, 0, kChannelAborted},    {kChannelAborted, kAbort, 0, kChannelAborted},
  };
  // Each row gets its own channel, because an aborted channel refuses Open and so could not be
  // brought back for the next row.
  for (const Case& c : cases) {
    GMemoryChannel channel;
    // The starting state is reached through the channel's own calls. StartJob is refused on a
    // closed channel, so the in-job state needs Open first and then StartJob, while a closed start
    // needs no call.
    if (c.from == kChannelOpen || c.from == kChannelInJob) {
      ASSERT_EQ(channel.Open(u"doc"), 0);
    }
    if (c.from == kChannelInJob) {
      ASSERT_EQ(channel.StartJob(), 0);
    }
    // Abort is accepted from the closed state, so this state takes one call.
    if (c.from == kChannelAborted) {
      ASSERT_EQ(channel.Abort(), 0);
    }
    // Stops the test if the preparation went astray, since a row checked from the wrong state
    // would prove nothing.
    ASSERT_EQ(channel.GetState(), c.from);
    GStatus status = 0;
    switch (c.op) {
      case kOpen:
        status = channel.Open(u"doc");
        break;
      case kStartJob:
        status = channel.StartJob();
        break;
      case kPoll:
        status = channel.Poll();
        break;
      case kEndJob:
        status = channel.EndJob();
        break;
      case kClose:
        status = channel.Close();
        break;
      case kAbort:
        status = channel.Abort();
        break;
    }
    EXPECT_EQ(status, c.status) << "from " << c.from << " op " << c.op;
    EXPECT_EQ(channel.GetState(), c.to) << "from " << c.from << " op " << c.op;
  }
}

TEST(OutputChannel, WriteOnAnOpenedChannelStartsTheJob) {
  GMemoryChannel channel;
  ASSERT_EQ(channel.Open(u"doc"), 0);
  // The starting 99 differs from the expected count, so a Write that left the variable alone would
  // be noticed.
  uint32_t written = 99;
  ASSERT_EQ(channel.Write(RWCString("\x1B%-12345X"), &written), 0);
  EXPECT_EQ(channel.GetState(), kChannelInJob);
  // The escape byte and the eight characters after it make 9 bytes. No StartJob was called, so
  // Write itself moved the channel from open to in-job.
  EXPECT_EQ(written, 9u);
  ASSERT_EQ(channel.WriteRaw("@PJL\r\n", 6, &written), 0);
  EXPECT_EQ(channel.Bytes(), "\x1B%-12345X@PJL\r\n");
  // The second write joins the same job and adds 6 bytes, so the running total is 9 + 6 = 15,
  // while written reports one call at a time.
  EXPECT_EQ(channel.GetByteCount(), 15u);
  EXPECT_EQ(channel.WriteCount(), 2u);
}

TEST(OutputChannel, WritesOutsideAJob) {
  GMemoryChannel closed;
  // Starts above zero to show that a refused write still sets the count to 0.
  uint32_t written = 7;
  EXPECT_EQ(closed.Write(RWCString("x"), &written), kChannelWrongState);
  EXPECT_EQ(written, 0u);
  // A raw write on a closed channel writes nothing and is not an error.
  EXPECT_EQ(closed.WriteRaw("x", 1, &written), 0);
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(closed.Bytes().empty());

  GMemoryChannel aborted;
  ASSERT_EQ(aborted.Abort(), 0);
  EXPECT_EQ(aborted.Write(RWCString("x"), &written), kChannelWrongState);
  // IsOpen answers 0 after Abort but 1 after a plain Close, as the last test of this file shows,
  // so it cannot stand in for IsActive.
  EXPECT_EQ(aborted.IsOpen(), 0);
  EXPECT_TRUE(aborted.Bytes().empty());
}

TEST(OutputChannel, ShortWriteAnswersFiveWithTheCountWritten) {
  GMemoryChannel channel;
  ASSERT_EQ(channel.Open(u"doc"), 0);
  // The limit is a total for the channel and not for one call. Of the 8 bytes offered the first 4
  // are kept, and the remaining 4 are dropped rather than queued.
  channel.SetWriteLimit(4);
  uint32_t written = 0;
  EXPECT_EQ(channel.WriteRaw("ABCDEFGH", 8, &written), kChannelWriteFailed);
  EXPECT_EQ(written, 4u);
  EXPECT_EQ(channel.Bytes(), "ABCD");
  EXPECT_EQ(channel.GetByteCount(), 4u);
  // The state is left for the caller, who aborts the job.
  EXPECT_EQ(channel.GetState(), kChannelInJob);
  // The 4 bytes of room are used up, so even a single byte fails with a count of 0. The earlier
  // failure did not end the job, or this would answer kChannelWrongState.
  EXPECT_EQ(channel.Write(RWCString("Z"), &written), kChannelWriteFailed);
  EXPECT_EQ(written, 0u);
  channel.ClearWriteLimit();
  // With the limit gone the same job takes bytes again. Z follows ABCD directly, which shows that
  // nothing from the failed writes was held back.
  EXPECT_EQ(channel.Write(RWCString("Z"), &written), 0);
  EXPECT_EQ(channel.Bytes(), "ABCDZ");
}

TEST(OutputChannel, ActiveOnlyWhenOpenOrInAJob) {
  GMemoryChannel channel;
  EXPECT_FALSE(channel.IsActive());
  ASSERT_EQ(channel.Open(u"doc"), 0);
  EXPECT_TRUE(channel.IsActive());
  ASSERT_EQ(channel.StartJob(), 0);
  EXPECT_TRUE(channel.IsActive());
  ASSERT_EQ(channel.Close(), 0);
  EXPECT_FALSE(channel.IsActive());
  EXPECT_EQ(channel.IsOpen(), 1);
}

}  // namespace

// The call-order check: every operation code in each state a PDEV passes through.
#include "winnt/ddi_order.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// job, pdev, G (in page), R (page ready), D (document pending), N (banding)
const CallOrderState kStates[] = {
    {0, 0, 0, 0, 0, 0},  // a: constructed, not enabled
    {2, 0, 0, 0, 0, 0},  // b: enabled
    {2, 1, 0, 0, 0, 0},  // c: completed
    {2, 2, 0, 0, 0, 0},  // d: surface enabled
    {4, 2, 0, 1, 1, 0},  // e: document started, its start pending
    {4, 2, 1, 0, 0, 0},  // f: in a page
    {4, 2, 1, 0, 0, 1},  // g: in a page, banding
    {4, 2, 0, 1, 0, 0},  // h: between pages
    {1, 2, 0, 0, 0, 0},  // i: handed over by a reset
    {3, 2, 1, 0, 0, 0},  // j: failed
    {4, 2, 0, 0, 0, 0},  // k: in a document after a reset moved it, no page ready
};

struct OrderRow {
  int code;
  const char* expected;  // one letter a state, in the order above: A allowed, O 401, F 403
};

const OrderRow kRows[] = {
    {1, "AAAAAAAAAFA"},
    {2, "AAAAAAAAAFA"},
    {kOrderEnablePDEV, "AAAAAAAAAFA"},
    {4, "AAAAAAAAAFA"},
    {kOrderCompletePDEV, "OAOOOOOOOFO"},
    {kOrderDisablePDEV, "OAAOOOOOOAO"},
    {kOrderResetPDEVNew, "OOAOOOOOOFO"},
    {kOrderResetPDEVOld, "OOAOAOOAOFO"},
    {kOrderEnableSurface, "OOAOOOOOOFO"},
    {kOrderDisableSurface, "OOOAOOOOAAO"},
    {kOrderStartDoc, "OOOAOOOOOFA"},
    {kOrderEndDoc, "OOOOAOOAOAO"},
    {kOrderStartPage, "OOOOAOOAOFO"},
    {kOrderSendPage, "OOOOOAOOOAO"},
    {kOrderStartBanding, "OOOOAAOAOFO"},
    {kOrderNextBand, "OOOOOOAOOFO"},
    {kOrderQuery, "OOAAAAAAOFA"},
    {kOrderRealizeBrush, "AAAAAAAAAFA"},
    {kOrderDraw, "OOOOOAAOOFO"},
    {0, "OOOOOOOOOFO"},
    {20, "OOOOOOOOOFO"},
    {-1, "OOOOOOOOOFO"},
};

GStatus Expected(char letter) {
  if (letter == 'A') return 0;
  if (letter == 'O') return 401;
  return 403;
}

TEST(DdiCallOrder, EachCallInEachState) {
  constexpr size_t kStateCount = sizeof(kStates) / sizeof(kStates[0]);
  for (const OrderRow& row : kRows) {
    ASSERT_EQ(std::string(row.expected).size(), kStateCount) << "code " << row.code;
    for (size_t i = 0; i < kStateCount; ++i) {
      EXPECT_EQ(CheckCallOrderState(kStates[i], row.code), Expected(row.expected[i]))
          << "code " << row.code << " in state " << static_cast<char>('a' + i);
    }
  }
}

TEST(DdiCallOrder, EndDocWhileBandingNeedsAPendingStart) {
  CallOrderState banding{4, 2, 0, 1, 0, 1};
  EXPECT_EQ(CheckCallOrderState(banding, kOrderEndDoc), 401);
  banding.documentPending = 1;
  EXPECT_EQ(CheckCallOrderState(banding, kOrderEndDoc), 0);
}

}  // namespace

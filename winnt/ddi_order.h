// The allowed order of DDI calls on one device: each operation asks with its code whether it
// may run in the device's current job, PDEV, page, document and banding state.
#pragma once

#include "engine/core/status.h"

#include <cstdint>

// Codes of the operations that ask.  1, 2 and 4 have no caller and are always allowed.
enum CallOrderCode : int {
  kOrderEnablePDEV = 3,
  kOrderCompletePDEV = 5,
  kOrderDisablePDEV = 6,
  kOrderResetPDEVNew = 7,
  kOrderResetPDEVOld = 8,
  kOrderEnableSurface = 9,
  kOrderDisableSurface = 10,
  kOrderStartDoc = 11,
  kOrderEndDoc = 12,
  kOrderStartPage = 13,
  kOrderSendPage = 14,
  kOrderStartBanding = 15,
  kOrderNextBand = 16,
  kOrderQuery = 17,  // FontManagement, Escape, DrawEscape
  kOrderRealizeBrush = 18,
  kOrderDraw = 19,  // TextOut, the path bodies, BitBlt, StretchBlt, CopyBits
};

// The state the check reads (job state S, PDEV state P and the four flags).
struct CallOrderState {
  int32_t job = 0;              // 0 new, 1 handed over by a reset, 2 idle, 3 failed, 4 in a document
  int32_t pdev = 0;             // 0 enabled, 1 completed, 2 surface enabled
  int32_t inPage = 0;           // G
  int32_t pageReady = 0;        // R
  int32_t documentPending = 0;  // D
  int32_t banding = 0;          // N
};

// 0 when allowed, 403 in a failed job (except for the clean-up calls), else 401.
GStatus CheckCallOrderState(const CallOrderState& state, int code);

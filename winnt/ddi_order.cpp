// The call-order table.  A failed job only takes the calls that end it: disabling the PDEV
// or surface, ending the document, and sending the open page.
#include "winnt/ddi_order.h"

#include "winnt/ddi_error.h"

namespace {

// Job state 0 has no name here. It matches neither idle nor in-document below, so a new job passes
// just the codes that IsAllowed grants without looking at the state.
constexpr int32_t kStateIdle = 2;
constexpr int32_t kStateFailed = 3;
constexpr int32_t kStateInDocument = 4;
constexpr int32_t kStateHandedOver = 1;

constexpr int32_t kPdevEnabled = 0;
constexpr int32_t kPdevCompleted = 1;
constexpr int32_t kPdevSurface = 2;

// In a failed job this list stands in for IsAllowed: the PDEV state and the page and banding flags
// are not consulted.
bool IsCleanUpCall(int code) {
  return code == kOrderDisablePDEV || code == kOrderDisableSurface || code == kOrderEndDoc || code == kOrderSendPage;
}

bool IsAllowed(const CallOrderState& s, int code) {
  const bool idle = s.job == kStateIdle;
  const bool inDocument = s.job == kStateInDocument;
  switch (code) {
    case 1:
    case 2:
    case 4:
    case kOrderEnablePDEV:
    case kOrderRealizeBrush:
      return true;
    case kOrderCompletePDEV:
      return idle && s.pdev == kPdevEnabled;
    case kOrderDisablePDEV:
      return idle && (s.pdev == kPdevEnabled || s.pdev == kPdevCompleted);
    case kOrderResetPDEVNew:
      return idle && s.pdev == kPdevCompleted;
    case kOrderResetPDEVOld:
      // With a document open, the old PDEV may be reset between pages: pageReady 1 and banding 0
      // pass, while pageReady 0 or a band pass under way is refused.
      return (idle && s.pdev == kPdevCompleted) || (inDocument && s.pageReady == 1 && s.banding == 0);
    case kOrderEnableSurface:
      return s.pdev == kPdevCompleted && (idle || inDocument);
    case kOrderDisableSurface:
      // Disabling the surface is the one state-dependent call a handed-over job (state 1) may
      // still make.
      return s.pdev == kPdevSurface && (idle || s.job == kStateHandedOver);
    case kOrderStartDoc:
      return (idle && s.pdev == kPdevSurface) ||
             (inDocument && s.pdev == kPdevSurface && s.pageReady == 0 && s.inPage == 0);
    case kOrderEndDoc:
      return inDocument && ((s.pageReady == 1 && s.banding == 0) || s.documentPending == 1);
    case kOrderStartPage:
      return inDocument && s.pageReady == 1;
    case kOrderSendPage:
      return inDocument && s.inPage == 1 && s.banding == 0;
    case kOrderStartBanding:
      return inDocument && s.banding == 0 && (s.pageReady == 1 || s.inPage == 1);
    case kOrderNextBand:
      return inDocument && s.inPage == 1 && s.banding == 1;
    case kOrderQuery:
      return inDocument || (idle && (s.pdev == kPdevCompleted || s.pdev == kPdevSurface));
    case kOrderDraw:
      return inDocument && s.inPage == 1;
    default:
      return false;
  }
}

}  // namespace

GStatus CheckCallOrderState(const CallOrderState& state, int code) {
  // The failed state must be tested first, because IsAllowed knows no failed job. Job 3 with
  // kOrderSendPage is allowed even when inPage is 0; job 3 with kOrderDraw gives kStatusJobFailed,
  // not kStatusCallOutOfOrder.
  if (state.job == kStateFailed) return IsCleanUpCall(code) ? kStatusOk : kStatusJobFailed;
  return IsAllowed(state, code) ? kStatusOk : kStatusCallOutOfOrder;
}

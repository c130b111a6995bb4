// Where a DDI drawing or event call goes: to the device body, back to the GDI engine, into
// the band bitmap, only its opaque rectangle into the band, or nowhere.
#pragma once

#include <cstdint>

enum DdiCallKind : int {
  KindControl = 0,  // document, page, band, escape and font-management calls
  KindStrict = 1,   // bands only in the strict sense; no entry passes it
  KindText = 2,     // DrvTextOut
  KindBrush = 3,    // DrvRealizeBrush, and DrvPaint in watermark mode
  KindDraw = 4,     // the path calls and the bit-block transfers
  KindPaint = 5,    // DrvPaint
};

enum DdiRoute : int {
  RouteDevice = 0,      // the device body makes engine commands
  RouteEngine = 1,      // not the device surface: the surface variant of the pair
  RouteBand = 2,        // the Eng services draw into the current band bitmap
  RouteBandOpaque = 3,  // text: only the opaque rectangle is painted into the band
  RouteSkip = 4,        // nothing to do; the call succeeds
};

// What the classifier needs to know about the call and the device.
struct RouteFacts {
  bool deviceSurface = false;  // the surface's type is STYPE_DEVICE
  bool hasDevice = false;
  int16_t renderMode = 1;        // 1 direct, 2 banding when needed, 3 always banding
  bool bandsInProgress = false;  // the band manager bands this page (more than one band)
  uint32_t bandIndex = 0;        // the band manager's current band (0: none yet)
  bool watermark = false;        // the UI library's watermark is being drawn (its escape said on)
};

// The route before the band surface is looked at: RouteBand and RouteBandOpaque still need a
// band surface, without which the caller turns them into RouteSkip.
DdiRoute ClassifyRoute(const RouteFacts& facts, DdiCallKind kind);

// What GDI is told of a path or paint body's answer (1 drawn or nothing to draw, 0 refused,
// -1 failed): only a drawing that happened is success, so a failure never reads as TRUE.
inline int PathBodyResult(int answer) { return answer > 0 ? 1 : 0; }

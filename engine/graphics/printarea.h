// The printable-area medium of a paper size: paper size, printable size and origin in dots
// for one resolution and orientation, with the margins the printer's attributes give.
#pragma once

#include "engine/core/custsize.h"
#include "engine/core/media.h"

// Keys read from the margin source (the printer's attributes) and from the settings.
constexpr int32_t kSingleMarginsKey = 331;  // holds 332 left, 333 top, 334 right, 335 bottom
constexpr int32_t kLeftMarginKey = 332;
constexpr int32_t kTopMarginKey = 333;
constexpr int32_t kRightMarginKey = 334;
constexpr int32_t kBottomMarginKey = 335;
constexpr int32_t kResolutionSettingKey = 249;  // holds 323 (x) and 324 (y), dots per inch
constexpr int32_t kResolutionXKey = 323;
constexpr int32_t kResolutionYKey = 324;
constexpr int32_t kOrientationSettingKey = 265;
// The key of every medium these functions make.
constexpr int32_t kPrintableMediaKey = 190;

// Each answers a new medium owned by the caller, or null when memory runs out.  Margins come
// from a margin pool (item 959, set 0, the orientation's four values) or else from the four
// single margins under item 331; without either they are zero, as they are for an orientation
// other than 0, 90, 180 and 270.  Negative margins count as zero, and sizes beyond the 16-bit
// range of a medium are held at its largest value, with the printable size never below zero.
GMedia* MakePrintableMedia(const GCustomMediaSize& size, const MPersistentObject* margins, uint16_t resolutionX,
                           uint16_t resolutionY, int32_t orientation);
// The orientation from item 265 of the settings (0 when the settings lack it).
GMedia* MakePrintableMediaForResolution(const GCustomMediaSize& size, const MPersistentObject* settings,
                                        const MPersistentObject* margins, uint16_t resolutionX,
                                        uint16_t resolutionY);
// The resolution from items 323 and 324 of item 249 of the settings, the orientation from item
// 265.  Null as well when the settings give no positive resolution: there are no dots without
// one.
GMedia* MakePrintableMediaFromSettings(const GCustomMediaSize& size, const MPersistentObject* settings,
                                       const MPersistentObject* margins);

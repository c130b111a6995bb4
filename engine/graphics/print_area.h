// The printable-area medium of a paper size: paper size, printable size and origin in dots
// for one resolution and orientation, with the margins the printer's attributes give.
#pragma once

#include "engine/core/attribute_keys.h"
#include "engine/core/custom_size.h"
#include "engine/core/media.h"

// Each answers a new medium owned by the caller, or null when memory runs out.  Margins come
// from a margin pool (item 959, set 0, the orientation's four values) or else from the four
// single margins under item 331; without either they are zero, as they are for an orientation
// other than 0, 90, 180 and 270.  Negative margins count as zero, and sizes beyond the 16-bit
// range of a medium are held at its largest value, with the printable size never below zero.
GMedia* MakePrintableMedia(const GCustomMediaSize& size, const MPersistentObject* margins, uint16_t resolutionX,
                           uint16_t resolutionY, int32_t orientation);
// The orientation from item 265 of the settings (0 when the settings lack it).
GMedia* MakePrintableMediaForResolution(const GCustomMediaSize& size, const MPersistentObject* settings,
                                        const MPersistentObject* margins, uint16_t resolutionX, uint16_t resolutionY);
// The resolution from items 323 and 324 of item 249 of the settings, the orientation from item
// 265.  Null as well when the settings give no positive resolution: there are no dots without
// one.
GMedia* MakePrintableMediaFromSettings(const GCustomMediaSize& size, const MPersistentObject* settings,
                                       const MPersistentObject* margins);

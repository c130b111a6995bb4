// The capability sets of printer attribute 112 (keys::printer::kCapabilitySets), each a
// GCapabilities under its own key, and the bits of them that the system tests.  A bit means
// something only inside its set: bit 0 of the PCL 5e set is wide soft fonts, bit 0 of the EMF
// set is EMF spooling.
#pragma once

#include <cstdint>

namespace capabilities {

// Keys of the sets inside printer attribute 112.
constexpr int32_t kTextCommonSet = 126;  // the text capabilities common to every text mode
constexpr int32_t kTextSet = 127;        // text capabilities of the device-font text mode
constexpr int32_t kTextModeSet = 128;    // text capabilities of TrueType as bitmaps
constexpr int32_t kDownloadSet = 113;
constexpr int32_t kDownloadAllowedSet = 120;
constexpr int32_t kPageFlagSet = 135;  // TrueType as bitmaps with layout options
constexpr int32_t kPcl5eSet = 136;     // the PCL 5e generator's own set; the render set of the device
constexpr int32_t kMediaSet = 133;     // media bits of the device query
constexpr int32_t kPassThroughSet = 565;
constexpr int32_t kEmfSet = 751;  // the same number as MPersistentObject's class id

// Bits of the PCL 5e set (kPcl5eSet).
namespace pcl5e {
constexpr int kWideSoftFonts = 0;        // 16-bit soft fonts and 2-byte text parsing
constexpr int kJobStartRasterReset = 1;  // job start sends ESC*l1R; GL/2 entry with PP1
constexpr int kGL2RasterOperations = 2;  // GL/2 entry and exit with MC and ESC*l#O
constexpr int kCustomOffsetsTurned = 3;  // custom-paper offsets: 90 and 270 degrees swap
constexpr int kCustomOffsetsFull = 4;    // custom-paper offsets: full rather than half
constexpr int kNegativeOffsetBoth = 5;   // negative top offset, landscape and portrait
constexpr int kNegativeOffsetLandscape = 6;
constexpr int kNegativeOffsetPortrait = 7;
constexpr int kQuickRectangles = 8;        // rectangles filled by RQ rather than RR
constexpr int kCustomBySizeCode = 9;       // size code 101 and a frame half an inch smaller
constexpr int kCustomByExplicitSize = 10;  // explicit size command and logical-page block
constexpr int kNoDuplexCommand = 11;
// Every page of every job defines its logical page, as the edge-to-edge setting (442) does, so
// that a model whose margins are not PCL's own (1/4 inch in portrait) still prints each mark at
// its device position from the printable origin.  Only the generator reads it: the job header,
// the device's margins and the other generators keep reading 442 alone.
constexpr int kLogicalPageAlways = 12;
}  // namespace pcl5e

// Bits 1 and 2 of the same set as the device reads them when it picks a job's render mode: an
// application whose flags ask for the first (0x4000000) or the second (0x8000000) is banded when
// the set lacks that bit.  The generator reads the same two bits as kJobStartRasterReset and
// kGL2RasterOperations.
namespace render {
constexpr uint32_t kFirstFlaggedFeature = 1;
constexpr uint32_t kSecondFlaggedFeature = 2;
}  // namespace render

// Bits of the page-flag set (kPageFlagSet): set, the job's page flag is 0 without asking the
// generator, the first in direct rendering, the second when banding.
constexpr uint32_t kNoPageFlagDirect = 1;
constexpr uint32_t kNoPageFlagBanded = 4;

// Bit of the download set (kDownloadSet): fonts may be downloaded the second way.
constexpr uint32_t kSecondDownload = 1;
// Bit of the download-allowed set (kDownloadAllowedSet): without it nothing is downloaded.
constexpr uint32_t kDownloadAllowed = 9;

// Bits of the EMF set (kEmfSet).
constexpr uint32_t kEmfSpooling = 0;
// Bits of the pass-through set (kPassThroughSet): set, applications may not pass data through.
constexpr uint32_t kPassThroughRefused = 0;

}  // namespace capabilities

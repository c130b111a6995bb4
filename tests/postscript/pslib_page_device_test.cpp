// Page-device features, the halftone block and the page matrix.  Expected bytes are written
// by hand.
#include "engine/postscript/pslib_page_device.h"

#include "tests/postscript/ps_rig.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// This fixture runs page-device calls against a writer and returns the PostScript they leave in a
// string sink. The setters record requests in writer_ without output of their own; Block or Matrix
// then writes the text, and Take flushes the writer's buffer so that it reaches sink_. Take also
// empties the sink, so each result covers just the calls made since the one before.
class PslibPageDeviceTest : public ::testing::Test {
 protected:
  std::string Take() {
    PslibFlush(writer_);
    std::string all = sink_.text;
    sink_.text.clear();
    return all;
  }
  std::string Block() {
    PslibWriteSetPageDevice(writer_);
    return Take();
  }
  std::string Matrix() {
    PslibSetPageMatrix(writer_);
    return Take();
  }

  // sink_ is declared first so that it exists before writer_ takes its address and is destroyed
  // after it.
  psrig::StringSink sink_;
  PslibWriter writer_{&sink_};
};

// With nothing pending the block is still written, around an empty dictionary. The bracket pushes
// a mark and stopped catches an error from setpagedevice; cleartomark then drops the result of
// stopped and whatever an error left above the mark.
const std::string kEmptyBlock = "[{\r\n<<>> setpagedevice\r\n} stopped cleartomark\r\n";

// Each entry brings its own CR LF, so the first one follows << directly and >> starts a line of
// its own.
std::string BlockOf(const std::string& entries) {
  return "[{\r\n<<" + entries + ">> setpagedevice\r\n} stopped cleartomark\r\n";
}

TEST_F(PslibPageDeviceTest, EveryFeaturePendingInOrderThenNone) {
  // Set in an order of their own: the block has its own.
  PslibSetExtendedPrintArea(writer_, 1);
  PslibSetTonerSaving(writer_, 1);
  PslibSetPostRenderingEnhance(writer_, 4);
  // No orientation has been set, so the page counts as upright and duplex 1 gives Tumble true, as
  // in the first row of DuplexTable.
  PslibSetDuplex(writer_, 1);
  PslibSetCollate(writer_, 1);
  PslibSetCopies(writer_, 2);
  PslibSetMediaPosition(writer_, 3);
  PslibSetManualFeed(writer_, 1);
  PslibSetMediaType(writer_, "Transparency");
  PslibSetPageSize(writer_, 612, 792);
  PslibSetPreRenderingEnhance(writer_, 2);
  PslibSetResolution(writer_, 600, 300);
  PslibSetDeferredMediaSelection(writer_, 1);
  EXPECT_TRUE(writer_.pageDevicePending);
  EXPECT_EQ(Block(), BlockOf("/DeferredMediaSelection true\r\n"
                             "/HWResolution [600 300]\r\n"
                             "/PreRenderingEnhance true\r\n"
                             "/PageSize [612 792] /ImagingBBox null\r\n"
                             "/MediaType (Transparency)\r\n"
                             "/ManualFeed true\r\n"
                             "/MediaPosition 3\r\n"
                             "/NumCopies 2\r\n"
                             "/Collate true\r\n"
                             "/Duplex true /Tumble true\r\n"
                             "/PostRenderingEnhance true\r\n"
                             "/Sparnix true\r\n"
                             "/ExtendedPrintArea true\r\n"));
  // Writing the block uses up every request, so the second block carries nothing over from the
  // first.
  EXPECT_FALSE(writer_.pageDevicePending);
  EXPECT_EQ(Block(), kEmptyBlock);
}

TEST_F(PslibPageDeviceTest, FalseValuesAndAnEmptyMediaType) {
  PslibSetDeferredMediaSelection(writer_, 0);
  // The two enhancement settings take codes, not flags: here 1 gives false where 2 gave true in
  // the test above, and the post-rendering one gives false for 0 and true for 4.
  PslibSetPreRenderingEnhance(writer_, 1);
  // An empty media type is still a request: it is written as null, not as an empty string or a
  // skipped entry.
  PslibSetMediaType(writer_, RWCString());
  PslibSetManualFeed(writer_, 2);  // only 1 is true
  PslibSetCollate(writer_, 2);
  PslibSetPostRenderingEnhance(writer_, 0);
  PslibSetTonerSaving(writer_, 2);
  PslibSetExtendedPrintArea(writer_, 2);
  EXPECT_EQ(Block(), BlockOf("/DeferredMediaSelection false\r\n"
                             "/PreRenderingEnhance false\r\n"
                             "/MediaType null\r\n"
                             "/ManualFeed false\r\n"
                             "/Collate false\r\n"
                             "/PostRenderingEnhance false\r\n"
                             "/Sparnix false\r\n"
                             "/ExtendedPrintArea false\r\n"));
}

TEST_F(PslibPageDeviceTest, PageSizeIsPendingOnlyWhenItOrTheOrientationChanges) {
  PslibSetPageSize(writer_, 612, 792);
  EXPECT_EQ(Block(), BlockOf("/PageSize [612 792] /ImagingBBox null\r\n"));
  // Repeating the size already in force requests nothing, so the next block comes out empty.
  PslibSetPageSize(writer_, 612, 792);
  EXPECT_FALSE(writer_.pageDevicePending);
  EXPECT_EQ(Block(), kEmptyBlock);

  // The caller's size stays 612 x 792; a landscape orientation swaps the two numbers only when the
  // entry is written, giving [792 612].
  PslibSetOrientation(writer_, 1);
  EXPECT_TRUE(writer_.pageDevicePending);
  EXPECT_EQ(Block(), BlockOf("/PageSize [792 612] /ImagingBBox null\r\n"));
  PslibSetOrientation(writer_, 1);
  PslibSetPageSize(writer_, 612, 792);
  EXPECT_EQ(Block(), kEmptyBlock);
  PslibSetOrientation(writer_, 0);
  EXPECT_EQ(Block(), BlockOf("/PageSize [612 792] /ImagingBBox null\r\n"));

  // Fed short edge first, a landscape page keeps the short edge as its width.
  PslibSetPortraitFeed(writer_, 1);
  // The new feed and orientation request the size again although the entry comes out as the same
  // [612 792]: what counts is the change of setting, not of the resulting text.
  PslibSetOrientation(writer_, 3);
  EXPECT_EQ(Block(), BlockOf("/PageSize [612 792] /ImagingBBox null\r\n"));
}

TEST_F(PslibPageDeviceTest, CopiesAboveZeroAndRealTraysOnly) {
  PslibSetCopies(writer_, 0);
  PslibSetCopies(writer_, -3);
  PslibSetMediaPosition(writer_, 254);
  PslibSetMediaPosition(writer_, 255);
  // Values that are refused leave the fields as they were and request nothing: copies stay 0, and
  // neither 254 nor 255 counts as a tray.
  EXPECT_EQ(writer_.features.copies, 0);
  EXPECT_EQ(writer_.features.mediaPosition, 255);
  EXPECT_FALSE(writer_.pageDevicePending);
  EXPECT_EQ(Block(), kEmptyBlock);
  PslibSetCopies(writer_, 3);
  // A refused count does not cancel an earlier one, so the 3 is still written. Tray 0 is a real
  // tray, unlike 0 copies.
  PslibSetCopies(writer_, 0);
  PslibSetMediaPosition(writer_, 0);
  EXPECT_EQ(Block(), BlockOf("/MediaPosition 0\r\n/NumCopies 3\r\n"));
}

TEST_F(PslibPageDeviceTest, SettersOutsideThePageDeviceLeaveItAlone) {
  PslibSetTumbleFlip(writer_);
  PslibSetMirror(writer_, true);
  PslibSetPortraitFeed(writer_, 1);
  PslibSetHalftone(writer_, true);
  PslibSetScreenFrequency(writer_, 850);
  PslibSetScreenAngle(writer_, 375);
  EXPECT_FALSE(writer_.pageDevicePending);
  // The halftone has a pending flag of its own, because PslibWriteHalftone writes it apart from
  // the page-device block.
  EXPECT_TRUE(writer_.halftonePending);
}

TEST_F(PslibPageDeviceTest, DuplexTable) {
  // The test on FieryXJdict is made by the interpreter while the job runs: where userdict has that
  // name the first procedure supplies the entries, elsewhere the second one does, with the
  // opposite Tumble.
  const std::string fieryTumbleFalse =
      "userdict /FieryXJdict known {/Duplex true /Tumble false}{/Duplex true /Tumble true} ifelse";
  const std::string fieryTumbleTrue =
      "userdict /FieryXJdict known {/Duplex true /Tumble true}{/Duplex true /Tumble false} ifelse";
  struct Case {
    uint16_t duplex;
    uint8_t orientation;
    bool tumbleFlip;
    std::string entry;
  };
  // Duplex 1 tumbles an upright page (0 or 2) and duplex 2 does not; for a landscape page (1 or 3)
  // this turns round and the entry depends on FieryXJdict. The flip turns a plain Tumble true into
  // false, as in {1, 2, true}, and makes {2, 1, true} a plain false, but leaves {1, 3, true} as it
  // is without the flip. Values other than 1 and 2 switch duplex off and give no Tumble.
  const Case cases[] = {
      {1, 0, false, "/Duplex true /Tumble true"},
      {1, 2, true, "/Duplex true /Tumble false"},
      {1, 1, false, fieryTumbleFalse},
      {1, 3, true, fieryTumbleFalse},
      {2, 0, false, "/Duplex true /Tumble false"},
      {2, 2, true, "/Duplex true /Tumble false"},
      {2, 1, false, fieryTumbleTrue},
      {2, 3, false, fieryTumbleTrue},
      {2, 1, true, "/Duplex true /Tumble false"},
      {0, 0, false, "/Duplex false"},
      {3, 1, true, "/Duplex false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.duplex << " " << int(c.orientation) << " " << c.tumbleFlip);
    // A writer for each row keeps the flip of one row from reaching the next.
    PslibWriter writer(&sink_);
    if (c.tumbleFlip) PslibSetTumbleFlip(writer);
    PslibSetOrientation(writer, c.orientation);
    PslibSetDuplex(writer, c.duplex);
    writer.features.pageSizePending = false;  // the orientation's own request is not looked at
    PslibWriteSetPageDevice(writer);
    // This writer has to be flushed here: Take flushes the fixture's writer_ and reads the sink
    // that both share.
    PslibFlush(writer);
    EXPECT_EQ(Take(), BlockOf(c.entry + "\r\n"));
  }
}

// The Install procedure runs while setpagedevice sets up the device, so a missing resource raises
// its error inside stopped and the job goes on.
const std::string kHalftone =
    "[{\r\n"
    "<</PostRenderingEnhance false\r\n"
    "/Install\r\n"
    "{\r\n"
    "/DefaultColorRendering600 /ColorRendering findresource setcolorrendering\r\n"
    "/DefaultHalftone600 /Halftone findresource sethalftone\r\n"
    "{} settransfer false setstrokeadjust\r\n"
    "}\r\n"
    ">> setpagedevice\r\n"
    "} stopped cleartomark\r\n";

TEST_F(PslibPageDeviceTest, HalftoneOncePerJobAndNeverWhenDisabled) {
  PslibWriteHalftone(writer_);
  EXPECT_EQ(Take(), "");  // never armed
  PslibSetHalftone(writer_, true);
  PslibWriteHalftone(writer_);
  // The unset screen is 1060 and 450 in tenths, written as 106.0 and 45.0. Each exch pop removes
  // one number that currentscreen pushed, so its spot procedure alone remains and setscreen
  // changes just the frequency and the angle.
  EXPECT_EQ(Take(), kHalftone + "106.0 45.0 currentscreen exch pop exch pop setscreen\r\n");
  PslibWriteHalftone(writer_);
  EXPECT_EQ(Take(), "");

  // Reset starts a new job, which lets the halftone be written once more. The last digit is the
  // decimal: 853 becomes 85.3 and 5 becomes 0.5.
  writer_.Reset();
  PslibSetHalftone(writer_, true);
  PslibSetScreenFrequency(writer_, 853);
  PslibSetScreenAngle(writer_, 5);
  PslibWriteHalftone(writer_);
  EXPECT_EQ(Take(), kHalftone + "85.3 0.5 currentscreen exch pop exch pop setscreen\r\n");

  writer_.Reset();
  PslibSetHalftone(writer_, false);  // job value 582 = 1
  PslibWriteHalftone(writer_);
  EXPECT_EQ(Take(), "");
}

TEST_F(PslibPageDeviceTest, MirroredLetterPortraitAt600Dpi) {
  PslibSetResolution(writer_, 600, 600);
  PslibSetPageSize(writer_, 612, 792);
  PslibSetMirror(writer_, true);
  // The mirror matrix sends x to 612 - x, so the page width has to be its offset. It comes before
  // the placement, and the scale is 72 / 600 = .1200 with y negated.
  EXPECT_EQ(Matrix(), "AF\r\n[-1 0 0 1 612 0] concat\r\n0 792 AE\r\n.1200 -.1200 AC\r\n");
  PslibSetMirror(writer_, false);
  EXPECT_EQ(Matrix(), "AF\r\n0 792 AE\r\n.1200 -.1200 AC\r\n");
}

TEST_F(PslibPageDeviceTest, OrientationTable) {
  struct Case {
    uint8_t orientation;
    int32_t portraitFeed;
    std::string placement;  // between AF and the scale
  };
  // Without short-edge feed, orientations 1 and 3 share the steps that undo the turn and then
  // place a page 792 wide and 612 high: 1 uses the height, 0 612, as 0 uses 0 792, and 3 uses the
  // width, 792 0, as 2 uses 612 0. With that feed the page is stored tall and one turn of 90 or
  // 270 is enough. For an upright page the feed makes no difference.
  const Case cases[] = {
      {0, 0, "0 792 AE\r\n"},
      {0, 1, "0 792 AE\r\n"},
      // Stored long edge first (792 x 612): AF's quarter turn is undone before the placement.
      {1, 0, "0 792 AE\r\n-90 AD\r\n0 612 AE\r\n"},
      {1, 1, "90 AD\r\n"},
      {2, 0, "612 0 AE\r\n180 AD\r\n"},
      {3, 0, "0 792 AE\r\n-90 AD\r\n792 0 AE\r\n180 AD\r\n"},
      {3, 1, "270 AD\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.orientation) << " " << c.portraitFeed);
    writer_.Reset();
    // The two resolutions differ so that swapped axes would show: 72 / 300 = .2400 and 72 / 150 =
    // .4800, in the same order for each orientation.
    PslibSetResolution(writer_, 300, 150);
    PslibSetPortraitFeed(writer_, c.portraitFeed);
    PslibSetOrientation(writer_, c.orientation);
    PslibSetPageSize(writer_, 612, 792);
    EXPECT_EQ(Matrix(), "AF\r\n" + c.placement + ".2400 -.4800 AC\r\n");
  }
}

// A paper wider than long (a custom 8.5 x 5 inches) is declared as it is drawn: wide upright,
// tall turned, so that the page lies on the sheet unturned and whole.  Fed short edge first it is
// declared tall, and the wide drawing (upright) is turned onto it.
TEST_F(PslibPageDeviceTest, APaperWiderThanLongIsDeclaredAsDrawn) {
  struct Case {
    uint8_t orientation;
    int32_t portraitFeed;
    std::string size;
    std::string placement;  // between AF and the scale
  };
  // The parts are exchanged against OrientationTable: here the upright pages are stored wide and
  // need the turn undone, starting from the long edge as 0 612. Orientations 1 and 3 are tall
  // already, so the feed changes nothing for them.
  const Case cases[] = {
      {0, 0, "612 360", "0 612 AE\r\n-90 AD\r\n0 360 AE\r\n"},
      {1, 0, "360 612", "0 612 AE\r\n"},
      {2, 0, "612 360", "0 612 AE\r\n-90 AD\r\n612 0 AE\r\n180 AD\r\n"},
      {3, 0, "360 612", "360 0 AE\r\n180 AD\r\n"},
      {0, 1, "360 612", "90 AD\r\n"},
      {1, 1, "360 612", "0 612 AE\r\n"},
      {2, 1, "360 612", "270 AD\r\n"},
      {3, 1, "360 612", "360 0 AE\r\n180 AD\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.orientation) << " " << c.portraitFeed);
    writer_.Reset();
    PslibSetResolution(writer_, 300, 300);
    PslibSetPortraitFeed(writer_, c.portraitFeed);
    PslibSetOrientation(writer_, c.orientation);
    PslibSetPageSize(writer_, 612, 360);
    EXPECT_EQ(Matrix(), "AF\r\n" + c.placement + ".2400 -.2400 AC\r\n");
    // The matrix has used the resolution without clearing its request; dropping it here keeps
    // /HWResolution out of the block.
    writer_.features.resolutionPending = false;
    EXPECT_EQ(Block(), BlockOf("/PageSize [" + c.size + "] /ImagingBBox null\r\n"));
  }
  // Wide upright, the page binds as a landscape page does.
  writer_.Reset();
  PslibSetOrientation(writer_, 0);
  PslibSetPageSize(writer_, 612, 360);
  PslibSetDuplex(writer_, 2);
  writer_.features.pageSizePending = false;
  // This is the entry that DuplexTable expects for {2, 1, false}, although the orientation here is
  // 0.
  EXPECT_EQ(Block(), BlockOf("userdict /FieryXJdict known {/Duplex true /Tumble true}"
                             "{/Duplex true /Tumble false} ifelse\r\n"));
}

TEST_F(PslibPageDeviceTest, UnsetResolutionDrawsAt72Dpi) {
  PslibSetPageSize(writer_, 100, 200);
  // An unset resolution counts as 72, so the scale is 72 / 72 = 1, and a whole number is written
  // without decimals.
  EXPECT_EQ(Matrix(), "AF\r\n0 200 AE\r\n1 -1 AC\r\n");
}

}  // namespace

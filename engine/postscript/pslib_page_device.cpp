// Page-device features, the halftone block and the page matrix of the PostScript writer.
#include "engine/postscript/pslib_page_device.h"

#include <algorithm>
#include <string>

namespace {

bool TurnedOrientation(const PslibWriter& writer) { return writer.orientation == 1 || writer.orientation == 3; }

// The page as drawn, in points: the paper's own sides, turned a quarter for a landscape
// orientation.
void DrawnSize(const PslibWriter& writer, uint16_t* width, uint16_t* height) {
  const PslibPageFeatures& f = writer.features;
  const bool turned = TurnedOrientation(writer);
  *width = turned ? f.paperDown : f.paperAcross;
  *height = turned ? f.paperAcross : f.paperDown;
}

// The drawn page is wider than high.  Most papers are taller than wide, so that this is the
// landscape orientation; a paper wider than long (a custom size) is wide upright and tall turned.
// A square paper goes by the orientation.
bool Landscape(const PslibWriter& writer) {
  uint16_t width = 0;
  uint16_t height = 0;
  DrawnSize(writer, &width, &height);
  return width != height ? width > height : TurnedOrientation(writer);
}

// The page size the printer hears of: the page as drawn, so that the drawing lies on it unturned
// whatever the paper's shape; fed short edge first, the short edge as the width, and the page
// matrix turns a wide drawing onto it.
void DeclareSize(PslibWriter& writer) {
  PslibPageFeatures& f = writer.features;
  uint16_t width = 0;
  uint16_t height = 0;
  DrawnSize(writer, &width, &height);
  if (f.portraitFeed != 0) {
    const uint16_t shorter = std::min(width, height);
    height = std::max(width, height);
    width = shorter;
  }
  if (width == f.pageWidth && height == f.pageHeight) return;
  f.pageWidth = width;
  f.pageHeight = height;
  f.pageSizePending = true;
  writer.pageDevicePending = true;
}

void StoreSize(PslibWriter& writer, uint16_t across, uint16_t down) {
  writer.features.paperAcross = across;
  writer.features.paperDown = down;
  DeclareSize(writer);
}

const char* Bool(bool value) { return value ? "true" : "false"; }

std::string Number(long value) { return std::to_string(value); }

const char* DuplexEntry(const PslibWriter& writer) {
  const PslibPageFeatures& f = writer.features;
  bool landscape = Landscape(writer);
  if (f.duplex == 1) {
    if (landscape) {
      return "userdict /FieryXJdict known {/Duplex true /Tumble false}"
             "{/Duplex true /Tumble true} ifelse";
    }
    return f.tumbleFlip ? "/Duplex true /Tumble false" : "/Duplex true /Tumble true";
  }
  if (f.duplex == 2) {
    if (landscape && !f.tumbleFlip) {
      return "userdict /FieryXJdict known {/Duplex true /Tumble true}"
             "{/Duplex true /Tumble false} ifelse";
    }
    return "/Duplex true /Tumble false";
  }
  return "/Duplex false";
}

// Appends the entry and its line end when the flag is up, and lowers the flag.
void Entry(std::string& text, bool& pending, const std::string& entry) {
  if (!pending) return;
  text += entry;
  text += "\r\n";
  pending = false;
}

}  // namespace

void PslibSetDeferredMediaSelection(PslibWriter& writer, int32_t value) {
  writer.features.deferredMedia = value;
  writer.features.deferredMediaPending = true;
  writer.pageDevicePending = true;
}

void PslibSetResolution(PslibWriter& writer, uint16_t x, uint16_t y) {
  writer.features.resolutionX = x;
  writer.features.resolutionY = y;
  writer.features.resolutionPending = true;
  writer.pageDevicePending = true;
}

void PslibSetPreRenderingEnhance(PslibWriter& writer, uint16_t value) {
  writer.features.preRendering = value;
  writer.features.preRenderingPending = true;
  writer.pageDevicePending = true;
}

void PslibSetPageSize(PslibWriter& writer, uint16_t across, uint16_t down) { StoreSize(writer, across, down); }

void PslibSetOrientation(PslibWriter& writer, uint8_t code) {
  if (code == writer.orientation) return;
  writer.orientation = code;
  DeclareSize(writer);
  // A turn between 0 and 2 keeps the pair, yet the printer still hears of the new page.
  writer.features.pageSizePending = true;
  writer.pageDevicePending = true;
}

void PslibSetMediaType(PslibWriter& writer, const RWCString& name) {
  writer.features.mediaType = name;
  writer.features.mediaTypePending = true;
  writer.pageDevicePending = true;
}

void PslibSetManualFeed(PslibWriter& writer, int32_t value) {
  writer.features.manualFeed = value;
  writer.features.manualFeedPending = true;
  writer.pageDevicePending = true;
}

void PslibSetMediaPosition(PslibWriter& writer, uint16_t position) {
  writer.features.mediaPosition = position;
  if (std::find(std::begin(kPslibNoTrayPositions), std::end(kPslibNoTrayPositions), position) !=
      std::end(kPslibNoTrayPositions)) {
    return;
  }
  writer.features.mediaPositionPending = true;
  writer.pageDevicePending = true;
}

void PslibSetCopies(PslibWriter& writer, int32_t copies) {
  if (copies <= 0) return;
  writer.features.copies = static_cast<uint16_t>(std::min<int32_t>(copies, UINT16_MAX));
  writer.features.copiesPending = true;
  writer.pageDevicePending = true;
}

void PslibSetCollate(PslibWriter& writer, int32_t value) {
  writer.features.collate = value;
  writer.features.collatePending = true;
  writer.pageDevicePending = true;
}

void PslibSetDuplex(PslibWriter& writer, uint16_t value) {
  writer.features.duplex = value;
  writer.features.duplexPending = true;
  writer.pageDevicePending = true;
}

void PslibSetTumbleFlip(PslibWriter& writer) { writer.features.tumbleFlip = true; }

void PslibSetPostRenderingEnhance(PslibWriter& writer, uint16_t value) {
  writer.features.postRendering = value;
  writer.features.postRenderingPending = true;
  writer.pageDevicePending = true;
}

void PslibSetTonerSaving(PslibWriter& writer, uint16_t value) {
  writer.features.tonerSaving = value;
  writer.features.tonerSavingPending = true;
  writer.pageDevicePending = true;
}

void PslibSetExtendedPrintArea(PslibWriter& writer, int32_t value) {
  writer.features.extendedPrintArea = value;
  writer.features.extendedPrintAreaPending = true;
  writer.pageDevicePending = true;
}

void PslibSetMirror(PslibWriter& writer, bool mirror) { writer.mirror = mirror; }

void PslibSetPortraitFeed(PslibWriter& writer, int32_t value) { writer.features.portraitFeed = value; }

void PslibSetHalftone(PslibWriter& writer, bool enabled) {
  writer.halftonePending = true;
  writer.halftoneEnabled = enabled;
}

void PslibSetScreenFrequency(PslibWriter& writer, uint16_t tenths) { writer.screenFrequency = tenths; }

void PslibSetScreenAngle(PslibWriter& writer, uint16_t tenths) { writer.screenAngle = tenths; }

void PslibWriteSetPageDevice(PslibWriter& writer) {
  PslibPageFeatures& f = writer.features;
  std::string text = "[{\r\n<<";
  Entry(text, f.deferredMediaPending, std::string("/DeferredMediaSelection ") + Bool(f.deferredMedia != 0));
  Entry(text, f.resolutionPending, "/HWResolution [" + Number(f.resolutionX) + " " + Number(f.resolutionY) + "]");
  Entry(text, f.preRenderingPending, std::string("/PreRenderingEnhance ") + Bool(f.preRendering >= 2));
  Entry(text, f.pageSizePending,
        "/PageSize [" + Number(f.pageWidth) + " " + Number(f.pageHeight) + "] /ImagingBBox null");
  Entry(text, f.mediaTypePending,
        "/MediaType " + (f.mediaType.isNull() ? std::string("null") : PslibStringLiteral(f.mediaType.std())));
  Entry(text, f.manualFeedPending, std::string("/ManualFeed ") + Bool(f.manualFeed == 1));
  Entry(text, f.mediaPositionPending, "/MediaPosition " + Number(f.mediaPosition));
  Entry(text, f.copiesPending, "/NumCopies " + Number(f.copies));
  Entry(text, f.collatePending, std::string("/Collate ") + Bool(f.collate == 1));
  Entry(text, f.duplexPending, DuplexEntry(writer));
  Entry(text, f.postRenderingPending, std::string("/PostRenderingEnhance ") + Bool(f.postRendering != 0));
  Entry(text, f.tonerSavingPending, std::string("/Sparnix ") + Bool(f.tonerSaving == 1));
  Entry(text, f.extendedPrintAreaPending, std::string("/ExtendedPrintArea ") + Bool(f.extendedPrintArea == 1));
  text += ">> setpagedevice\r\n} stopped cleartomark\r\n";
  writer.pageDevicePending = false;
  PslibWriteStringObject(writer, RWCString(text));
}

void PslibWriteHalftone(PslibWriter& writer) {
  if (!writer.halftonePending || !writer.halftoneEnabled) return;
  writer.halftonePending = false;
  const std::string screen = PslibFormat("%d.%d %d.%d ", {writer.screenFrequency / 10, writer.screenFrequency % 10,
                                                          writer.screenAngle / 10, writer.screenAngle % 10});
  std::string text =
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
  text += screen;
  text += "currentscreen exch pop exch pop setscreen\r\n";
  PslibWriteStringObject(writer, RWCString(text));
}

void PslibSetPageMatrix(PslibWriter& writer) {
  PslibEndOperator(writer, PsPackOperator("AF"));
  const PslibPageFeatures& f = writer.features;
  // AF turns the default matrix a quarter turn about the page width when the page is wider than
  // high, which leaves a portrait-shaped space on the landscape sheet; the placements below are
  // laid out in the interpreter's own default space, whose width is the page's, so the turn is
  // undone first.  Without this a landscape page drew its origin off the sheet by the difference
  // of the two edges.
  if (f.pageWidth > f.pageHeight) {
    PslibIntIntOp(writer, 0, f.pageWidth, 0);
    PslibEndOperator(writer, PsPackOperator("AE"));
    PslibRealOp(writer, -90, 0);
    PslibEndOperator(writer, PsPackOperator("AD"));
  }
  if (writer.mirror) {
    std::string concat = "[-1 0 0 1 " + Number(f.pageWidth) + " 0] concat\r\n";
    PslibWriteStringObject(writer, RWCString(concat));
  }
  int32_t translateX = 0;
  int32_t translateY = 0;
  int32_t rotate = 0;
  // The declared page is the drawn one, so the drawing lies on it unturned (turned a half for
  // orientations 2 and 3); fed short edge first, a wide drawing is turned a quarter onto the
  // upright sheet.
  const bool halfTurned = writer.orientation == 2 || writer.orientation == 3;
  if (f.portraitFeed != 0 && Landscape(writer)) {
    rotate = halfTurned ? 270 : 90;
  } else if (halfTurned) {
    translateX = f.pageWidth;
    rotate = 180;
  } else {
    translateY = f.pageHeight;
  }
  if (translateX != 0 || translateY != 0) {
    PslibIntIntOp(writer, translateX, translateY, 0);
    PslibEndOperator(writer, PsPackOperator("AE"));
  }
  if (rotate != 0) {
    PslibRealOp(writer, rotate, 0);
    PslibEndOperator(writer, PsPackOperator("AD"));
  }
  // A resolution never set (0) would divide by zero: such a page is drawn at 72 dpi.
  GReal scaleX = f.resolutionX != 0 ? GReal(72) / f.resolutionX : GReal(1);
  GReal scaleY = f.resolutionY != 0 ? GReal(-72) / f.resolutionY : GReal(-1);
  PslibRealRealOp(writer, scaleX, scaleY, 0);
  PslibEndOperator(writer, PsPackOperator("AC"));
}

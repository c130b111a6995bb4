// The five-page job the tests of text through page-holding settings print: on each page a
// marker square, TrueType text in two faces and sizes, text in the printer's resident Courier
// and a grey triangle.
#pragma once

#include <string>

namespace filteredjob {

constexpr int kPages = 5;
const std::string kFonts = "/usr/share/fonts/truetype/dejavu/";

// Droid Sans Fallback: a TrueType face whose outline a PCL 5e soft-font header cannot carry (its
// tables are far larger than one command takes), so that PCL 5e sends it as glyph images.
const std::string kBitmapFace = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

// Page n: its marker square (read back by the sheet reader), a line of DejaVu Sans at 12 points
// and one of DejaVu Serif at 7 points (both sent as TrueType fonts), a line of DejaVu Sans Mono
// (the printer's resident Courier) and a grey triangle.  The words differ from page to page, so
// that each page downloads characters of its own.  `firstHalfEnd` adds the user interface's
// end-of-first-half escape, which a manual-duplex job sends; `bitmapFaces` adds the lines PCL 5e
// sends as glyph images whatever the text mode, the same on every page: Chinese and Japanese in
// kBitmapFace, and one word of DejaVu Sans mirrored and the same word turned half round (PCL 5e
// scales an outline by one height, so it cannot mirror one).
inline std::string FilteredJob(bool firstHalfEnd, bool bitmapFaces = false) {
  static const char* const sans[kPages] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo"};
  static const char* const serif[kPages] = {"quebec", "romeo", "sierra", "tango", "uniform"};
  std::string script = "start-doc name=Filtered\n";
  for (int n = 1; n <= kPages; ++n) {
    const std::string number = std::to_string(n);
    const int x = 300 + 700 * (n - 1);
    script += "start-page\n";
    script += "path points=\"" + std::to_string(x) + ",300 " + std::to_string(x + 500) + ",300 " +
              std::to_string(x + 500) + ",800 " + std::to_string(x) + ",800\" close fill=0\n";
    script += "text \"Sans" + number + sans[n - 1] + "\" x=300 y=1300 size=100\n";
    script +=
        "text \"Serif" + number + serif[n - 1] + "\" x=300 y=1600 size=60 font=\"" + kFonts + "DejaVuSerif.ttf\"\n";
    script += "text \"Courier" + number + "\" x=300 y=1900 size=100 font=\"" + kFonts + "DejaVuSansMono.ttf\"\n";
    // The same characters on every page: a face realised afresh for each page is a soft font of
    // its own, and the codes its glyphs take go by the order they are first printed in.
    if (bitmapFaces) {
      script += "text \"中文字 日本語\" x=300 y=2200 size=100 font=\"" + kBitmapFace + "\"\n";
      // One word twice: the two realisations differ only in their turn, and each must print its
      // own images.
      script += "text \"Mirror\" x=1900 y=3500 size=100 mirror=x\n";
      script += "text \"Mirror\" x=1900 y=3700 size=100 mirror=xy\n";
    }
    script += "path points=\"2000,2400 2800,3200 1200,3200\" close fill=0x808080 pen=0 width=6\n";
    script += "send-page\n";
  }
  if (firstHalfEnd) script += "escape code=0x303EB8EE\n";
  return script + "end-doc\n";
}

}  // namespace filteredjob

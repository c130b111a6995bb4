// mkpictures DIR: draws the pictures of the UI library's resource module (ui/resources/trvres.rc
// names them) as PNG files into DIR.  They are drawn here rather than kept as binary files so
// that every pixel the pages rely on (the printer picture's areas and fill points) is written
// down where it can be read and changed.
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

// 0xAARRGGBB.
constexpr uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) { return 0xFF000000u | r << 16 | g << 8 | b; }
constexpr uint32_t kClear = 0x00000000;
constexpr uint32_t kBlack = Rgb(0, 0, 0);
constexpr uint32_t kWhite = Rgb(255, 255, 255);
// The background of every picture that the pages flood-fill with the dialog colour or turn into
// a mask from its top-left pixel: a colour no part of a picture uses.
constexpr uint32_t kKey = Rgb(0, 128, 128);
constexpr uint32_t kBody = Rgb(204, 204, 204);
constexpr uint32_t kShade = Rgb(96, 96, 96);
constexpr uint32_t kTray1Face = Rgb(150, 160, 184);
constexpr uint32_t kTray2Face = Rgb(168, 168, 168);
constexpr uint32_t kOptionalTrayFace = Rgb(184, 176, 160);
constexpr uint32_t kPanel = Rgb(120, 168, 120);
constexpr uint32_t kPaper = Rgb(250, 250, 250);
constexpr uint32_t kArrow = Rgb(0, 96, 200);
constexpr uint32_t kLogoRed = Rgb(200, 24, 32);
constexpr uint32_t kTip = Rgb(255, 220, 64);
constexpr uint32_t kFace = Rgb(192, 192, 192);

class Canvas {
 public:
  Canvas(int width, int height, uint32_t fill)
      : width_(width), height_(height), pixels_(size_t(width) * height, fill) {}

  int Width() const { return width_; }
  int Height() const { return height_; }

  void Set(int x, int y, uint32_t color) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels_[size_t(y) * width_ + x] = color;
  }
  uint32_t Get(int x, int y) const { return pixels_[size_t(y) * width_ + x]; }

  // Inclusive corners, as the picture's areas are listed.
  void Fill(int left, int top, int right, int bottom, uint32_t color) {
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) Set(x, y, color);
  }
  void Frame(int left, int top, int right, int bottom, uint32_t color) {
    Line(left, top, right, top, color);
    Line(left, bottom, right, bottom, color);
    Line(left, top, left, bottom, color);
    Line(right, top, right, bottom, color);
  }
  // A framed box: black outline, the face inside.
  void Box(int left, int top, int right, int bottom, uint32_t face) {
    Fill(left + 1, top + 1, right - 1, bottom - 1, face);
    Frame(left, top, right, bottom, kBlack);
  }
  void Line(int x0, int y0, int x1, int y1, uint32_t color) {
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
      Set(x0, y0, color);
      if (x0 == x1 && y0 == y1) break;
      int twice = 2 * error;
      if (twice >= dy) {
        error += dy;
        x0 += sx;
      }
      if (twice <= dx) {
        error += dx;
        y0 += sy;
      }
    }
  }
  // Even-odd scan fill at pixel centres.
  void Polygon(std::initializer_list<std::pair<int, int>> points, uint32_t color) {
    std::vector<std::pair<int, int>> p(points);
    for (int y = 0; y < height_; ++y) {
      std::vector<double> crossings;
      double cy = y + 0.5;
      for (size_t i = 0; i < p.size(); ++i) {
        auto a = p[i], b = p[(i + 1) % p.size()];
        if ((a.second <= cy) == (b.second <= cy)) continue;
        crossings.push_back(a.first + (cy - a.second) * (b.first - a.first) / double(b.second - a.second));
      }
      std::sort(crossings.begin(), crossings.end());
      for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
        for (int x = 0; x < width_; ++x) {
          if (x + 0.5 >= crossings[i] && x + 0.5 < crossings[i + 1]) Set(x, y, color);
        }
      }
    }
  }
  void Disc(int cx, int cy, int radius, uint32_t color) {
    for (int y = cy - radius; y <= cy + radius; ++y)
      for (int x = cx - radius; x <= cx + radius; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) Set(x, y, color);
  }
  // Every pixel that is not `background` becomes black, the rest white: the mask the pages draw
  // a picture through (white keeps the window, black shows the picture).
  Canvas MaskOf(uint32_t background) const {
    Canvas mask(width_, height_, kWhite);
    for (size_t i = 0; i < pixels_.size(); ++i)
      if (pixels_[i] != background) mask.pixels_[i] = kBlack;
    return mask;
  }

  bool Save(const std::string& path) const {
    std::vector<uint8_t> rgba;
    rgba.reserve(pixels_.size() * 4);
    for (uint32_t p : pixels_) {
      rgba.push_back(uint8_t(p >> 16));
      rgba.push_back(uint8_t(p >> 8));
      rgba.push_back(uint8_t(p));
      rgba.push_back(uint8_t(p >> 24));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width_);
    image.height = png_uint_32(height_);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
  }

 private:
  int width_;
  int height_;
  std::vector<uint32_t> pixels_;
};

// The printer picture and its two overlays share one size; the pages' areas and fill points are
// coordinates of these pictures:
//   Tray 1 (part 6) lies in (21, 49)-(129, 100) with its face around (86, 74);
//   Tray 2 (part 1) lies in (22, 93)-(127, 122) with its face around (85, 110);
//   the optional tray lies in (24, 126)-(126, 152) (250 sheets) or (25, 126)-(125, 159)
//   (500 sheets) with its face around (74, 135).
// Background shows at (0, 0) and in three closed pockets: the handle opening in the top cover
// (117, 26), the gap between the printer and its stand (30, 125) and the empty stand (56, 138).
constexpr int kPrinterWidth = 150;
constexpr int kPrinterHeight = 165;

Canvas Printer() {
  Canvas c(kPrinterWidth, kPrinterHeight, kKey);
  c.Box(18, 12, 131, 123, kBody);
  // The output bin in the top cover with a printed sheet in it.
  c.Box(30, 16, 100, 25, kShade);
  c.Fill(40, 18, 90, 22, kPaper);
  // The handle opening: background inside a closed frame.
  c.Frame(111, 21, 123, 31, kBlack);
  c.Fill(112, 22, 122, 30, kKey);
  // The control panel: display and two keys.
  c.Box(103, 35, 127, 45, kPanel);
  c.Disc(108, 48, 1, kBlack);
  c.Disc(114, 48, 1, kBlack);
  // Tray 1, the multipurpose tray, folded into the front.
  c.Box(23, 51, 126, 98, kTray1Face);
  c.Fill(70, 91, 100, 93, kShade);
  // Tray 2.
  c.Box(24, 101, 125, 121, kTray2Face);
  c.Fill(65, 116, 85, 118, kShade);
  // The gap under the printer, closed at both ends, and the stand below it.
  c.Line(18, 123, 18, 127, kBlack);
  c.Line(131, 123, 131, 127, kBlack);
  c.Fill(19, 124, 130, 126, kKey);
  c.Frame(18, 127, 131, 162, kBlack);
  c.Fill(19, 128, 130, 161, kKey);
  c.Fill(20, 163, 30, 164, kShade);
  c.Fill(119, 163, 129, 164, kShade);
  return c;
}

// An optional Tray 3 drawn alone, in its place below the printer.
Canvas OptionalTray(int left, int right, int bottom) {
  Canvas c(kPrinterWidth, kPrinterHeight, kKey);
  c.Box(left, 126, right, bottom, kOptionalTrayFace);
  c.Fill(60, bottom - 5, 90, bottom - 3, kShade);
  return c;
}

// A small printer outline for the duplex instructions, with the background of a dialog.
void SmallPrinter(Canvas& c) {
  c.Box(20, 30, 80, 70, kBody);
  c.Box(26, 34, 60, 38, kShade);
  c.Box(24, 50, 76, 58, kTray1Face);
  c.Box(24, 60, 76, 68, kTray2Face);
}

void ArrowRight(Canvas& c, int x, int y, int length) {
  c.Fill(x, y - 2, x + length - 6, y + 2, kArrow);
  c.Polygon({{x + length - 7, y - 6}, {x + length, y}, {x + length - 7, y + 7}}, kArrow);
}

void ArrowLeft(Canvas& c, int x, int y, int length) {
  c.Fill(x - length + 6, y - 2, x, y + 2, kArrow);
  c.Polygon({{x - length + 7, y - 6}, {x - length, y}, {x - length + 7, y + 7}}, kArrow);
}

// Step one without the straight paper path: take the printed sheets from the top bin.
Canvas DuplexTakeFromTop() {
  Canvas c(100, 80, kFace);
  SmallPrinter(c);
  c.Box(32, 14, 58, 26, kPaper);
  c.Line(36, 18, 54, 18, kShade);
  c.Line(36, 22, 50, 22, kShade);
  ArrowRight(c, 60, 20, 30);
  return c;
}

// Step one with the straight paper path: take the printed sheets from the rear bin.
Canvas DuplexTakeFromRear() {
  Canvas c(100, 80, kFace);
  SmallPrinter(c);
  c.Box(81, 36, 92, 60, kPaper);
  c.Line(84, 40, 84, 56, kShade);
  c.Line(88, 40, 88, 52, kShade);
  c.Polygon({{84, 30}, {90, 22}, {96, 30}}, kArrow);
  return c;
}

// Step two: put the sheets, printed side up, into Tray 1.
Canvas DuplexLoadTray1() {
  Canvas c(100, 80, kFace);
  SmallPrinter(c);
  c.Box(86, 44, 98, 56, kPaper);
  c.Line(88, 48, 96, 48, kShade);
  ArrowLeft(c, 96, 54, 18);
  return c;
}

// Step three: press the printer's key to print the other sides.
Canvas DuplexPressKey() {
  Canvas c(100, 80, kFace);
  SmallPrinter(c);
  c.Box(62, 40, 78, 48, kPanel);
  c.Disc(70, 20, 6, kLogoRed);
  c.Polygon({{66, 28}, {74, 28}, {70, 38}}, kArrow);
  return c;
}

// The blocks of the letters "QX", drawn in the given colour.
void DrawQx(Canvas& c, int x, int y, int unit, uint32_t color) {
  // Q: a ring with a tail.
  c.Fill(x, y, x + 4 * unit - 1, y + unit - 1, color);
  c.Fill(x, y + 4 * unit, x + 4 * unit - 1, y + 5 * unit - 1, color);
  c.Fill(x, y, x + unit - 1, y + 5 * unit - 1, color);
  c.Fill(x + 3 * unit, y, x + 4 * unit - 1, y + 5 * unit - 1, color);
  c.Fill(x + 2 * unit, y + 3 * unit, x + 5 * unit - 1, y + 6 * unit - 1, color);
  // X: two strokes.
  int left = x + 6 * unit;
  for (int i = 0; i < 6 * unit; ++i) {
    c.Fill(left + i * 4 / 6, y + i, left + i * 4 / 6 + unit - 1, y + i, color);
    c.Fill(left + 4 * unit - i * 4 / 6 - 1, y + i, left + 5 * unit - i * 4 / 6 - 2, y + i, color);
  }
}

// The logo of the document tabs' lower left corner.
Canvas Logo() {
  Canvas c(48, 24, kKey);
  c.Box(0, 0, 47, 23, kLogoRed);
  DrawQx(c, 8, 3, 3, kWhite);
  return c;
}

// The banner above the "Print Document On" group: a page shrinking onto a smaller sheet.
Canvas ScalingBanner() {
  Canvas c(120, 24, kKey);
  c.Box(4, 1, 21, 22, kPaper);
  for (int y = 5; y < 20; y += 3) c.Line(7, y, 18, y, kShade);
  ArrowRight(c, 26, 12, 30);
  c.Box(62, 5, 75, 20, kPaper);
  for (int y = 8; y < 18; y += 3) c.Line(64, y, 73, y, kShade);
  c.Box(80, 3, 115, 21, kBody);
  c.Box(86, 6, 109, 10, kShade);
  return c;
}

// The picture of the About box.
Canvas AboutPicture() {
  Canvas c(64, 64, kKey);
  c.Box(6, 18, 57, 52, kBody);
  c.Box(14, 10, 49, 20, kPaper);
  c.Box(12, 36, 51, 44, kTray1Face);
  c.Box(40, 24, 52, 30, kPanel);
  DrawQx(c, 8, 56, 1, kLogoRed);
  return c;
}

// The duplex arrows of the preview, on a round badge; one mask serves all four.
constexpr int kBadge = 16;
Canvas ArrowBadge(bool horizontal, bool reversed) {
  Canvas c(kBadge, kBadge, kKey);
  c.Disc(7, 7, 7, kWhite);
  if (horizontal) {
    c.Fill(3, 6, 11, 8, kArrow);
    if (reversed)
      c.Polygon({{6, 2}, {1, 7}, {6, 13}}, kArrow);
    else
      c.Polygon({{9, 2}, {14, 7}, {9, 13}}, kArrow);
  } else {
    c.Fill(6, 3, 8, 11, kArrow);
    if (reversed)
      c.Polygon({{2, 6}, {7, 1}, {13, 6}}, kArrow);
    else
      c.Polygon({{2, 9}, {7, 14}, {13, 9}}, kArrow);
  }
  return c;
}

Canvas BadgeMask() {
  Canvas c(kBadge, kBadge, kWhite);
  c.Disc(7, 7, 7, kBlack);
  return c;
}

// Feature-tip buttons: a light bulb (kind 1) or an exclamation mark (other kinds), pressed
// one pixel lower and to the right.  The background is the key colour the pages replace.
Canvas TipIcon(bool bulb, bool pressed) {
  Canvas c(16, 16, kKey);
  int d = pressed ? 1 : 0;
  if (bulb) {
    c.Disc(7 + d, 6 + d, 5, kTip);
    c.Fill(5 + d, 11 + d, 9 + d, 13 + d, kShade);
    c.Line(7 + d, 4 + d, 7 + d, 8 + d, kWhite);
  } else {
    c.Disc(7 + d, 7 + d, 6, kLogoRed);
    c.Fill(7 + d, 3 + d, 8 + d, 8 + d, kWhite);
    c.Fill(7 + d, 10 + d, 8 + d, 11 + d, kWhite);
  }
  return c;
}

// The pointing hand; its hot spot is the fingertip at (9, 1).
Canvas Hand() {
  Canvas c(32, 32, kClear);
  c.Box(8, 0, 11, 14, kWhite);   // the finger
  c.Box(8, 12, 22, 25, kWhite);  // the palm and knuckles
  c.Line(12, 12, 12, 16, kBlack);
  c.Line(15, 12, 15, 16, kBlack);
  c.Line(18, 12, 18, 16, kBlack);
  c.Box(4, 14, 8, 20, kWhite);  // the thumb
  c.Fill(8, 15, 8, 19, kWhite);
  return c;
}

// The printer icon of the property sheet.
Canvas Icon() {
  Canvas c(32, 32, kClear);
  c.Box(8, 2, 23, 12, kPaper);
  c.Box(2, 10, 29, 26, kBody);
  c.Box(6, 18, 25, 23, kTray1Face);
  c.Box(22, 12, 27, 15, kPanel);
  c.Box(8, 24, 23, 30, kPaper);
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* kUsage = "usage: mkpictures DIR\n       mkpictures --version\n";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s %s\n", "mkpictures", TRV_DRIVER_VERSION);
      return 0;
    }
    if (argv[i][0] == '-' && argv[i][1] != '\0') {
      std::fprintf(stderr, "mkpictures: unknown option %s\n%s", argv[i], kUsage);
      return 2;
    }
  }
  if (argc != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string dir = argv[1];
  // The pictures go into a folder that is there: say which when it is not, and what to do.
  struct stat info;
  const bool found = ::stat(dir.c_str(), &info) == 0;
  if (!found || !S_ISDIR(info.st_mode)) {
    std::fprintf(stderr, "mkpictures: cannot write the pictures into %s: %s; make the folder first (mkdir -p %s)\n",
                 dir.c_str(), found ? "it is not a folder" : std::strerror(errno), dir.c_str());
    return 2;
  }
  Canvas logo = Logo(), banner = ScalingBanner(), about = AboutPicture();
  const std::pair<const char*, Canvas> pictures[] = {
      {"printer.png", Printer()},
      {"tray250.png", OptionalTray(24, 125, 151)},
      {"tray500.png", OptionalTray(25, 124, 158)},
      {"duplex-top.png", DuplexTakeFromTop()},
      {"duplex-rear.png", DuplexTakeFromRear()},
      {"duplex-tray1.png", DuplexLoadTray1()},
      {"duplex-key.png", DuplexPressKey()},
      {"logo.png", logo},
      {"logo-mask.png", logo.MaskOf(kKey)},
      {"banner.png", banner},
      {"banner-mask.png", banner.MaskOf(kKey)},
      {"about.png", about},
      {"about-mask.png", about.MaskOf(kKey)},
      {"arrow-right.png", ArrowBadge(true, false)},
      {"arrow-down.png", ArrowBadge(false, false)},
      {"arrow-left.png", ArrowBadge(true, true)},
      {"arrow-up.png", ArrowBadge(false, true)},
      {"arrow-mask.png", BadgeMask()},
      {"tip-warning.png", TipIcon(false, false)},
      {"tip-warning-pressed.png", TipIcon(false, true)},
      {"tip-bulb.png", TipIcon(true, false)},
      {"tip-bulb-pressed.png", TipIcon(true, true)},
      {"hand.png", Hand()},
      {"printer-icon.png", Icon()},
  };
  for (const auto& [name, picture] : pictures) {
    errno = 0;
    if (!picture.Save(dir + "/" + name)) {
      std::fprintf(stderr, "mkpictures: %s/%s cannot be written: %s\n", dir.c_str(), name,
                   errno != 0 ? std::strerror(errno) : "the PNG writer failed");
      return 1;
    }
  }
  return 0;
}

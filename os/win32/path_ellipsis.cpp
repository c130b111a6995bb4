// A path compacted to a width as a SS_PATHELLIPSIS static shows it: characters go from the
// middle, so that the start (the drive or the top folders) and the file or folder the path names
// stay in sight.
#include "os/win32/user.h"

namespace {

constexpr char16_t kEllipsis[] = u"...";

LONG Width(HDC dc, const std::u16string& text) {
  SIZE extent{0, 0};
  GetTextExtentPoint32W(dc, text.data(), INT(text.size()), &extent);
  return extent.cx;
}

}  // namespace

std::u16string UserHostCompactPath(HDC dc, const std::u16string& path, LONG width) {
  if (Width(dc, path) <= width) return path;
  const size_t lastPart = path.find_last_of(u"\\/");
  if (lastPart == std::u16string::npos) return path;
  const std::u16string tail = kEllipsis + path.substr(lastPart);
  // A longer start never needs less room, so the longest start that fits is found by halving:
  // a few measures of the whole line rather than one for each character.
  size_t fits = 0, tooLong = lastPart + 1;
  while (tooLong - fits > 1) {
    const size_t middle = fits + (tooLong - fits) / 2;
    if (Width(dc, path.substr(0, middle) + tail) <= width) {
      fits = middle;
    } else {
      tooLong = middle;
    }
  }
  // A character beyond the BMP is not split: its first half alone would show as no letter.
  if (fits > 0 && path[fits - 1] >= 0xD800 && path[fits - 1] <= 0xDBFF) --fits;
  return path.substr(0, fits) + tail;
}

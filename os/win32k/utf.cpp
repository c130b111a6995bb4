// Plain UTF transcoding; no locale is involved.
#include "os/win32k/utf.h"

namespace {

// Converts text between UTF-16 and UTF-8, counts characters and compares names by ASCII case. Both
// conversions decode one code point at a time and replace what is malformed, so this encoder is
// handed no surrogate and nothing above U+10FFFF. CharacterAt is more lenient and returns a lone
// surrogate unchanged, which CharacterCount then counts as one character.
void AppendUtf8(char32_t code, std::string& out) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

char16_t FoldAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

}  // namespace

char32_t CharacterAt(const char16_t* text, size_t length, size_t* at) {
  const char32_t unit = text[*at];
  // *at must be below length on entry; the second unit is looked at only if it lies inside the
  // text.
  if (unit >= 0xD800 && unit < 0xDC00 && *at + 1 < length && text[*at + 1] >= 0xDC00 && text[*at + 1] < 0xE000) {
    ++*at;
    // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000 + ((unit - 0xD800) << 10) + (text[*at] - 0xDC00);
  }
  return unit;
}

// Needs a character from 0x10000 up, since the subtraction wraps below that. 0x1F600 gives 0xD800
// + 0x3D = 0xD83D.
char16_t HighSurrogate(char32_t character) { return static_cast<char16_t>(0xD800 + ((character - 0x10000) >> 10)); }

size_t CharacterCount(const char16_t* text, size_t length) {
  size_t count = 0;
  // Called for its effect on i, which it moves to the second unit of a pair.
  for (size_t i = 0; i < length; ++i, ++count) (void)CharacterAt(text, length, &i);
  return count;
}

std::string Utf16ToUtf8(const std::u16string& text) {
  std::string out;
  // A lower bound: each unit yields at least one byte, and a pair yields four.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    AppendUtf8(c, out);
  }
  return out;
}

std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t extra;
    char32_t code;
    if (lead < 0x80) {
      extra = 0;
      code = lead;
    } else if (lead >= 0xC2 && lead < 0xE0) {
      // Leads 0xC0 and 0xC1 are left out, as they could only begin overlong forms of ASCII.
      extra = 1;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      extra = 2;
      code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF5) {
      extra = 3;
      code = lead & 0x07;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // Keeps the loop from reading past the end when the text stops inside a sequence.
    bool valid = i + extra < text.size();
    for (size_t k = 1; valid && k <= extra; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are not characters.
    if (valid && ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
                  (code >= 0xD800 && code < 0xE000)))
      valid = false;
    if (!valid) {
      out.push_back(0xFFFD);
      // Only the lead is skipped, so the bytes after it are looked at afresh: E2 41 gives U+FFFD
      // and then 'A', while a cut E2 82 gives two U+FFFD.
      ++i;
      continue;
    }
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
    i += extra + 1;
  }
  return out;
}

size_t WideLength(const char16_t* text) {
  size_t length = 0;
  // A null pointer counts as an empty string.
  if (text)
    while (text[length]) ++length;
  return length;
}

bool EqualsIgnoringAsciiCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

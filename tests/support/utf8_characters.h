// The characters of a UTF-8 text, one code point each, for the tests that lay out or look up
// text a character at a time (a character beyond the BMP is one, not a pair of halves).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The texts are the tests' own and well formed; a sequence cut short at the end of the text
// gives what its bytes hold.
inline std::vector<char32_t> Utf8Characters(const std::string& text) {
  std::vector<char32_t> characters;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<uint8_t>(text[i]);
    const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    char32_t value = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra && i + size_t(k) < text.size(); ++k) value = (value << 6) | (text[i + size_t(k)] & 0x3F);
    characters.push_back(value);
    i += size_t(1 + extra);
  }
  return characters;
}

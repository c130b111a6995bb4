// Names the tools take without regard to case: "Tray 1", "tray 1" and "TRAY 1" choose alike.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>

namespace foldedtext {

// The text in lower case (ASCII letters; other bytes as they are).
inline std::string Folded(const std::string& text) {
  std::string folded = text;
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

// Whether two texts are the same without regard to case.
inline bool SameFoldedText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace foldedtext

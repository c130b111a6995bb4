// The font-select command (ESC ( s) of a device font's select string, read as the string writes
// it: the match of a fixed-size font takes the height it prints at from it, and the GL/2 labels
// the attributes their SD command carries.
#pragma once

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

// The placeholders a select string holds where the text's own height or pitch goes.
inline constexpr char kHeightPlaceholder[] = "#HEIGHT";
inline constexpr char kWidthPlaceholder[] = "#WIDTH";
inline constexpr char kPitchPlaceholder[] = "#PITCH";

// The placeholder standing at `at` in `text`, or null.
inline const char* SelectPlaceholderAt(const std::string& text, size_t at) {
  for (const char* placeholder : {kHeightPlaceholder, kWidthPlaceholder, kPitchPlaceholder}) {
    if (text.compare(at, std::char_traits<char>::length(placeholder), placeholder) == 0) return placeholder;
  }
  return nullptr;
}

// One parameter: its value as written (a number, a placeholder, or empty) and its letter.
struct SelectParameter {
  std::string value;
  char letter = 0;
};

// The parameters of the ESC ( s command whose ESC stands at `at`, in order, up to the upper-case
// letter (or any byte that is no parameter letter) that ends it, that one included.
inline std::vector<SelectParameter> SelectCommandParameters(const std::string& text, size_t at) {
  std::vector<SelectParameter> parameters;
  for (size_t i = at + 3; i < text.size();) {
    SelectParameter parameter;
    if (const char* placeholder = SelectPlaceholderAt(text, i)) {
      parameter.value = placeholder;
      i += std::char_traits<char>::length(placeholder);
    } else {
      const size_t start = i;
      while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.' ||
                                 text[i] == '-' || text[i] == '+')) {
        ++i;
      }
      parameter.value = text.substr(start, i - start);
    }
    if (i >= text.size()) break;
    parameter.letter = text[i++];
    parameters.push_back(parameter);
    if (parameter.letter < 'a' || parameter.letter > 'z') break;
  }
  return parameters;
}

// What the ESC ( s command of a select string says of the height: nothing, the text's own
// (its placeholder), or a height in points.  A font selected without a height prints at the
// height the text before it left on the printer, so such a string is sent with one.
struct SelectHeight {
  enum Kind { kNone, kText, kNamed } kind = kNone;
  float points = 0.0f;
};

inline SelectHeight SelectStringHeight(const std::string& text) {
  SelectHeight height;
  for (size_t at = text.find("\x1b(s"); at != std::string::npos; at = text.find("\x1b(s", at + 1)) {
    for (const SelectParameter& parameter : SelectCommandParameters(text, at)) {
      if (parameter.letter != 'v' && parameter.letter != 'V') continue;
      if (parameter.value == kHeightPlaceholder) {
        height.kind = SelectHeight::kText;
      } else if (!parameter.value.empty() && !SelectPlaceholderAt(parameter.value, 0)) {
        const float points = std::strtof(parameter.value.c_str(), nullptr);
        if (points > 0.0f) {
          height.kind = SelectHeight::kNamed;
          height.points = points;
        }
      }
    }
  }
  return height;
}

// Random orders of a user's choices, made by trvsettings and as the same clicks on the document
// sheet (trvuihost): each sequence is 2 to 6 choices drawn from the settings trvsettings offers,
// by name or by key path, each with the clicks and selections that make it on the sheet's tabs.
// The large papers, "Print Document On", scaling, pages per sheet, booklets, two-sided printing,
// orientation, trays, resolution and the Quick Sets are drawn most often: their rules bind each
// other (a Quick Set brings a whole set of them at once).  The settings the document sheet has no
// control for (collation, the margins, reverse order, the booklet's sheet order, manual duplex,
// the back cover and its tray where the model offers none, the job's own custom size) are not
// drawn: no click makes them.
//
// The sheet's controls that show a state (check boxes, lists, fields) are set with trvuihost's
// `check` and `set`, which act only where the control does not show the value already, as a
// user who looks first; the radio buttons of the orientation are clicked, and "Rotated" set.
// Two-sided printing names a binding edge, which the sheet's "Flip Pages Up" box shows by the
// orientation: the generator follows the orientation its own choices made.
#pragma once

#include <cctype>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace settingscrossing {

// What a model offers, as trvsettings names it by path: each value's number and name.
struct Offer {
  std::vector<std::pair<int, std::string>> papers;  // the custom size left out
  std::vector<std::pair<int, std::string>> trays;   // automatic selection left out: no sheet list names it
  std::vector<std::string> quickSets;               // as the Quick Sets box lists them
};

// "takes 1 (Letter), 6 (Legal), 2 (Executive), 23 (A4), 25 (B5 (JIS))" read into its pairs.
inline std::vector<std::pair<int, std::string>> ReadTakes(const std::string& message) {
  std::vector<std::pair<int, std::string>> pairs;
  const size_t at = message.find("takes ");
  if (at == std::string::npos) return pairs;
  std::string rest = message.substr(at + 6);
  rest = rest.substr(0, rest.find('\n'));
  size_t i = 0;
  while (i < rest.size()) {
    size_t digits = i;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    if (digits == i || digits + 1 >= rest.size() || rest.compare(digits, 2, " (") != 0) break;
    const int number = std::stoi(rest.substr(i, digits - i));
    size_t end = digits + 2;
    int depth = 1;
    for (; end < rest.size() && depth > 0; ++end) {
      if (rest[end] == '(') ++depth;
      if (rest[end] == ')') --depth;
    }
    pairs.emplace_back(number, rest.substr(digits + 2, end - digits - 3));
    i = end;
    if (rest.compare(i, 2, ", ") == 0) i += 2;
  }
  return pairs;
}

// The names of the quick-set line of `trvsettings --help`: (...): "A", "B", " Factory Defaults".
inline std::vector<std::string> ReadQuickSets(const std::string& help) {
  std::vector<std::string> names;
  const size_t line = help.find("  quick-set (");
  if (line == std::string::npos) return names;
  const size_t end = help.find('\n', line);
  const size_t lists = help.find("): ", line);
  if (lists == std::string::npos || lists > end) return names;
  for (size_t at = help.find('"', lists); at < end; at = help.find('"', at)) {
    const size_t close = help.find('"', at + 1);
    if (close == std::string::npos || close > end) break;
    names.push_back(help.substr(at + 1, close - at - 1));
    at = close + 1;
  }
  return names;
}

inline bool IsLargePaper(const std::string& name) { return name == "A3" || name == "Tabloid" || name == "11x17"; }

// One choice: trvsettings' words (one, or a booklet's two) and the sheet's lines.
struct Choice {
  std::vector<std::string> words;
  std::string clicks;
};

struct Sequence {
  std::vector<std::string> words;
  std::string script;  // trvuihost's, ending with OK
  std::string Describe() const {
    std::string text;
    for (const std::string& word : words) text += " '" + word + "'";
    return text;
  }
};

class Generator {
 public:
  Generator(const Offer& offer, uint32_t seed) : offer_(offer), random_(seed) {}

  Sequence Next() {
    Sequence sequence;
    sequence.script = "answer-boxes\n";
    angle_ = 0;
    const int count = Between(2, 6);
    for (int i = 0; i < count; ++i) {
      const Choice choice = Draw();
      for (const std::string& word : choice.words) sequence.words.push_back(word);
      sequence.script += choice.clicks;
    }
    sequence.script += "ok\n";
    return sequence;
  }

 private:
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool ByPath() { return Between(0, 1) == 1; }
  template <class T>
  const T& Pick(const std::vector<T>& list) {
    return list[size_t(Between(0, int(list.size()) - 1))];
  }
  static std::string Quote(const std::string& text) { return "\"" + text + "\""; }

  Choice Draw() {
    // Weights: the settings whose rules bind each other come up most.
    static const std::vector<std::pair<const char*, int>> kinds = {
        {"paper", 6},      {"fit-to", 3},    {"scale", 3},       {"pages-per-sheet", 3},
        {"booklet", 3},    {"duplex", 3},    {"orientation", 3}, {"source", 2},
        {"resolution", 2}, {"copies", 1},    {"fit-scale", 1},   {"page-borders", 1},
        {"page-order", 1}, {"quick-set", 3}, {"paper-type", 2},  {"render-mode", 1},
    };
    int total = 0;
    for (const auto& kind : kinds) total += kind.second;
    int roll = Between(0, total - 1);
    std::string kind;
    for (const auto& entry : kinds) {
      if (roll < entry.second) {
        kind = entry.first;
        break;
      }
      roll -= entry.second;
    }
    Choice choice;
    if (kind == "paper") {
      std::vector<std::pair<int, std::string>> large;
      for (const auto& paper : offer_.papers) {
        if (IsLargePaper(paper.second)) large.push_back(paper);
      }
      const auto& paper = !large.empty() && Between(0, 1) == 1 ? Pick(large) : Pick(offer_.papers);
      // The sheet's list names a paper of two names (11x17 and Tabloid) by one: it is chosen by
      // its code, the list's item data.
      choice.words = {ByPath() ? "362/260=" + std::to_string(paper.first) : "paper=" + paper.second};
      choice.clicks = "tab \"Paper\"\nselect 2015 data=" + std::to_string(paper.first) + "\n";
    } else if (kind == "fit-to") {
      std::vector<std::pair<int, std::string>> fit;
      for (const auto& paper : offer_.papers) {
        if (!IsLargePaper(paper.second)) fit.push_back(paper);
      }
      const auto& paper = Pick(fit);
      const bool path = ByPath();
      choice.words = {path ? "362/272=" + std::to_string(paper.first) : "fit-to=" + paper.second};
      choice.clicks = "tab \"Effects\"\ncheck 6024 on\nset 6033 data=" + std::to_string(paper.first) + "\n";
    } else if (kind == "fit-scale") {
      const bool on = Between(0, 1) == 1;
      choice.words = {ByPath() ? std::string("362/271=") + (on ? "1" : "0")
                               : std::string("fit-scale=") + (on ? "on" : "off")};
      choice.clicks = std::string("tab \"Effects\"\ncheck 6034 ") + (on ? "on" : "off") + "\n";
    } else if (kind == "scale") {
      const int percent = Pick(std::vector<int>{25, 50, 80, 100, 100, 150, 400});
      choice.words = {(ByPath() ? "362/269=" : "scale=") + std::to_string(percent)};
      choice.clicks = "tab \"Effects\"\nset 6021 " + Quote(std::to_string(percent)) + "\n";
    } else if (kind == "pages-per-sheet") {
      const int pages = Pick(std::vector<int>{1, 1, 2, 4, 6, 9, 16, 3});
      choice.words = {(ByPath() ? "362/329/266=" : "pages-per-sheet=") + std::to_string(pages)};
      choice.clicks = "tab \"Finishing\"\nset 3015 " + Quote(std::to_string(pages)) + "\n";
    } else if (kind == "page-borders") {
      const bool on = Between(0, 1) == 1;
      choice.words = {ByPath() ? std::string("362/329/267=") + (on ? "1" : "0")
                               : std::string("page-borders=") + (on ? "on" : "off")};
      choice.clicks = std::string("tab \"Finishing\"\ncheck 3019 ") + (on ? "on" : "off") + "\n";
    } else if (kind == "page-order") {
      // The orders every locale's list holds.
      const int order = Between(0, 1);
      choice.words = {ByPath() ? "362/329/268=" + std::to_string(order)
                               : std::string("page-order=") + (order == 0 ? "right-then-down" : "down-then-right")};
      choice.clicks = "tab \"Finishing\"\nset 3041 data=" + std::to_string(order) + "\n";
    } else if (kind == "booklet") {
      // The list's entries: each a binding edge with the booklet's paper (Letter 1, Legal 6,
      // A4 23), or off.
      struct Entry {
        int index;
        int edge;
        int paper;
        const char* paperName;
      };
      static const std::vector<Entry> entries = {{0, 0, 0, ""},       {1, 1, 1, "Letter"}, {3, 1, 23, "A4"},
                                                 {5, 2, 1, "Letter"}, {7, 2, 23, "A4"},    {9, 1, 6, "Legal"},
                                                 {10, 2, 6, "Legal"}};
      const Entry& entry = Pick(entries);
      const bool path = ByPath();
      static const char* const edges[] = {"off", "left-binding", "right-binding"};
      choice.words = {path ? "362/279=" + std::to_string(entry.edge) : std::string("booklet=") + edges[entry.edge]};
      if (entry.edge != 0) {
        choice.words.push_back(path ? "362/280=" + std::to_string(entry.paper)
                                    : std::string("booklet-paper=") + entry.paperName);
      }
      choice.clicks = "tab \"Finishing\"\nset 3025 data=" + std::to_string(entry.index) + "\n";
      // A booklet needs two-sided printing: mostly it was chosen just before.
      if (entry.edge != 0 && Between(0, 3) != 0) {
        choice.words.insert(choice.words.begin(), ByPath() ? "362/253=2" : "duplex=long");
        const bool flip = !(angle_ == 0 || angle_ == 180);
        choice.clicks =
            std::string("tab \"Finishing\"\ncheck 3011 on\ncheck 3012 ") + (flip ? "on" : "off") + "\n" + choice.clicks;
      }
    } else if (kind == "duplex") {
      // 0 none, 2 long, 1 short; "Flip Pages Up" shows the short edge upright, the long one
      // turned.
      const int mode = Between(0, 2);
      static const char* const names[] = {"none", "short", "long"};
      choice.words = {ByPath() ? "362/253=" + std::to_string(mode) : std::string("duplex=") + names[mode]};
      const bool upright = angle_ == 0 || angle_ == 180;
      choice.clicks = "tab \"Finishing\"\n";
      if (mode == 0) {
        choice.clicks += "check 3011 off\n";
      } else {
        const bool flip = mode == 1 ? upright : !upright;
        choice.clicks += std::string("check 3011 on\ncheck 3012 ") + (flip ? "on" : "off") + "\n";
      }
    } else if (kind == "orientation") {
      const int angle = Pick(std::vector<int>{0, 90, 180, 270});
      static const char* const names[] = {"portrait", "landscape"};
      const bool path = ByPath();
      const bool named = angle == 0 || angle == 90;
      choice.words = {path || !named ? (path ? "362/265=" : "orientation=") + std::to_string(angle)
                                     : std::string("orientation=") + names[angle / 90]};
      const bool landscape = angle == 90 || angle == 270;
      const bool rotated = angle >= 180;
      choice.clicks = std::string("tab \"Basics\"\nclick ") + (landscape ? "1032" : "1031") + "\ncheck 1033 " +
                      (rotated ? "on" : "off") + "\n";
      angle_ = angle;
    } else if (kind == "source") {
      const auto& tray = Pick(offer_.trays);
      choice.words = {ByPath() ? "364/258=" + std::to_string(tray.first) : "source=" + tray.second};
      choice.clicks = "tab \"Paper\"\nset 2020 data=" + std::to_string(tray.first) + "\n";
    } else if (kind == "resolution") {
      // The Details dialog's list names each resolution by its index: 1200 dpi 1, 600 dpi 2,
      // 300 dpi 3.
      const int dpi = Pick(std::vector<int>{300, 600, 1200});
      const int index = dpi == 1200 ? 1 : dpi == 600 ? 2 : 3;
      choice.words = {"resolution=" + std::to_string(dpi)};
      choice.clicks = "tab \"Finishing\"\nclick 3034\nset 9009 data=" + std::to_string(index) + "\nok\n";
    } else if (kind == "quick-set" && !offer_.quickSets.empty()) {
      // Chosen from the box of any document tab; trvsettings takes the name in any case and
      // without the spaces around it.
      const std::string& name = Pick(offer_.quickSets);
      std::string typed = name;
      if (Between(0, 3) == 0) {
        typed = typed.substr(typed.find_first_not_of(' '));
        for (char& c : typed) c = char(std::tolower(static_cast<unsigned char>(c)));
      }
      choice.words = {(ByPath() ? "364/376=" : "quick-set=") + typed};
      static const char* const tabs[] = {"Basics", "Paper", "Finishing", "Effects"};
      choice.clicks = std::string("tab \"") + tabs[Between(0, 3)] + "\"\nselect 1011 " + Quote(name) + "\n";
      // The model's sets are all portrait.
      angle_ = 0;
    } else if (kind == "paper-type") {
      // The types the Paper tab's "Optimize for" list offers: each with its media-type code and
      // the list's item data.
      struct Type {
        const char* name;
        int code;
        int item;
      };
      static const std::vector<Type> types = {{"Plain", 1, 11102},  {"Transparency", 4, 11105}, {"Labels", 6, 11107},
                                              {"Bond", 7, 11108},   {"Card Stock", 10, 11111},  {"Rough", 11, 11112},
                                              {"Heavy", 17, 11119}, {"Envelope", 16, 11123},    {"Thin", 26, 11132}};
      const Type& type = Pick(types);
      choice.words = {ByPath() ? "362/907=" + std::to_string(type.code) : std::string("paper-type=") + type.name};
      choice.clicks = "tab \"Paper\"\nselect 2018 data=" + std::to_string(type.item) + "\n";
    } else if (kind == "render-mode") {
      // The Details dialog's radio buttons, 9021 to 9024 in the order of the modes.
      const int mode = Between(0, 3);
      static const char* const names[] = {"auto", "direct", "graphics-as-raster", "page-as-raster"};
      choice.words = {ByPath() ? "364/255=" + std::to_string(mode) : std::string("render-mode=") + names[mode]};
      choice.clicks = "tab \"Finishing\"\nclick 3034\ncheck " + std::to_string(9021 + mode) + " on\nok\n";
    } else {
      const int copies = Between(1, 5);
      choice.words = {(ByPath() ? "364/291=" : "copies=") + std::to_string(copies)};
      choice.clicks = "tab \"Basics\"\nset 1021 " + Quote(std::to_string(copies)) + "\n";
    }
    return choice;
  }

  const Offer& offer_;
  std::mt19937 random_;
  int angle_ = 0;  // the orientation the sequence's own choices left
};

}  // namespace settingscrossing

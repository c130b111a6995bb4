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
//
// A booklet's binding and paper are one entry of the Booklet Printing list, which trvsettings
// takes apart: the paper is given before the binding with other choices between (it waits for
// the binding), after it (it changes the entry's paper, where the sheet selects the entry
// again), or the binding is chosen twice (it keeps the paper named); the sheet selects the
// entry where trvsettings makes it.  Scales, copies and pages per sheet are drawn at and past
// the edges of the model's ranges, by name and by key path: trvsettings refuses a value past
// an edge, which the sheet's box makes its edge.
//
// With `full` (the long runs), the sheet also saves custom papers in its Custom... dialog, which
// trvsettings names as the job's custom size: the DEVMODEs differ (a form, a custom size) but
// the jobs must not; and trvsettings' DEVMODE is edited as an application edits one (public
// paper and form name, orientation, scale, copies), which must print as the sheet opened on it
// and closed with OK leaves it.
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
  // The ranges --help gives: the scale's, the copies' and the pages per sheet.
  std::pair<int, int> scale{25, 400};
  std::pair<int, int> copies{1, 999};
  std::pair<int, int> pagesPerSheet{1, 16};
};

// The range of a --help line "  NAME...: LOW to HIGH..."; `fallback` without one.
inline std::pair<int, int> ReadRange(const std::string& help, const std::string& name, std::pair<int, int> fallback) {
  const size_t line = help.find("\n  " + name + " (");
  const size_t plain = help.find("\n  " + name + ":");
  const size_t at = line != std::string::npos ? line : plain;
  if (at == std::string::npos) return fallback;
  const size_t colon = help.find(": ", at);
  const size_t end = help.find('\n', at + 1);
  if (colon == std::string::npos || colon > end) return fallback;
  const std::string values = help.substr(colon + 2, end - colon - 2);
  const size_t to = values.find(" to ");
  if (to == std::string::npos || values.empty() || values[0] < '0' || values[0] > '9') return fallback;
  return {std::atoi(values.c_str()), std::atoi(values.c_str() + to + 4)};
}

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

// An application's edit of a DEVMODE's public part: each field with its dmFields bit.
struct Edit {
  bool on = false;
  uint16_t paper = 0;   // dmPaperSize, 0: left as it is
  std::u16string form;  // dmFormName, with its bit when not empty
  uint16_t orientation = 0;
  uint16_t scale = 0;
  uint16_t copies = 0;
  std::string Describe() const {
    std::string text = " edited:";
    if (paper) text += " dmPaperSize " + std::to_string(paper);
    if (!form.empty()) text += " dmFormName " + std::string(form.begin(), form.end());
    if (orientation) text += " dmOrientation " + std::to_string(orientation);
    if (scale) text += " dmScale " + std::to_string(scale);
    if (copies) text += " dmCopies " + std::to_string(copies);
    return text;
  }
};

struct Sequence {
  std::vector<std::string> words;
  std::string script;  // trvuihost's, ending with OK
  // A value past a range's edge: trvsettings refuses it; the sheet's box makes the edge.
  bool pastEdge = false;
  // The sheet saves a custom paper in the printer's store: its DEVMODE names the form where
  // trvsettings' names the job's custom size, and only the jobs are compared.
  bool savesPaper = false;
  Edit edit;
  std::string Describe() const {
    std::string text;
    for (const std::string& word : words) text += " '" + word + "'";
    return text + (edit.on ? edit.Describe() : std::string());
  }
};

class Generator {
 public:
  // `paperName` names the custom papers the sheet saves (unique among the sequences that share
  // a printer's store).
  Generator(const Offer& offer, uint32_t seed, bool full = false, const std::string& paperName = "Saved")
      : offer_(offer), random_(seed), full_(full), paperName_(paperName) {}

  Sequence Next() {
    Sequence sequence;
    sequence.script = "answer-boxes\n";
    angle_ = 0;
    lastEdge_ = 0;
    bindingNamed_ = false;
    pastEdge_ = false;
    saves_ = 0;
    const int count = Between(2, 6);
    for (int i = 0; i < count; ++i) {
      const Choice choice = Draw(true);
      for (const std::string& word : choice.words) sequence.words.push_back(word);
      sequence.script += choice.clicks;
    }
    sequence.script += "ok\n";
    sequence.pastEdge = pastEdge_;
    sequence.savesPaper = saves_ > 0;
    if (full_ && Between(0, 5) == 0) sequence.edit = DrawEdit();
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

  // A value of the range: mostly one of `usual`; now and then an edge, one past it, or `far`.
  int RangeValue(std::pair<int, int> range, const std::vector<int>& usual, int far) {
    if (Between(0, 5) != 0) return Pick(usual);
    const int value = Pick(std::vector<int>{range.first - 1, range.first, range.second, range.second + 1, far});
    pastEdge_ = pastEdge_ || value < range.first || value > range.second;
    return value;
  }

  // The booklet list's entries: each a binding edge with the booklet's paper (Letter 1, Legal
  // 6, A4 23), or off.
  struct Entry {
    int index;
    int edge;
    int paper;
    const char* paperName;
  };
  static const std::vector<Entry>& Entries() {
    static const std::vector<Entry> entries = {{0, 0, 0, ""},       {1, 1, 1, "Letter"}, {3, 1, 23, "A4"},
                                               {5, 2, 1, "Letter"}, {7, 2, 23, "A4"},    {9, 1, 6, "Legal"},
                                               {10, 2, 6, "Legal"}};
    return entries;
  }
  static const Entry& EntryOf(int edge, int paper) {
    for (const Entry& entry : Entries()) {
      if (entry.edge == edge && entry.paper == paper) return entry;
    }
    return Entries().front();
  }
  std::string BindingWord(int edge, bool path) {
    static const char* const edges[] = {"off", "left-binding", "right-binding"};
    return path ? "362/279=" + std::to_string(edge) : std::string("booklet=") + edges[edge];
  }
  std::string PaperWord(const Entry& entry) {
    return ByPath() ? "362/280=" + std::to_string(entry.paper) : std::string("booklet-paper=") + entry.paperName;
  }
  static std::string Select(const Entry& entry) {
    return "tab \"Finishing\"\nset 3025 data=" + std::to_string(entry.index) + "\n";
  }
  // Two-sided printing before a booklet, mostly.
  void AddDuplex(Choice& choice) {
    if (Between(0, 3) == 0) return;
    choice.words.push_back(ByPath() ? "362/253=2" : "duplex=long");
    const bool flip = !(angle_ == 0 || angle_ == 180);
    choice.clicks += std::string("tab \"Finishing\"\ncheck 3011 on\ncheck 3012 ") + (flip ? "on" : "off") + "\n";
  }
  // One or two other choices, none of them a booklet's.
  void AddBetween(Choice& choice) {
    for (int n = Between(1, 2); n > 0; --n) {
      const Choice other = Draw(false);
      choice.words.insert(choice.words.end(), other.words.begin(), other.words.end());
      choice.clicks += other.clicks;
    }
  }

  Choice DrawBooklet() {
    const Entry& entry = Pick(Entries());
    const bool path = ByPath();
    Choice choice;
    // 0 the binding and the paper together; 1 the paper first, other choices between; 2 the
    // paper again later; 3 the binding chosen again later.
    int form = entry.edge == 0 ? 0 : Between(0, 3);
    // A paper named after "Off" alone has no binding to take: the list cannot make it.
    if (form == 1 && bindingNamed_ && lastEdge_ == 0) form = 0;
    if (form == 1) {
      choice.words.push_back(PaperWord(entry));
      // After a binding was named the paper changes the booklet's entry where it stands.
      if (bindingNamed_) choice.clicks += Select(EntryOf(lastEdge_, entry.paper));
      AddBetween(choice);
      AddDuplex(choice);
      choice.words.push_back(BindingWord(entry.edge, path));
      choice.clicks += Select(entry);
    } else {
      AddDuplex(choice);
      choice.words.push_back(BindingWord(entry.edge, path));
      if (entry.edge != 0) choice.words.push_back(PaperWord(entry));
      choice.clicks += Select(entry);
    }
    bindingNamed_ = true;
    if (entry.edge != 0) lastEdge_ = entry.edge;
    if (form == 2) {
      AddBetween(choice);
      const Entry& later = EntryOf(entry.edge, Pick(std::vector<int>{1, 6, 23}));
      choice.words.push_back(PaperWord(later));
      choice.clicks += Select(later);
    } else if (form == 3) {
      AddBetween(choice);
      choice.words.push_back(BindingWord(entry.edge, ByPath()));
      choice.clicks += Select(entry);
    }
    return choice;
  }

  // A custom paper saved in the Paper tab's Custom... dialog (inches there), which trvsettings
  // names as the job's custom size in tenths of a millimetre.
  Choice DrawSavedPaper() {
    struct Size {
      const char* width;
      const char* length;
      int tenthsWidth;
      int tenthsLength;
    };
    static const std::vector<Size> sizes = {{"5.5", "9", 1397, 2286},
                                            {"4", "6", 1016, 1524},
                                            {"5", "7", 1270, 1778},
                                            {"8", "10", 2032, 2540},
                                            {"3.5", "5.5", 889, 1397}};
    const Size& size = Pick(sizes);
    Choice choice;
    const bool path = ByPath();
    choice.words = {path ? "362/260=16384" : "paper=custom",
                    (path ? "362/1260=" : "width=") + std::to_string(size.tenthsWidth),
                    (path ? "362/1261=" : "length=") + std::to_string(size.tenthsLength)};
    const std::string name = paperName_ + std::string(1, char('a' + saves_++));
    choice.clicks = "tab \"Paper\"\nclick 2016\ntype 2050 " + Quote(name) + "\ntype 11411 " + Quote(size.width) +
                    "\nleave 11411\ntype 11421 " + Quote(size.length) + "\nleave 11421\nclick 2051\nclick 8\n";
    return choice;
  }

  // An application's edit of the public part, over whatever the blob holds.
  Edit DrawEdit() {
    struct Paper {
      uint16_t code;
      const char16_t* form;
    };
    static const std::vector<Paper> papers = {
        {1, u"Letter"}, {5, u"Legal"}, {7, u"Executive"}, {9, u"A4"}, {11, u"A5"}};
    Edit edit;
    edit.on = true;
    if (Between(0, 3) != 0) {
      const Paper& paper = Pick(papers);
      edit.paper = paper.code;
      if (Between(0, 1) == 1) edit.form = paper.form;
    }
    if (Between(0, 1) == 1) edit.orientation = uint16_t(Between(1, 2));
    if (Between(0, 2) == 0) edit.scale = uint16_t(Pick(std::vector<int>{10, 50, 100, 150, 400}));
    if (Between(0, 2) == 0) edit.copies = uint16_t(Pick(std::vector<int>{1, 2, 3, 999}));
    return edit;
  }

  Choice Draw(bool bookletToo) {
    // Weights: the settings whose rules bind each other come up most.
    static const std::vector<std::pair<const char*, int>> kinds = {
        {"paper", 6},       {"fit-to", 3},       {"scale", 3},      {"pages-per-sheet", 3}, {"booklet", 3},
        {"duplex", 3},      {"orientation", 3},  {"source", 2},     {"resolution", 2},      {"copies", 1},
        {"fit-scale", 1},   {"page-borders", 1}, {"page-order", 1}, {"quick-set", 3},       {"paper-type", 2},
        {"render-mode", 1}, {"saved-paper", 2},
    };
    int total = 0;
    for (const auto& kind : kinds) total += kind.second;
    std::string kind;
    do {
      int roll = Between(0, total - 1);
      for (const auto& entry : kinds) {
        if (roll < entry.second) {
          kind = entry.first;
          break;
        }
        roll -= entry.second;
      }
    } while ((kind == "booklet" && !bookletToo) || (kind == "saved-paper" && !full_));
    if (kind == "booklet") return DrawBooklet();
    if (kind == "saved-paper") return DrawSavedPaper();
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
      // 10 %: the sheet's box makes the range's smallest of it.
      const int percent = RangeValue(offer_.scale, {25, 50, 80, 100, 100, 150, 400}, 10);
      choice.words = {(ByPath() ? "362/269=" : "scale=") + std::to_string(percent)};
      choice.clicks = "tab \"Effects\"\nset 6021 " + Quote(std::to_string(percent)) + "\n";
    } else if (kind == "pages-per-sheet") {
      const int pages = RangeValue(offer_.pagesPerSheet, {1, 1, 2, 4, 6, 9, 16, 3}, 99);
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
      const int copies = RangeValue(offer_.copies, {1, 2, 3, 4, 5}, 9999);
      choice.words = {(ByPath() ? "364/291=" : "copies=") + std::to_string(copies)};
      choice.clicks = "tab \"Basics\"\nset 1021 " + Quote(std::to_string(copies)) + "\n";
    }
    return choice;
  }

  const Offer& offer_;
  std::mt19937 random_;
  bool full_ = false;
  std::string paperName_;
  int angle_ = 0;              // the orientation the sequence's own choices left
  int lastEdge_ = 0;           // the booklet binding last named, 0 none
  bool bindingNamed_ = false;  // a booklet binding (off too) was named
  bool pastEdge_ = false;
  int saves_ = 0;  // custom papers saved so far
};

}  // namespace settingscrossing

// Font files for the text command: a path is opened and its first bytes read, so that a missing,
// unreadable or foreign file is refused with the reason; a family is asked of fontconfig, which
// answers with the installed faces, of which the one nearest the asked style (fontconfig's own
// syntax, "DejaVu Sans:bold"; else the upright regular one) is taken.  A family an earlier run
// found is answered from the user's family table while fontconfig's files are unchanged, without
// loading fontconfig at all.
#include "tools/trvhost/font_lookup.h"

#include "tools/trvhost/family_table.h"

#include <fontconfig/fontconfig.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace trvhost {

namespace {

std::string Refusal(const std::string& named, const std::string& reason) {
  return "cannot use the font \"" + named + "\": " + reason;
}

// fontconfig's calls, the library loaded when the first family is asked for: a run whose fonts
// are all named by path never maps it, nor the XML parser under it, which would otherwise cost
// every run's start-up their loading and relocation.
struct FontconfigCalls {
  decltype(&::FcInitLoadConfigAndFonts) InitLoadConfigAndFonts = nullptr;
  decltype(&::FcConfigDestroy) ConfigDestroy = nullptr;
  decltype(&::FcConfigGetConfigFiles) ConfigGetConfigFiles = nullptr;
  decltype(&::FcConfigGetFontDirs) ConfigGetFontDirs = nullptr;
  decltype(&::FcConfigSubstitute) ConfigSubstitute = nullptr;
  decltype(&::FcDefaultSubstitute) DefaultSubstitute = nullptr;
  decltype(&::FcFontMatch) FontMatch = nullptr;
  decltype(&::FcFontList) FontList = nullptr;
  decltype(&::FcFontSetDestroy) FontSetDestroy = nullptr;
  decltype(&::FcNameConstant) NameConstant = nullptr;
  decltype(&::FcNameParse) NameParse = nullptr;
  decltype(&::FcObjectSetBuild) ObjectSetBuild = nullptr;
  decltype(&::FcObjectSetDestroy) ObjectSetDestroy = nullptr;
  decltype(&::FcPatternBuild) PatternBuild = nullptr;
  decltype(&::FcPatternCreate) PatternCreate = nullptr;
  decltype(&::FcPatternDestroy) PatternDestroy = nullptr;
  decltype(&::FcPatternGetInteger) PatternGetInteger = nullptr;
  decltype(&::FcPatternGetString) PatternGetString = nullptr;
  decltype(&::FcStrListNext) StrListNext = nullptr;
  decltype(&::FcStrListDone) StrListDone = nullptr;
  decltype(&::FcFontSort) FontSort = nullptr;
  decltype(&::FcPatternGetCharSet) PatternGetCharSet = nullptr;
  decltype(&::FcPatternGetBool) PatternGetBool = nullptr;
  decltype(&::FcCharSetHasChar) CharSetHasChar = nullptr;
};

// Set once, under the answers' lock, by LoadFontconfig; every call below runs under that lock
// too, or at exit.
const FontconfigCalls* fc = nullptr;

// Guards fontconfig's calls and the answers kept from them; jobs on threads share them.
std::mutex& AnswersLock() {
  static std::mutex lock;
  return lock;
}

template <class Call>
bool Bind(void* library, const char* name, Call* call, std::string* missing) {
  *call = reinterpret_cast<Call>(dlsym(library, name));
  if (*call == nullptr && missing->empty()) *missing = name;
  return *call != nullptr;
}

// The library is kept loaded to the end of the run (the configuration read with it is released
// at exit); false with the reason when it cannot be loaded.
bool LoadFontconfig(std::string* reason) {
  static bool tried = false;
  static std::string failure;
  static FontconfigCalls calls;
  if (!tried) {
    tried = true;
    void* library = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* error = dlerror();
      failure = "fontconfig could not be loaded (" + std::string(error ? error : "libfontconfig.so.1") + ")";
    } else {
      std::string missing;
      bool all = Bind(library, "FcInitLoadConfigAndFonts", &calls.InitLoadConfigAndFonts, &missing);
      all &= Bind(library, "FcConfigDestroy", &calls.ConfigDestroy, &missing);
      all &= Bind(library, "FcConfigGetConfigFiles", &calls.ConfigGetConfigFiles, &missing);
      all &= Bind(library, "FcConfigGetFontDirs", &calls.ConfigGetFontDirs, &missing);
      all &= Bind(library, "FcConfigSubstitute", &calls.ConfigSubstitute, &missing);
      all &= Bind(library, "FcDefaultSubstitute", &calls.DefaultSubstitute, &missing);
      all &= Bind(library, "FcFontMatch", &calls.FontMatch, &missing);
      all &= Bind(library, "FcFontList", &calls.FontList, &missing);
      all &= Bind(library, "FcFontSetDestroy", &calls.FontSetDestroy, &missing);
      all &= Bind(library, "FcNameConstant", &calls.NameConstant, &missing);
      all &= Bind(library, "FcNameParse", &calls.NameParse, &missing);
      all &= Bind(library, "FcObjectSetBuild", &calls.ObjectSetBuild, &missing);
      all &= Bind(library, "FcObjectSetDestroy", &calls.ObjectSetDestroy, &missing);
      all &= Bind(library, "FcPatternBuild", &calls.PatternBuild, &missing);
      all &= Bind(library, "FcPatternCreate", &calls.PatternCreate, &missing);
      all &= Bind(library, "FcPatternDestroy", &calls.PatternDestroy, &missing);
      all &= Bind(library, "FcPatternGetInteger", &calls.PatternGetInteger, &missing);
      all &= Bind(library, "FcPatternGetString", &calls.PatternGetString, &missing);
      all &= Bind(library, "FcStrListNext", &calls.StrListNext, &missing);
      all &= Bind(library, "FcStrListDone", &calls.StrListDone, &missing);
      all &= Bind(library, "FcFontSort", &calls.FontSort, &missing);
      all &= Bind(library, "FcPatternGetCharSet", &calls.PatternGetCharSet, &missing);
      all &= Bind(library, "FcPatternGetBool", &calls.PatternGetBool, &missing);
      all &= Bind(library, "FcCharSetHasChar", &calls.CharSetHasChar, &missing);
      if (all) {
        fc = &calls;
      } else {
        failure = "the fontconfig library has no " + missing;
      }
    }
  }
  if (fc == nullptr) *reason = failure;
  return fc != nullptr;
}

// The first four bytes of a TrueType, OpenType or collection file.
bool IsFontSignature(const unsigned char* b) {
  const uint32_t tag = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  return tag == 0x00010000u || tag == 0x74727565u /* true */ || tag == 0x4F54544Fu /* OTTO */ ||
         tag == 0x74746366u /* ttcf */;
}

bool CheckFile(const std::string& path, std::string* message) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    *message = Refusal(path, std::strerror(errno));
    return false;
  }
  if (S_ISDIR(status.st_mode)) {
    *message = Refusal(path, "it is a folder, not a font file");
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *message = Refusal(path, std::strerror(errno));
    return false;
  }
  unsigned char head[4] = {};
  const size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  if (got != sizeof head || !IsFontSignature(head)) {
    *message = Refusal(path, "not a TrueType or OpenType font file");
    return false;
  }
  return true;
}

struct FontSetOwner {
  FcFontSet* set = nullptr;
  ~FontSetOwner() {
    if (set) fc->FontSetDestroy(set);
  }
};

// Every installed face whose family is `family` (fontconfig compares without regard to case),
// or every face when `family` is empty.
FcFontSet* ListFaces(FcConfig* config, const std::string& family) {
  FcPattern* pattern = family.empty() ? fc->PatternCreate()
                                      : fc->PatternBuild(nullptr, FC_FAMILY, FcTypeString,
                                                         reinterpret_cast<const FcChar8*>(family.c_str()), nullptr);
  FcObjectSet* objects =
      fc->ObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_FONTFORMAT, nullptr);
  FcFontSet* set = pattern && objects ? fc->FontList(config, pattern, objects) : nullptr;
  if (objects) fc->ObjectSetDestroy(objects);
  if (pattern) fc->PatternDestroy(pattern);
  return set;
}

// The style a family is asked in: upright regular of normal width unless the name says else.
struct FaceStyle {
  int weight = FC_WEIGHT_REGULAR;
  int slant = FC_SLANT_ROMAN;
  int width = FC_WIDTH_NORMAL;
};

// "DejaVu Sans:bold:italic" and the like, read as fontconfig reads a font name; false when the
// name does not read as one or names no family.
bool ParseFontName(const std::string& named, std::string* family, FaceStyle* style) {
  FcPattern* pattern = fc->NameParse(reinterpret_cast<const FcChar8*>(named.c_str()));
  if (pattern == nullptr) return false;
  FcChar8* name = nullptr;
  const bool namesFamily = fc->PatternGetString(pattern, FC_FAMILY, 0, &name) == FcResultMatch && name;
  if (namesFamily) *family = reinterpret_cast<const char*>(name);
  (void)fc->PatternGetInteger(pattern, FC_WEIGHT, 0, &style->weight);
  (void)fc->PatternGetInteger(pattern, FC_SLANT, 0, &style->slant);
  (void)fc->PatternGetInteger(pattern, FC_WIDTH, 0, &style->width);
  fc->PatternDestroy(pattern);
  return namesFamily;
}

// The first word after the family that fontconfig does not know as a style ("bolt" in "DejaVu
// Sans:bolt"), which it would pass over in silence; empty when every word is known.  Elements
// written as name=value are fontconfig's to read.
std::string UnknownStyleWord(const std::string& named) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < named.size(); ++i) {
    if (named[i] == '\\' && i + 1 < named.size()) {
      parts.back() += named[++i];
    } else if (named[i] == ':') {
      parts.emplace_back();
    } else {
      parts.back() += named[i];
    }
  }
  for (size_t k = 1; k < parts.size(); ++k) {
    if (parts[k].empty() || parts[k].find('=') != std::string::npos) continue;
    int value = 0;
    if (!fc->NameConstant(reinterpret_cast<const FcChar8*>(parts[k].c_str()), &value)) return parts[k];
  }
  return std::string();
}

// The families fontconfig's configuration puts in the place of `family` when it is not
// installed (its metric twins: "Liberation Sans" for "Arial"), nearest first.  The families its
// rules add to any name whatever (the default sans-serif faces) are none of them.
std::vector<std::string> SubstituteFamilies(FcConfig* config, const std::string& family) {
  auto substituted = [config](const std::string& name) {
    std::vector<std::string> names;
    FcPattern* pattern =
        fc->PatternBuild(nullptr, FC_FAMILY, FcTypeString, reinterpret_cast<const FcChar8*>(name.c_str()), nullptr);
    if (pattern == nullptr) return names;
    if (fc->ConfigSubstitute(config, pattern, FcMatchPattern)) {
      FcChar8* value = nullptr;
      for (int i = 1; fc->PatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch && value; ++i) {
        names.emplace_back(reinterpret_cast<const char*>(value));
      }
    }
    fc->PatternDestroy(pattern);
    return names;
  };
  const std::vector<std::string> anyName = substituted("trvhost no such family");
  std::vector<std::string> own;
  for (const std::string& name : substituted(family)) {
    if (std::find(anyName.begin(), anyName.end(), name) == anyName.end()) own.push_back(name);
  }
  // The one fontconfig itself would show (fc-match), weighing its rules' bindings, goes first.
  FcPattern* pattern =
      fc->PatternBuild(nullptr, FC_FAMILY, FcTypeString, reinterpret_cast<const FcChar8*>(family.c_str()), nullptr);
  if (pattern && fc->ConfigSubstitute(config, pattern, FcMatchPattern)) {
    fc->DefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = fc->FontMatch(config, pattern, &result);
    FcChar8* name = nullptr;
    if (match && fc->PatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name) {
      const auto at = std::find(own.begin(), own.end(), std::string(reinterpret_cast<const char*>(name)));
      if (at != own.end()) std::rotate(own.begin(), at, at + 1);
    }
    if (match) fc->PatternDestroy(match);
  }
  if (pattern) fc->PatternDestroy(pattern);
  return own;
}

// How far a face is from the style asked for; the nearest is taken.
int DistanceFromStyle(FcPattern* face, const FaceStyle& wanted) {
  int weight = FC_WEIGHT_REGULAR;
  int slant = FC_SLANT_ROMAN;
  int width = FC_WIDTH_NORMAL;
  (void)fc->PatternGetInteger(face, FC_WEIGHT, 0, &weight);
  (void)fc->PatternGetInteger(face, FC_SLANT, 0, &slant);
  (void)fc->PatternGetInteger(face, FC_WIDTH, 0, &width);
  return std::abs(weight - wanted.weight) + 10 * std::abs(slant - wanted.slant) + std::abs(width - wanted.width);
}

// fontconfig's configuration and its list of faces, read when the first family is asked for
// and kept for the run (reading them is most of a look-up's cost).  Called under the answers'
// lock (FindFamilyOnce).
FcConfig* RunConfiguration() {
  struct Owner {
    bool read = false;
    FcConfig* config = nullptr;
    ~Owner() {
      if (config) fc->ConfigDestroy(config);
    }
  };
  static Owner owner;
  if (!owner.read) {
    owner.read = true;
    owner.config = fc->InitLoadConfigAndFonts();
  }
  return owner.config;
}

// The files the run's configuration was read from and the folders its faces were listed from:
// what a family's answer holds for.  Empty when fontconfig could not read its configuration.
const std::vector<std::string>& RunSources() {
  static bool listed = false;
  static std::vector<std::string> sources;
  if (!listed) {
    listed = true;
    FcConfig* config = RunConfiguration();
    if (config == nullptr) return sources;
    for (FcStrList* list : {fc->ConfigGetConfigFiles(config), fc->ConfigGetFontDirs(config)}) {
      if (list == nullptr) continue;
      while (FcChar8* path = fc->StrListNext(list)) sources.emplace_back(reinterpret_cast<const char*>(path));
      fc->StrListDone(list);
    }
  }
  return sources;
}

// Whether fontconfig lists the face in a format the driver reads (TrueType, or OpenType with
// TrueType or CFF outlines); a face it names no format for is let through to the file check.
bool IsTrueTypeFace(FcPattern* face, std::string* format) {
  FcChar8* name = nullptr;
  if (fc->PatternGetString(face, FC_FONTFORMAT, 0, &name) != FcResultMatch || name == nullptr) return true;
  *format = reinterpret_cast<const char*>(name);
  return *format == "TrueType" || *format == "CFF";
}

// The edit distance of two names without regard to case, for the names nearest a mistyped one.
size_t NameDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      const bool same =
          std::tolower(static_cast<unsigned char>(a[i - 1])) == std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The few installed families nearest `family`, nearest first.
std::string NearestFamilies(const std::set<std::string>& families, const std::string& family) {
  constexpr size_t kShown = 5;
  std::vector<std::pair<size_t, std::string>> ranked;
  for (const std::string& name : families) ranked.emplace_back(NameDistance(family, name), name);
  std::sort(ranked.begin(), ranked.end());
  std::string list;
  for (size_t i = 0; i < ranked.size() && i < kShown; ++i) {
    list += (list.empty() ? "\"" : ", \"") + ranked[i].second + "\"";
  }
  return list;
}

bool FindFamily(const std::string& named, FontFile* file, std::string* message) {
  std::string reason;
  if (!LoadFontconfig(&reason)) {
    *message = Refusal(named, reason);
    return false;
  }
  std::string family = named;
  FaceStyle style;
  if (named.find(':') != std::string::npos && !ParseFontName(named, &family, &style)) {
    *message = Refusal(named, "not a family with a style as fontconfig writes it, \"DejaVu Sans:bold\"");
    return false;
  }
  if (const std::string word = UnknownStyleWord(named); !word.empty()) {
    *message = Refusal(named, "the style \"" + word +
                                  "\" is unknown to fontconfig; a style is a word such as bold, italic, light or "
                                  "condensed, \"DejaVu Sans:bold:italic\"");
    return false;
  }
  FcConfig* config = RunConfiguration();
  if (config == nullptr) {
    *message = Refusal(family, "fontconfig could not read its configuration");
    return false;
  }
  bool found = false;
  {
    std::string otherFormat;  // of a face of the family the driver cannot read
    // The face of `name` nearest the style, when it has one the driver reads.
    auto take = [&](const std::string& name) {
      FontSetOwner faces{ListFaces(config, name)};
      FcPattern* best = nullptr;
      int bestDistance = 0;
      std::string bestPath;
      for (int i = 0; faces.set && i < faces.set->nfont; ++i) {
        FcPattern* face = faces.set->fonts[i];
        FcChar8* path = nullptr;
        if (fc->PatternGetString(face, FC_FILE, 0, &path) != FcResultMatch || path == nullptr) continue;
        if (!IsTrueTypeFace(face, &otherFormat)) continue;
        const int distance = DistanceFromStyle(face, style);
        const std::string candidate(reinterpret_cast<const char*>(path));
        // Equal faces in several files: the first path in order, so that the choice is stable.
        if (best == nullptr || distance < bestDistance || (distance == bestDistance && candidate < bestPath)) {
          best = face;
          bestDistance = distance;
          bestPath = candidate;
        }
      }
      if (best == nullptr) return false;
      int index = 0;
      (void)fc->PatternGetInteger(best, FC_INDEX, 0, &index);
      file->path = bestPath;
      file->face = unsigned(std::max(index, 0));
      return true;
    };
    found = take(family);
    const std::string ownFormat = otherFormat;
    if (!found && ownFormat.empty()) {
      // Not installed, but fontconfig has a stand-in of the same metrics, as the desktop would
      // show: it prints, and the user is told.
      for (const std::string& substitute : SubstituteFamilies(config, family)) {
        if (!take(substitute)) continue;
        found = true;
        file->note = "no font family \"" + family + "\" is installed; fontconfig's substitute \"" + substitute +
                     "\" prints in its place";
        break;
      }
    }
    otherFormat = ownFormat;
    if (found) {
      // The face is in *file.
    } else if (!otherFormat.empty()) {
      *message = Refusal(named, "fontconfig lists the family's faces as " + otherFormat +
                                    " fonts, not TrueType or OpenType, which the driver prints; name a TrueType family "
                                    "(fc-list :fontformat=TrueType family lists them)");
    } else {
      FontSetOwner all{ListFaces(config, "")};
      std::set<std::string> families;
      for (int i = 0; all.set && i < all.set->nfont; ++i) {
        FcChar8* name = nullptr;
        if (fc->PatternGetString(all.set->fonts[i], FC_FAMILY, 0, &name) == FcResultMatch && name) {
          families.insert(reinterpret_cast<const char*>(name));
        }
      }
      const std::string nearest = NearestFamilies(families, family);
      std::string reason = "no installed font family has this name";
      reason += nearest.empty() ? std::string("; none is installed") : "; the nearest are " + nearest;
      // "DejaVu Sans Bold": the style is not part of the family's name.
      if (named.find(':') == std::string::npos) reason += "; a style goes after a colon, \"DejaVu Sans:bold\"";
      *message = Refusal(named, reason + " (fc-list : family lists every family)");
    }
  }
  return found;
}

// Reading fontconfig's configuration and listing its faces costs milliseconds, far more than a
// text command: each family is asked once a run and its answer, found or not, kept.  Jobs on
// threads share the answers.  A family found is kept in the user's table for the runs after; a
// table answer whose file no longer reads as a font is asked of fontconfig again.
bool FindFamilyOnce(const std::string& family, FontFile* file, std::string* message) {
  struct Answer {
    bool found = false;
    FontFile file;
    std::string message;
  };
  static std::map<std::string, Answer> answers;
  static FamilyTable table(FamilyTableFolder());
  std::lock_guard<std::mutex> hold(AnswersLock());
  auto at = answers.find(family);
  if (at == answers.end()) {
    Answer answer;
    std::string unusable;
    if (table.Find(family, &answer.file) && CheckFile(answer.file.path, &unusable)) {
      answer.found = true;
    } else {
      answer.file = FontFile();
      answer.found = FindFamily(family, &answer.file, &answer.message);
      // A substitute is asked again each run, so that each run says so.
      if (answer.found && answer.file.note.empty()) (void)table.Keep(family, answer.file, RunSources());
    }
    at = answers.emplace(family, std::move(answer)).first;
  }
  if (at->second.found) {
    *file = at->second.file;
    at->second.file.note.clear();  // said once a run
  } else {
    *message = at->second.message;
  }
  return at->second.found;
}

// The installed faces in the order fontconfig would fall back through them for text asked in
// `named` (a family with its style, as fontconfig writes it): the family's own faces first, then
// the others by their likeness, as any program on the desktop finds a face for a letter its font
// lacks.  Only the faces the driver prints are kept (scalable TrueType or OpenType outlines, no
// colour bitmaps).  Sorted once a run for each name; called under the answers' lock.
struct FallbackFace {
  FontFile file;
  std::string family;
  FcCharSet* characters = nullptr;  // owned by the sorted set, which is kept for the run
};

const std::vector<FallbackFace>& FallbackOrder(const std::string& named) {
  static std::map<std::string, std::vector<FallbackFace>> orders;
  static std::deque<FontSetOwner> kept;  // never moved: each destroys its set once
  const auto known = orders.find(named);
  if (known != orders.end()) return known->second;
  std::vector<FallbackFace>& order = orders[named];
  FcConfig* config = RunConfiguration();
  FcPattern* pattern = config ? fc->NameParse(reinterpret_cast<const FcChar8*>(named.c_str())) : nullptr;
  if (pattern == nullptr) return order;
  FcFontSet* sorted = nullptr;
  if (fc->ConfigSubstitute(config, pattern, FcMatchPattern)) {
    fc->DefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    sorted = fc->FontSort(config, pattern, FcTrue, nullptr, &result);
  }
  fc->PatternDestroy(pattern);
  if (sorted == nullptr) return order;
  kept.emplace_back();
  kept.back().set = sorted;
  for (int i = 0; i < sorted->nfont; ++i) {
    FcPattern* face = sorted->fonts[i];
    FallbackFace candidate;
    FcChar8* path = nullptr;
    FcChar8* family = nullptr;
    FcBool scalable = FcFalse;
    FcBool colour = FcFalse;
    std::string format;
    if (fc->PatternGetString(face, FC_FILE, 0, &path) != FcResultMatch || path == nullptr) continue;
    if (fc->PatternGetCharSet(face, FC_CHARSET, 0, &candidate.characters) != FcResultMatch) continue;
    if (fc->PatternGetBool(face, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) continue;
    if (fc->PatternGetBool(face, FC_COLOR, 0, &colour) == FcResultMatch && colour) continue;
    if (!IsTrueTypeFace(face, &format) || format.empty()) continue;
    int index = 0;
    (void)fc->PatternGetInteger(face, FC_INDEX, 0, &index);
    candidate.file.path = reinterpret_cast<const char*>(path);
    candidate.file.face = unsigned(std::max(index, 0));
    if (fc->PatternGetString(face, FC_FAMILY, 0, &family) == FcResultMatch && family) {
      candidate.family = reinterpret_cast<const char*>(family);
    }
    order.push_back(std::move(candidate));
  }
  return order;
}

}  // namespace

bool FindFaceWithCharacter(const std::string& named, char32_t character, FontFile* file, std::string* family) {
  std::lock_guard<std::mutex> hold(AnswersLock());
  std::string reason;
  if (!LoadFontconfig(&reason)) return false;
  // Each letter once a run: a page of text asks for the same few again and again.
  static std::map<std::pair<std::string, char32_t>, const FallbackFace*> answers;
  const auto key = std::make_pair(named, character);
  auto at = answers.find(key);
  if (at == answers.end()) {
    const FallbackFace* found = nullptr;
    for (const FallbackFace& face : FallbackOrder(named)) {
      if (fc->CharSetHasChar(face.characters, character)) {
        found = &face;
        break;
      }
    }
    at = answers.emplace(key, found).first;
  }
  if (at->second == nullptr) return false;
  *file = at->second->file;
  *family = at->second->family;
  return true;
}

bool FindFontFile(const std::string& named, FontFile* file, std::string* message) {
  *file = FontFile();
  if (named.empty()) {
    *message = "cannot use the font \"\": no font file or family is named";
    return false;
  }
  if (named.find('/') == std::string::npos)
    return FindFamilyOnce(named, file, message) && CheckFile(file->path, message);
  if (!CheckFile(named, message)) return false;
  file->path = named;
  return true;
}

}  // namespace trvhost

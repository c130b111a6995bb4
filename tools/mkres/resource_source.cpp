/*
 * Reads a line-based text into a ResourceBundle and stops at the first error. ReadResourceSource
 * cuts each line into tokens and hands them to one SourceReader, which checks the fields and
 * stores each finished resource straight in the caller's bundle, so a failed read can leave it
 * partly filled. An open dialog changes how lines are read: until its `end`, they go to
 * DialogLine. Version details gather in the reader over several lines, so Finish has to run after
 * the last one to put the version block in the bundle.
 */
#include "tools/mkres/resource_source.h"

#include "os/win32/resources.h"
#include "os/win32/version.h"
#include "os/win32k/utf.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

namespace {

struct Token {
  std::string text;
  // Tells "12" from 12: numbers refuse a quoted token and texts require one. It also lets an empty
  // text count as a field.
  bool quoted = false;
};

// Splits a line into words and quoted texts; false for an unterminated text or bad escape.
bool Tokenise(const std::string& line, std::vector<Token>& tokens) {
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // Only a '#' where a token would begin starts a comment; in a#b or inside quotes it is an
    // ordinary character.
    if (c == '#') break;
    Token token;
    if (c != '"') {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') token.text += line[i++];
      tokens.push_back(token);
      continue;
    }
    token.quoted = true;
    for (++i;; ++i) {
      if (i >= line.size()) return false;
      if (line[i] == '"') break;
      if (line[i] != '\\') {
        token.text += line[i];
        continue;
      }
      if (++i >= line.size()) return false;
      switch (line[i]) {
        case '"':
          token.text += '"';
          break;
        case '\\':
          token.text += '\\';
          break;
        case 'n':
          token.text += '\n';
          break;
        case 't':
          token.text += '\t';
          break;
        default:
          return false;
      }
    }
    // Steps past the closing quote. No blank is needed after it, so "a""b" gives two tokens.
    ++i;
    tokens.push_back(token);
  }
  return true;
}

// Parses the whole token or fails: 12x is refused because parsing stops at the x. The range check
// lets callers narrow the value with a plain cast.
bool Number(const Token& token, long long minimum, long long maximum, long long& value) {
  if (token.quoted || token.text.empty()) return false;
  // strtoll sets errno on overflow but does not clear it on success, so an older error would
  // refuse a good number.
  errno = 0;
  char* end = nullptr;
  value = std::strtoll(token.text.c_str(), &end, 0);
  return errno == 0 && *end == '\0' && value >= minimum && value <= maximum;
}

bool Version(const Token& token, DWORD& high, DWORD& low) {
  unsigned parts[4];
  char extra;
  if (token.quoted ||
      std::sscanf(token.text.c_str(), "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3], &extra) != 4)
    return false;
  for (unsigned part : parts) {
    if (part > 0xFFFF) return false;
  }
  high = parts[0] << 16 | parts[1];
  low = parts[2] << 16 | parts[3];
  return true;
}

bool ReadImage(const std::string& folder, const Token& token, std::vector<uint8_t>& png) {
  if (token.text.empty()) return false;
  std::string path = token.text[0] == '/' ? token.text : folder + "/" + token.text;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  png.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Decoding is only a check; the caller gets the file's bytes as they were read.
  Win32Image image;
  return !in.bad() && DecodePng(png, image);
}

class SourceReader {
 public:
  SourceReader(std::string folder, ResourceBundle& bundle) : folder_(std::move(folder)), bundle_(bundle) {}

  // Reads one line's tokens; false with the reason.
  bool Line(const std::vector<Token>& t, std::string& why) {
    if (t.empty()) return true;
    const std::string& word = t[0].text;
    // Tested before the other words, so a `string` line inside a dialog is an error there and not
    // a new resource.
    if (dialog_) return DialogLine(t, why);
    long long id = 0;
    if (word == "string") {
      if (t.size() != 3 || !Number(t[1], 0, 0xFFFF, id) || !t[2].quoted) return Why(why, "string ID \"text\"");
      // emplace keeps the first entry and reports false for a repeated id; Why then sets the
      // reason and supplies the false result.
      return bundle_.strings.emplace(static_cast<UINT>(id), Utf8ToUtf16(t[2].text)).second || Why(why, "repeated id");
    }
    if (word == "bitmap" || word == "icon") {
      std::vector<uint8_t> png;
      if (t.size() != 3 || !Number(t[1], 0, 0xFFFF, id)) return Why(why, word + " ID FILE.png");
      if (!ReadImage(folder_, t[2], png)) return Why(why, "not a PNG picture: " + t[2].text);
      // Each kind has its own map, so a bitmap and an icon may share an id.
      auto& images = word == "bitmap" ? bundle_.bitmaps : bundle_.icons;
      return images.emplace(static_cast<UINT>(id), png).second || Why(why, "repeated id");
    }
    if (word == "cursor") {
      CursorImage cursor;
      long long x = 0, y = 0;
      if (t.size() != 5 || !Number(t[1], 0, 0xFFFF, id) || !Number(t[3], SHRT_MIN, SHRT_MAX, x) ||
          !Number(t[4], SHRT_MIN, SHRT_MAX, y))
        return Why(why, "cursor ID FILE.png HOTX HOTY");
      if (!ReadImage(folder_, t[2], cursor.png)) return Why(why, "not a PNG picture: " + t[2].text);
      cursor.hotspotX = static_cast<SHORT>(x);
      cursor.hotspotY = static_cast<SHORT>(y);
      return bundle_.cursors.emplace(static_cast<UINT>(id), cursor).second || Why(why, "repeated id");
    }
    if (word == "version") {
      if (t.size() != 3 || versionSet_ || !Version(t[1], version_.fileVersionHigh, version_.fileVersionLow) ||
          !Version(t[2], version_.productVersionHigh, version_.productVersionLow))
        return Why(why, "version a.b.c.d a.b.c.d, once");
      versionSet_ = true;
      return true;
    }
    if (word == "translation") {
      long long language = 0, codePage = 0;
      if (t.size() != 3 || !Number(t[1], 0, 0xFFFF, language) || !Number(t[2], 0, 0xFFFF, codePage))
        return Why(why, "translation LANGUAGE CODEPAGE");
      version_.translations.push_back({static_cast<WORD>(language), static_cast<WORD>(codePage)});
      return true;
    }
    if (word == "dialog") return DialogStart(t, why);
    return Why(why, "unknown word: " + word);
  }

  // Finishes the bundle; false when a dialog is left open.
  bool Finish(std::string& why) {
    if (dialog_) return Why(why, "dialog without end");
    // Translations alone are enough to produce a version block; with neither word the bundle's
    // version is left alone.
    if (versionSet_ || !version_.translations.empty()) {
      if (version_.translations.size() > 1000) return Why(why, "too many translations");
      bundle_.version = MakeVersionBlock(version_);
    }
    return true;
  }

 private:
  static bool Why(std::string& why, const std::string& text) {
    why = text;
    return false;
  }

  bool DialogStart(const std::vector<Token>& t, std::string& why) {
    long long v[8];
    long long size = 0;
    // The count is checked first because the later steps index up to t[11]; once `good` is false,
    // nothing more is parsed. In v, 0 is the id, 1 to 4 the position and size, 5 to 7 the styles
    // and help id.
    bool good = t.size() == 12 && Number(t[1], 0, 0xFFFF, v[0]);
    for (int i = 0; good && i < 4; ++i) good = Number(t[2 + i], SHRT_MIN, SHRT_MAX, v[1 + i]);
    for (int i = 0; good && i < 3; ++i) good = Number(t[6 + i], 0, UINT32_MAX, v[5 + i]);
    good = good && t[9].quoted && t[10].quoted && Number(t[11], 0, 0xFFFF, size);
    if (!good) return Why(why, "dialog ID X Y CX CY STYLE EXSTYLE HELPID \"Title\" \"Font\" POINTSIZE");
    dialogId_ = static_cast<UINT>(v[0]);
    dialog_.reset(new DialogTemplate());
    dialog_->x = static_cast<SHORT>(v[1]);
    dialog_->y = static_cast<SHORT>(v[2]);
    dialog_->cx = static_cast<SHORT>(v[3]);
    dialog_->cy = static_cast<SHORT>(v[4]);
    dialog_->style = static_cast<DWORD>(v[5]);
    dialog_->extendedStyle = static_cast<DWORD>(v[6]);
    dialog_->helpId = static_cast<DWORD>(v[7]);
    dialog_->title = Utf8ToUtf16(t[9].text);
    dialog_->fontFace = Utf8ToUtf16(t[10].text);
    dialog_->pointSize = static_cast<WORD>(size);
    return true;
  }

  bool DialogLine(const std::vector<Token>& t, std::string& why) {
    if (t[0].text == "end" && t.size() == 1) {
      // The dialog enters the bundle only here, so a repeated dialog id is reported at its `end`
      // line. The reset returns the reader to ordinary lines.
      bool added = bundle_.dialogs.emplace(dialogId_, *dialog_).second;
      dialog_.reset();
      return added || Why(why, "repeated id");
    }
    long long v[8];
    // Unlike resource ids, a control id is signed and 32 bits wide, so -1 is accepted.
    bool good = t[0].text == "control" && t.size() == 11 && Number(t[1], INT32_MIN, INT32_MAX, v[0]) && t[2].quoted &&
                t[3].quoted;
    for (int i = 0; good && i < 4; ++i) good = Number(t[4 + i], SHRT_MIN, SHRT_MAX, v[1 + i]);
    long long styles[3];
    for (int i = 0; good && i < 3; ++i) good = Number(t[8 + i], 0, UINT32_MAX, styles[i]);
    if (!good) return Why(why, "control ID \"Class\" \"Text\" X Y CX CY STYLE EXSTYLE HELPID, or end");
    DialogControl control;
    control.id = static_cast<int32_t>(v[0]);
    control.className = Utf8ToUtf16(t[2].text);
    control.text = Utf8ToUtf16(t[3].text);
    control.x = static_cast<SHORT>(v[1]);
    control.y = static_cast<SHORT>(v[2]);
    control.cx = static_cast<SHORT>(v[3]);
    control.cy = static_cast<SHORT>(v[4]);
    control.style = static_cast<DWORD>(styles[0]);
    control.extendedStyle = static_cast<DWORD>(styles[1]);
    control.helpId = static_cast<DWORD>(styles[2]);
    dialog_->controls.push_back(control);
    return true;
  }

  std::string folder_;
  ResourceBundle& bundle_;
  // Non-null exactly while a dialog is open, which is what Line and Finish test.
  std::unique_ptr<DialogTemplate> dialog_;
  UINT dialogId_ = 0;
  VersionBlockInfo version_;
  bool versionSet_ = false;
};

}  // namespace

bool ReadResourceSource(const std::string& path, ResourceBundle& bundle, std::string& error) {
  bundle = ResourceBundle();
  // A folder opens as a stream that reads as empty: it would make an empty bundle.
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    error = path + ": it is a folder, not a resource source";
    return false;
  }
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  size_t slash = path.rfind('/');
  // Images are looked up beside the source: res/a.txt gives "res" and a.txt gives ".". For /a.txt
  // the folder is empty, and ReadImage's added slash makes it the root.
  SourceReader reader(slash == std::string::npos ? "." : path.substr(0, slash), bundle);
  std::string line, why;
  for (int number = 1; std::getline(in, line); ++number) {
    std::vector<Token> tokens;
    if (!Tokenise(line, tokens)) why = "unterminated text or unknown escape";
    // `why` is still empty here unless Tokenise failed, since the loop goes on only after a line
    // that set no reason.
    if (why.empty() && reader.Line(tokens, why)) continue;
    error = path + ":" + std::to_string(number) + ": " + why;
    return false;
  }
  // getline also stops on a read error, which must not pass for the end of the file.
  if (in.bad()) {
    error = path + ": cannot be read";
    return false;
  }
  if (reader.Finish(why)) return true;
  error = path + ": " + why;
  return false;
}

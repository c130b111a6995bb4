// The table is text in records of a line each, every name and path written as its length in
// bytes, a colon and the bytes, so that any byte a path may hold reads back as it was:
//
//   trvhost font families 1
//   source 23:/etc/fonts/fonts.conf 2049.1311.2760.1700000000.123456789.33188
//   source 24:/root/.local/share/fonts -
//   env 15:FONTCONFIG_FILE
//   env 10:HOME=/root
//   answer 0 11:DejaVu Sans 47:/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
//
// A source's state is its device, inode, size, modification time and mode, or "-" when it does
// not exist; an environment variable fontconfig reads is written "NAME=value", or "NAME" when
// unset.  The first line names the format and the way a face is chosen from a family; a change
// to either changes it, so that no run takes another's answers.
#include "tools/trvhost/family_table.h"

#include "tools/lib/host_files.h"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

namespace trvhost {
namespace {

const char kHeader[] = "trvhost font families 1\n";
const char kFileName[] = "font-families";
// A table holds a few families and a few hundred folders; anything far larger is not one.
constexpr size_t kLargestTable = 4u << 20;

// The variables that move fontconfig's files: where its configuration, fonts and caches are.
const char* const kEnvironment[] = {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME",
                                    "XDG_CONFIG_HOME", "XDG_DATA_HOME",   "XDG_DATA_DIRS",      "XDG_CACHE_HOME"};

std::string Counted(const std::string& text) { return std::to_string(text.size()) + ":" + text; }

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// The configuration a user may add later, which fontconfig lists only once it exists: its
// appearance changes the folder that holds it or the path itself.
std::vector<std::string> UserConfigurationPaths() {
  std::vector<std::string> paths;
  const std::string home = Variable("HOME");
  std::string configHome = Variable("XDG_CONFIG_HOME");
  if (configHome.empty() && !home.empty()) configHome = home + "/.config";
  if (!configHome.empty()) paths.push_back(configHome + "/fontconfig");
  if (!home.empty()) {
    paths.push_back(home + "/.fonts.conf");
    paths.push_back(home + "/.fonts.conf.d");
  }
  return paths;
}

std::string StateOf(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return "-";
  return std::to_string(status.st_dev) + "." + std::to_string(status.st_ino) + "." + std::to_string(status.st_size) +
         "." + std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec) + "." +
         std::to_string(status.st_mode);
}

// Reads the records back; every read checks what is left, so a cut or altered file fails
// rather than reads beyond its end.
class Reader {
 public:
  explicit Reader(const std::string& text) : text_(text) {}

  bool AtEnd() const { return at_ == text_.size(); }
  // The record's kind: the word up to the first space.
  bool Word(std::string* word) {
    const size_t space = text_.find(' ', at_);
    if (space == std::string::npos || space == at_) return false;
    *word = text_.substr(at_, space - at_);
    at_ = space + 1;
    return true;
  }
  bool Number(size_t* value, size_t largest) {
    size_t digits = 0;
    *value = 0;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
      if (++digits > 10) return false;
      *value = *value * 10 + size_t(text_[at_++] - '0');
    }
    return digits > 0 && *value <= largest;
  }
  bool CountedText(std::string* value) {
    size_t length = 0;
    if (!Number(&length, text_.size()) || !Take(':') || text_.size() - at_ < length) return false;
    *value = text_.substr(at_, length);
    at_ += length;
    return true;
  }
  // The rest of the line, without its end.
  bool Rest(std::string* value) {
    const size_t end = text_.find('\n', at_);
    if (end == std::string::npos) return false;
    *value = text_.substr(at_, end - at_);
    at_ = end;
    return true;
  }
  bool Take(char expected) {
    if (at_ >= text_.size() || text_[at_] != expected) return false;
    ++at_;
    return true;
  }

 private:
  const std::string& text_;
  size_t at_ = 0;
};

// The table's sources and answers; false for anything that is not a whole table.
bool ParseTable(const std::string& text, std::vector<std::string>* sources, std::string* stamp,
                std::map<std::string, FontFile>* answers) {
  const std::string header(kHeader);
  if (text.compare(0, header.size(), header) != 0) return false;
  const std::string body = text.substr(header.size());
  Reader reader(body);
  while (!reader.AtEnd()) {
    std::string kind;
    if (!reader.Word(&kind)) return false;
    if (kind == "source") {
      std::string path;
      std::string state;
      if (!reader.CountedText(&path) || !reader.Take(' ') || !reader.Rest(&state) || !reader.Take('\n')) return false;
      sources->push_back(path);
      *stamp += "source " + Counted(path) + " " + state + "\n";
    } else if (kind == "env") {
      std::string variable;
      if (!reader.CountedText(&variable) || !reader.Take('\n')) return false;
      *stamp += "env " + Counted(variable) + "\n";
    } else if (kind == "answer") {
      size_t face = 0;
      std::string named;
      FontFile file;
      if (!reader.Number(&face, 0xFFFF) || !reader.Take(' ') || !reader.CountedText(&named) || !reader.Take(' ') ||
          !reader.CountedText(&file.path) || !reader.Take('\n') || file.path.empty()) {
        return false;
      }
      file.face = unsigned(face);
      (*answers)[named] = file;
    } else {
      return false;
    }
  }
  return true;
}

// The table's text, when it is a regular file of a table's size.  A FIFO or a folder in its
// place is no table: it is passed over rather than read (a FIFO's read would wait).
bool ReadTable(const std::string& path, std::string* text) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  return !error && size <= kLargestTable && hostfiles::ReadFile(path, text);
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += size_t(wrote);
  }
  return true;
}

// The folder and its parent, made for the user alone when missing.
bool MakeFolder(const std::string& folder) {
  const size_t slash = folder.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    const std::string parent = folder.substr(0, slash);
    if (mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

FamilyTable::FamilyTable(std::string folder) : folder_(std::move(folder)) {}

std::string FamilyTable::FileIn(const std::string& folder) { return folder + "/" + kFileName; }

void FamilyTable::ReadOnce() {
  if (read_) return;
  read_ = true;
  if (folder_.empty()) return;
  std::string text;
  std::vector<std::string> sources;
  std::string stamp;
  std::map<std::string, FontFile> answers;
  if (!ReadTable(FileIn(folder_), &text) || !ParseTable(text, &sources, &stamp, &answers)) return;
  // The answers hold while every source and variable reads as it did when they were found.
  if (sources.empty() || SourcesStamp(sources) != stamp) return;
  stamp_ = std::move(stamp);
  answers_ = std::move(answers);
}

bool FamilyTable::Find(const std::string& named, FontFile* file) {
  ReadOnce();
  const auto at = answers_.find(named);
  if (at == answers_.end()) return false;
  *file = at->second;
  return true;
}

bool FamilyTable::Keep(const std::string& named, const FontFile& file, const std::vector<std::string>& sources) {
  if (folder_.empty() || sources.empty()) return false;
  ReadOnce();
  const std::string stamp = SourcesStamp(sources);
  if (stamp != stamp_) {
    answers_.clear();
    stamp_ = stamp;
  }
  answers_[named] = file;
  std::string text = kHeader + stamp_;
  for (const auto& answer : answers_) {
    text += "answer " + std::to_string(answer.second.face) + " " + Counted(answer.first) + " " +
            Counted(answer.second.path) + "\n";
  }
  // Written beside the table and renamed over it, so that a run reading it at the same time
  // sees the old table or the new, never a part.
  if (!MakeFolder(folder_)) return false;
  std::string temporary = FileIn(folder_) + ".XXXXXX";
  const int fd = mkstemp(&temporary[0]);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, text);
  const bool closed = close(fd) == 0;
  if (!written || !closed || rename(temporary.c_str(), FileIn(folder_).c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

std::string FamilyTableFolder() {
  const std::string cache = Variable("XDG_CACHE_HOME");
  if (!cache.empty() && cache[0] == '/') return cache + "/trvhost";
  const std::string home = Variable("HOME");
  if (!home.empty() && home[0] == '/') return home + "/.cache/trvhost";
  return std::string();
}

std::string SourcesStamp(const std::vector<std::string>& sources) {
  std::vector<std::string> paths = sources;
  for (std::string& path : UserConfigurationPaths()) paths.push_back(std::move(path));
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  std::string stamp;
  for (const std::string& path : paths) stamp += "source " + Counted(path) + " " + StateOf(path) + "\n";
  for (const char* name : kEnvironment) {
    const char* value = std::getenv(name);
    stamp += "env " + Counted(value ? std::string(name) + "=" + value : std::string(name)) + "\n";
  }
  return stamp;
}

}  // namespace trvhost

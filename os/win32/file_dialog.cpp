// The file dialog of comdlg32, answered by the host as a user would answer it.  The dialog
// checks the answer as its own list box would hold it: a user picks among the files shown, so
// a name that is not offered (hidden, filtered out, missing) is refused rather than returned.
#include "os/win32/commdlg.h"

#include "os/win32/files.h"
#include "os/win32/handles.h"
#include "os/win32/threads.h"
#include "os/win32/window_table.h"
#include "os/win32k/utf.h"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <set>

namespace {

// What the host has queued and what the dialogs have logged. The lock guards both members, and it
// is not recursive: a function that holds it must release it before calling Record.
struct Host {
  std::mutex lock;
  std::map<DWORD, std::deque<FileDialogAnswer>> answers;  // by the thread that shows the dialog
  std::vector<FileDialogRecord> records;
};

// Allocated once and never deleted, so it stays usable while other static objects are destroyed at
// exit.
Host& TheHost() {
  static Host* host = new Host;
  return *host;
}

// One value per thread, so a dialog on one thread does not change what CommDlgExtendedError
// answers on another.
thread_local DWORD lastError = 0;

// The display texts and patterns of a filter list, in pairs; an odd text at the end is dropped.
std::vector<std::u16string> ReadFilters(LPCWSTR list) {
  std::vector<std::u16string> filters;
  if (!list) return filters;
  // Each text ends in a NUL and an empty text ends the list, so the step is the length plus one.
  for (const char16_t* at = list; *at; at += WideLength(at) + 1) filters.emplace_back(at);
  if (filters.size() % 2) filters.pop_back();
  return filters;
}

// Cuts the pattern half of a filter at the semicolons and trims spaces: "*.inf; *.ini" gives
// "*.inf" and "*.ini". Parts that are empty or all spaces are dropped, so the result can be empty,
// and then OfferedFiles offers nothing.
std::vector<std::u16string> SplitPatterns(const std::u16string& patterns) {
  std::vector<std::u16string> parts;
  size_t start = 0;
  while (start <= patterns.size()) {
    size_t end = patterns.find(u';', start);
    if (end == std::u16string::npos) end = patterns.size();
    std::u16string part = patterns.substr(start, end - start);
    size_t first = part.find_first_not_of(u' ');
    size_t last = part.find_last_not_of(u' ');
    if (first != std::u16string::npos) parts.push_back(part.substr(first, last - first + 1));
    start = end + 1;
  }
  return parts;
}

bool IsFolder(const std::u16string& folder) {
  struct stat info;
  return ::stat(Utf16ToUtf8(folder).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::u16string CurrentFolder() {
  char buffer[4096];
  return ::getcwd(buffer, sizeof buffer) ? Utf8ToUtf16(buffer) : std::u16string(u".");
}

// The regular files of the folder that match one of the patterns and are not hidden, in name
// order.
std::vector<std::u16string> OfferedFiles(const std::u16string& folder, const std::vector<std::u16string>& patterns) {
  // A set, because a file may match several patterns: "a.txt" under "*.txt" and "a*" is offered
  // once. It also gives the name order.
  std::set<std::u16string> names;
  for (const std::u16string& pattern : patterns) {
    std::u16string path = folder + u"/" + pattern;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(path.c_str(), &found);
    // A pattern without matches ends only its own search; the remaining patterns are still tried.
    if (search == InvalidHandleValue()) continue;
    do {
      // In a do-while, continue jumps to the condition, so FindNextFileW still moves on past a
      // skipped entry.
      if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN)) continue;
      names.insert(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  return std::vector<std::u16string>(names.begin(), names.end());
}

// The offered file that the name means (letter case ignored, as the dialog's list compares);
// empty when none.
std::u16string Offered(const std::vector<std::u16string>& offered, const std::u16string& name) {
  for (const std::u16string& file : offered) {
    // Answers the spelling found in the folder, not the one the host typed, because the path built
    // from it must open on a file system that tells letter cases apart.
    if (EqualsIgnoringAsciiCase(file, name)) return file;
  }
  return std::u16string();
}

void Record(const FileDialogRecord& record) {
  Host& host = TheHost();
  std::lock_guard<std::mutex> guard(host.lock);
  host.records.push_back(record);
}

// Checks the user's answer and writes it into the caller's record; the failure code, or 0.
DWORD Answer(OPENFILENAMEW* ofn, const FileDialogAnswer& answer, const std::vector<std::u16string>& filters,
             FileDialogRecord& record) {
  const UINT filterCount = UINT(filters.size() / 2);
  // An index of 0 in the answer means the user left the filter the dialog opened with.
  const UINT filterIndex = answer.filterIndex ? answer.filterIndex : record.filterIndex;
  if (filterCount > 0 && (filterIndex < 1 || filterIndex > filterCount)) {
    record.refusal = "the dialog has no filter " + std::to_string(filterIndex);
    return FNERR_INVALIDFILENAME;
  }
  std::u16string folder = answer.folder;
  if (folder.empty()) {
    // The folder comes from the answer, then from the caller's initial directory, then from the
    // process's current folder.
    folder = ofn->lpstrInitialDir && *ofn->lpstrInitialDir ? std::u16string(ofn->lpstrInitialDir) : CurrentFolder();
  }
  while (folder.size() > 1 && folder.back() == u'/') folder.pop_back();
  record.folder = folder;
  if (!IsFolder(folder)) {
    record.refusal = "there is no folder " + Utf16ToUtf8(folder);
    return FNERR_INVALIDFILENAME;
  }
  // Filters count from 1 and take two texts each, so filter 2 has its patterns at filters[3].
  // Without filters "*" offers every file that is not hidden. The list is stored in the record
  // before the names are checked, so a refused answer still shows what was on offer.
  record.offered = OfferedFiles(
      folder, filterCount ? SplitPatterns(filters[2 * (filterIndex - 1) + 1]) : std::vector<std::u16string>{u"*"});
  if (answer.names.empty()) {
    record.refusal = "no file was chosen";
    return FNERR_INVALIDFILENAME;
  }
  if (answer.names.size() > 1 && !(ofn->Flags & OFN_ALLOWMULTISELECT)) {
    record.refusal = "the dialog lets the user choose one file only";
    return FNERR_INVALIDFILENAME;
  }
  std::vector<std::u16string> names;
  for (const std::u16string& name : answer.names) {
    std::u16string file = Offered(record.offered, name);
    if (file.empty()) {
      record.refusal = "the dialog does not offer " + Utf16ToUtf8(name) + " in " + Utf16ToUtf8(folder);
      return FNERR_INVALIDFILENAME;
    }
    names.push_back(file);
  }
  // The root already ends in its slash; adding another would give "//name" and shift the offsets
  // by one.
  const std::u16string prefix = folder == u"/" ? folder : folder + u"/";
  std::u16string text;
  WORD offset = 0, extension = 0;
  // One name gives a full path with offsets counted in characters from its start. For folder "/a"
  // and file "b.txt" the prefix is "/a/", the file offset 3 and the extension offset 3 + 1 + 1 =
  // 5, the "t" after the dot. Without a dot the extension stays 0.
  if (names.size() == 1) {
    text = prefix + names[0];
    offset = WORD(prefix.size());
    size_t dot = names[0].rfind(u'.');
    if (dot != std::u16string::npos) extension = WORD(prefix.size() + dot + 1);
    text.push_back(0);
  } else {
    // Several names give the folder, then each name, all ended by NULs, and one more NUL to end
    // the list. Folder "/a" with "b" and "c" makes "/a", NUL, "b", NUL, "c", NUL, NUL: 8
    // characters, with the file offset at 3. The terminators count towards the size compared with
    // nMaxFile.
    text = folder;
    text.push_back(0);
    offset = WORD(text.size());
    for (const std::u16string& name : names) {
      text += name;
      text.push_back(0);
    }
    text.push_back(0);
  }
  if (!ofn->lpstrFile || text.size() > ofn->nMaxFile) {
    // The program learns the size it needs from the first character of its buffer.
    if (ofn->lpstrFile && ofn->nMaxFile > 0) ofn->lpstrFile[0] = char16_t(std::min<size_t>(text.size(), 0xFFFF));
    return FNERR_BUFFERTOOSMALL;
  }
  // The path, offsets and filter index are written only here, after every check has passed, so an
  // earlier refusal leaves those fields as the caller set them.
  std::copy(text.begin(), text.end(), ofn->lpstrFile);
  ofn->nFileOffset = offset;
  ofn->nFileExtension = extension;
  ofn->nFilterIndex = filterIndex;
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    // A long title is cut to leave room for the NUL: "b.txt" with nMaxFileTitle 4 becomes "b.t".
    // With several files the title is that of the first.
    size_t count = std::min<size_t>(names[0].size(), ofn->nMaxFileTitle - 1);
    std::copy_n(names[0].data(), count, ofn->lpstrFileTitle);
    ofn->lpstrFileTitle[count] = 0;
  }
  return 0;
}

}  // namespace

BOOL GetOpenFileNameW(OPENFILENAMEW* lpofn) {
  if (!lpofn || lpofn->lStructSize != sizeof(OPENFILENAMEW)) {
    lastError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  const std::vector<std::u16string> filters = ReadFilters(lpofn->lpstrFilter);
  FileDialogRecord record;
  record.owner = lpofn->hwndOwner;
  record.title = lpofn->lpstrTitle ? std::u16string(lpofn->lpstrTitle) : std::u16string(u"Open");
  record.filters = filters;
  // An index outside the list, 0 included, opens the dialog on the first filter.
  record.filterIndex = lpofn->nFilterIndex >= 1 && lpofn->nFilterIndex <= filters.size() / 2 ? lpofn->nFilterIndex : 1;
  record.flags = lpofn->Flags;
  record.thread = GetCurrentThreadId();
  FileDialogAnswer answer;
  {
    Host& host = TheHost();
    std::lock_guard<std::mutex> guard(host.lock);
    std::deque<FileDialogAnswer>& answers = host.answers[record.thread];
    record.answered = !answers.empty();
    if (record.answered) {
      // The answer is used up here, even if Answer refuses it later. It is copied out so that the
      // lock is free during the file system work and the call to Record.
      answer = answers.front();
      answers.pop_front();
    }
  }
  // With nothing queued for this thread the dialog fails at once instead of waiting, and the
  // attempt is still logged.
  if (!record.answered) {
    lastError = CDERR_INITIALIZATION;
    Record(record);
    return FALSE;
  }
  HWND owner = lpofn->hwndOwner && IsWindow(lpofn->hwndOwner) ? lpofn->hwndOwner : nullptr;
  // The owner is disabled while the dialog is up, as for any modal dialog. An owner that was
  // already disabled must stay so afterwards, hence the remembered state.
  const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  // A cancel and a refusal both return FALSE; the caller tells them apart by CommDlgExtendedError,
  // which is 0 after a cancel.
  lastError = answer.cancel ? 0 : Answer(lpofn, answer, filters, record);
  record.result = !answer.cancel && lastError == 0;
  if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  Record(record);
  return record.result;
}

DWORD CommDlgExtendedError() { return lastError; }

void UserHostAnswerFileDialog(const FileDialogAnswer& answer) {
  Host& host = TheHost();
  std::lock_guard<std::mutex> guard(host.lock);
  host.answers[GetCurrentThreadId()].push_back(answer);
}

size_t UserHostPendingFileDialogAnswers() {
  Host& host = TheHost();
  std::lock_guard<std::mutex> guard(host.lock);
  // Uses find because operator[] would add an empty queue for a thread that only asks.
  auto found = host.answers.find(GetCurrentThreadId());
  return found == host.answers.end() ? 0 : found->second.size();
}

std::vector<FileDialogRecord> UserHostFileDialogs() {
  Host& host = TheHost();
  std::lock_guard<std::mutex> guard(host.lock);
  return host.records;
}

// Drops the queued answers of all threads, not just the caller's. The last error of each thread is
// left as it is.
void UserHostResetFileDialogs() {
  Host& host = TheHost();
  std::lock_guard<std::mutex> guard(host.lock);
  host.answers.clear();
  host.records.clear();
}

// Printer handles are small numbers from a table, checked on every call, so a stale or forged
// handle gets ERROR_INVALID_HANDLE instead of touching freed memory.
#include "os/spooler/spooler.h"

#include "os/spooler/spool_forms.h"
#include "os/spooler/spool_store.h"
#include "os/win32k/utf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace {

// Held through shared_ptr, so a call that has already found its handle keeps the state alive even
// if ClosePrinter or Reset drops the table entry meanwhile. config and storePath are filled in
// before OpenPrinter returns the handle and are not changed afterwards, which is why they are read
// without the lock.
struct HandleState {
  std::mutex lock;  // guards the job fields
  SpoolPrinterConfig config;
  std::string storePath;
  // -1 means that no job is open. StartDoc refuses any other value, while WritePrinter, EndDoc and
  // AbortDoc refuse -1.
  int spoolFd = -1;
  DWORD jobId = 0;
  bool aborted = false;
  // Kept after EndDoc, so that GetSpoolFile can still name the file of the last job.
  std::string spoolPath;
  std::string failure;   // the first failed file operation of the job, with errno's text
  uint64_t spooled = 0;  // bytes written to the spool file of the job
  // Set once FailSpoolAt's simulated failure has happened, so that later writes of the same job go
  // through; StartDoc clears it.
  bool failedOnce = false;

  // A handle dropped in the middle of a job ends the job here, without the sync and the failure
  // note of EndDoc. It runs when the last shared_ptr goes, which may be after ClosePrinter has
  // returned.
  ~HandleState() {
    if (spoolFd >= 0) ::close(spoolFd);
  }
};

// One per process; lock guards all the other fields. No code here holds this lock and a
// HandleState's lock together, so the two need no order between them. Keep it that way, or settle
// on one order.
struct Registry {
  std::mutex lock;
  std::vector<SpoolPrinterConfig> printers;
  std::map<uintptr_t, std::shared_ptr<HandleState>> handles;
  // Only counts up, even across Reset, so the number of a closed handle is not handed out again
  // and a stale one misses in the map. Starting above zero keeps a null HANDLE from matching an
  // entry.
  uintptr_t nextHandle = 0x100;
  // Shared by all printers, so two jobs of this process that spool to the same folder get
  // different default file names.
  DWORD nextJob = 1;
};

Registry& Reg() {
  static Registry registry;
  return registry;
}

void ReportToStandardError(const std::string& message) { std::cerr << "trv spooler: " << message << "\n"; }

// Has its own lock, apart from the Registry's, because store problems are met while no registry
// lock is held.
struct ProblemLog {
  std::mutex lock;
  Spooler::ProblemReporter reporter = &ReportToStandardError;
  std::set<std::string> reported;  // store files already reported
};

ProblemLog& Problems() {
  static ProblemLog log;
  return log;
}

std::string DamagedStoreMessage(const std::string& path) {
  return "the printer store " + path +
         " is damaged and has been left as it is; its printer data, forms and default DEVMODE cannot be read or "
         "changed until it is reset: delete that file to reset them to their defaults";
}

// Passes the status on; a damaged store is reported the first time it is met.
DWORD Checked(const std::string& storePath, DWORD status) {
  if (status != ERROR_FILE_CORRUPT) return status;
  ProblemLog& log = Problems();
  Spooler::ProblemReporter reporter = nullptr;
  {
    std::lock_guard<std::mutex> guard(log.lock);
    // insert answers false in second when the path was there already, so of several threads that
    // meet the same damaged store only one goes on to report it.
    if (!log.reported.insert(storePath).second) return status;
    reporter = log.reporter;
  }
  // Called after the lock is released: a reporter that calls back into the spooler, for example
  // SetProblemReporter, would otherwise deadlock on this non-recursive mutex.
  if (reporter) reporter(DamagedStoreMessage(storePath));
  return status;
}

// The handle is only compared as a number, not followed as a pointer. The shared_ptr is copied
// under the lock, so the caller may use the state after the lock is gone; null means an unknown or
// closed handle.
std::shared_ptr<HandleState> Find(HANDLE printer) {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  auto found = reg.handles.find(reinterpret_cast<uintptr_t>(printer));
  return found == reg.handles.end() ? nullptr : found->second;
}

// An empty folder means the current directory: the path is then "./" and the store file name.
std::string StorePathOf(const SpoolPrinterConfig& config) {
  std::string folder = config.storeFolder.empty() ? "." : config.storeFolder;
  return folder + "/" + StoreFileName(config.printerName);
}

// Finds a value in changeable or snapshot contents alike.
template <class Contents>
auto FindValue(Contents& contents, const std::u16string& name) -> decltype(&contents.values[0]) {
  // The pointer leads into the vector, so it holds only until values grows or shrinks, and for a
  // snapshot only while the caller keeps the snapshot. It is const or not just as contents is.
  for (auto& value : contents.values) {
    if (EqualsIgnoringAsciiCase(value.name, name)) return &value;
  }
  return nullptr;
}

bool IsBuiltIn(const std::u16string& name) {
  for (const FormRecord& form : BuiltInForms()) {
    if (EqualsIgnoringAsciiCase(form.name, name)) return true;
  }
  return false;
}

DWORD ValidForm(const FormRecord& form) {
  if (form.name.empty() || form.name.size() > kMaxStoreNameUnits) return ERROR_INVALID_FORM_NAME;
  if (form.size.cx <= 0 || form.size.cy <= 0) return ERROR_INVALID_PARAMETER;
  return ERROR_SUCCESS;
}

// A store file name the file system cannot hold fails every later operation with a cryptic
// error; the longest sibling is the lock file.
constexpr size_t kLongestStoreSuffix = sizeof ".lock" - 1;

// Lowers the first letter so that the text reads on after a colon: "No space left on device"
// becomes "no space left on device". Two capitals at the start are taken for an abbreviation and
// kept.
std::string ErrorText(int error) {
  std::string text = std::strerror(error);
  if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && !(text[1] >= 'A' && text[1] <= 'Z')) {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return text;
}

// The first failure wins, since later ones are often its consequences. The caller must hold the
// handle's lock, and StartDoc must have cleared the text for the new job.
void NoteFailure(HandleState& state, const std::string& what, int error) {
  if (state.failure.empty()) state.failure = what + ": " + ErrorText(error);
}

// For the tests of failed writes: TRV_SPOOL_FAIL_AT=N fails the one write of a job that would take
// its spool file past N bytes, as a full disk would, and lets the later writes through, as a disk
// that was cleared again does.  A job must then fail whatever came after.  -1: no such failure.
// Only a build with the tests reads the variable (TRV_TEST_HOOKS).
int64_t FailSpoolAt() {
#ifdef TRV_TEST_HOOKS
  // The variable is read once, at the first call; changing it later in the process has no effect.
  static const int64_t at = [] {
    const char* text = std::getenv("TRV_SPOOL_FAIL_AT");
    char* end = nullptr;
    const long long value = text && *text ? std::strtoll(text, &end, 10) : -1;
    // The whole text must be a number that is not negative: "12x" and "-5" switch the failure off,
    // as does an unset or empty variable, which leaves end null. "0" fails the first write that is
    // not empty.
    return end && *end == '\0' && value >= 0 ? static_cast<int64_t>(value) : int64_t{-1};
  }();
  return at;
#else
  return -1;
#endif
}

// Turns errno from a failed write into the code WritePrinter answers; an exhausted quota counts as
// a full disk. StartDoc and EndDoc choose their codes themselves.
DWORD SpoolErrorOf(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    default:
      return ERROR_GEN_FAILURE;
  }
}

}  // namespace

DWORD Spooler::AddPrinter(const SpoolPrinterConfig& config) {
  if (config.printerName.empty()) return ERROR_INVALID_PRINTER_NAME;
  // Leaves room for the five bytes of ".lock". Where NAME_MAX is 255, a store file name of 250
  // bytes is accepted and one of 251 is refused.
  if (StoreFileName(config.printerName).size() + kLongestStoreSuffix > NAME_MAX) return ERROR_INVALID_PRINTER_NAME;
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  for (SpoolPrinterConfig& printer : reg.printers) {
    if (EqualsIgnoringAsciiCase(printer.printerName, config.printerName)) {
      // Reaches only handles opened from now on; open ones keep the copy they took in OpenPrinter.
      printer = config;
      return ERROR_SUCCESS;
    }
  }
  reg.printers.push_back(config);
  return ERROR_SUCCESS;
}

DWORD Spooler::RemovePrinter(const std::u16string& printerName) {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  for (auto it = reg.printers.begin(); it != reg.printers.end(); ++it) {
    if (EqualsIgnoringAsciiCase(it->printerName, printerName)) {
      // Open handles to the printer go on working, as they hold their own copy of the
      // configuration. Returning at once matters, since erase invalidates the iterator.
      reg.printers.erase(it);
      return ERROR_SUCCESS;
    }
  }
  return ERROR_INVALID_PRINTER_NAME;
}

void Spooler::Reset() {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  reg.printers.clear();
  // A spool file still open is closed by ~HandleState, or later if a running call still holds the
  // state. The handle and job counters keep counting.
  reg.handles.clear();
}

DWORD Spooler::OpenPrinter(const std::u16string& printerName, HANDLE* printer) {
  if (!printer) return ERROR_INVALID_PARAMETER;
  *printer = nullptr;
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  for (const SpoolPrinterConfig& config : reg.printers) {
    if (!EqualsIgnoringAsciiCase(config.printerName, printerName)) continue;
    auto state = std::make_shared<HandleState>();
    // A copy, not a reference into printers: AddPrinter and RemovePrinter may overwrite or move
    // the elements while the handle lives.
    state->config = config;
    state->storePath = StorePathOf(config);
    uintptr_t id = reg.nextHandle++;
    reg.handles[id] = state;
    *printer = reinterpret_cast<HANDLE>(id);
    return ERROR_SUCCESS;
  }
  return ERROR_INVALID_PRINTER_NAME;
}

DWORD Spooler::ClosePrinter(HANDLE printer) {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  // erase answers the number of entries removed, so closing the same handle twice gives
  // ERROR_INVALID_HANDLE the second time.
  return reg.handles.erase(reinterpret_cast<uintptr_t>(printer)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

DWORD Spooler::GetConfig(HANDLE printer, SpoolPrinterConfig& config) {
  auto state = Find(printer);
  if (!state) return ERROR_INVALID_HANDLE;
  config = state->config;
  return ERROR_SUCCESS;
}

DWORD Spooler::GetStorePath(HANDLE printer, std::string& path) {
  auto state = Find(printer);
  if (!state) return ERROR_INVALID_HANDLE;
  path = state->storePath;
  return ERROR_SUCCESS;
}

DWORD Spooler::CheckStoreFiles(HANDLE printer, std::string& message) {
  message.clear();
  auto state = Find(printer);
  if (!state) return ERROR_INVALID_HANDLE;
  for (const std::string& path : {state->storePath, state->storePath + ".lock"}) {
    struct stat info;
    // A file that stat cannot find or reach is passed over, so a store not yet created is no
    // problem here. stat follows symbolic links: a link to a plain file passes.
    if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) continue;
    message = (path == state->storePath ? "the printer's store " : "the lock of the printer's store ") + path +
              (S_ISDIR(info.st_mode) ? " is a directory" : " is not a plain file");
    return ERROR_ACCESS_DENIED;
  }
  return ERROR_SUCCESS;
}

DWORD Spooler::GetStoreProblem(HANDLE printer, std::string& message) {
  message.clear();
  auto state = Find(printer);
  if (!state) return ERROR_INVALID_HANDLE;
  std::shared_ptr<const StoreContents> contents;
  // Going through Checked means that this question may itself cause the one report for the store.
  // The message below is filled in every time, reported before or not.
  DWORD status = Checked(state->storePath, SpoolStore(state->storePath).Snapshot(contents));
  if (status == ERROR_FILE_CORRUPT) message = DamagedStoreMessage(state->storePath);
  return status;
}

Spooler::ProblemReporter Spooler::SetProblemReporter(ProblemReporter reporter) {
  ProblemLog& log = Problems();
  std::lock_guard<std::mutex> guard(log.lock);
  ProblemReporter previous = log.reporter;
  log.reporter = reporter;
  // Lets the new reporter hear of damaged stores that were already reported to the previous one.
  log.reported.clear();
  return previous;
}

DWORD Spooler::GetPrinterData(HANDLE printer, const std::u16string& name, DWORD* type, uint8_t* data, DWORD size,
                              DWORD* needed) {
  auto state = Find(printer);
  if (!state) return ERROR_INVALID_HANDLE;
  std::shared_ptr<const StoreContents> contents;
  DWORD status = Checked(state->storePath, SpoolStore(state->storePath).Snapshot(contents));
  if (status != ERROR_SUCCESS) return status;
  // Points into the snapshot, which contents keeps alive until the return.
  const PrinterDataValue* value = FindValue(*contents, name);
  if (!value) return ERROR_FILE_NOT_FOUND;
  DWORD length = static_cast<DWORD>(value->data.size());
  // Type and length are set before the size test, so a caller can first ask with a null buffer and
  // size 0, then call again with enough room.
  if (type) *type = value->type;
  if (needed) *needed = length;
  // Nothing is copied unless everything fits: a 10-byte value with size 4 answers ERROR_MORE_DATA
  // and *needed 10. A value of no bytes succeeds even with a null buffer.
  if (length > size || (length > 0 && !data)) return ERROR_MORE_DATA;
  std::copy(value->data.begin(), value->data.end(), data);
  return ERROR_SUCCESS;
}

DWORD Spooler::SetPrinterData(HANDLE printer, const std::u16string& name, DWORD type, const uint8_t* data, DWORD size) {
  auto state = Find(printer);
  if (!state) return ERROR_INVALID_HANDLE;
  if (name.size() > kMaxStoreNameUnits || size > kMaxStoreValueBytes || (size > 0 && !data))
    return ERROR_INVALID_PARAMETER;
  return Checked(state->storePath, SpoolStore(state->storePath).Update([&](StoreContents& contents) {
    PrinterDataValue* value = FindValue(contents, name);
    if (!value) {
      contents.values.push_back(PrinterDataValue());
      // Taken after push_back, which may move the elements and leave an earlier pointer dangling.
      // An existing value keeps its old spelling of the name; only a new one takes the caller's.
      value = &contents.values.back();
      value->name = name;
    }
    value->type = type;
    // With size 0 this empties the value, and data may then be null.
    value->data.assign(data, data + size);
    return ERROR_SUCCESS;
  }));
}

DWORD Spooler::DeletePrinterData(HANDLE printer, const std::u16string& name) {
  auto state = Find(printer);
  if (!state) return ERROR_INVALID_HANDLE;
  return Checked(state->storePath, SpoolStore(state->storePath).Update([&](StoreContents& contents) {
    for (auto it = contents.values.begin(); it != contents.values.end(); ++it) {
      if (EqualsIgnoringAsciiCase(it->name, name)) {
        // erase invalidates the iterator, so the loop must end here.
        contents.values.erase(it);
        return ERROR_SUCCESS;
      }
    }
    return ERROR_FILE_NOT_FOUND;
  }));
}

DWORD Spooler::EnumForms(HANDLE printer, std::vector<FormRecord>& forms) {
  auto state = Find(printer);
  if (!state) return ERROR_INVALID_HANDLE;
  // The store's cached snapshot, not a copy of it: the driver lists the forms for each paper it
  // checks, and a copy would copy every printer-data value too.
  std::shared_ptr<const StoreContents> contents;
  DWORD status = Checked(state->storePath, SpoolStore(state->storePath).Snapshot(contents));
  // The built-in forms are the spooler's own: a damaged store (reported above) costs only the
  // printer's forms.
  if (status != ERROR_SUCCESS && status != ERROR_FILE_CORRUPT) return status;
  forms = BuiltInForms();
  // contents is read only after success; with a damaged store the list ends with the built-in
  // forms. On any other error the caller's vector has not been touched.
  if (status == ERROR_SUCCESS) forms.insert(forms.end(), contents->forms.begin(), contents->forms.end());
  return ERROR_SUCCESS;
}

DWORD Spooler::GetForm(HANDLE printer, const std::u16string& name, FormRecord& form) {
  auto state = Find(printer);
  if (!state) return ERROR_INVALID_HANDLE;
  // Built-in forms are looked up before the store is read, so they are found even when it is
  // damaged, and they win over a stored form of the same name.
  for (const FormRecord& candidate : BuiltInForms()) {
    if (EqualsIgnoringAsciiCase(candidate.name, name)) {
      form = candidate;
      return ERROR_SUCCESS;
    }
  }
  std::shared_ptr<const StoreContents> contents;
  DWORD status = Checked(state->storePath, SpoolStore(state->storePath).Snapshot(contents));
  if (status != ERROR_SUCCESS) return status;
  for (const FormRecord& candidate : contents->forms) {
    if (EqualsIgnoringAsciiCase(candidate.name, name)) {
      form = candidate;
      return ERROR_SUCCESS;
    }
  }
  return ERROR_INVALID_FORM_NAME;
}

DWORD Spooler::AddForm(HANDLE printer, const FormRecord& form) {
  auto state = Find(printer);
  if (!state) return ERROR_INVALID_HANDLE;
  DWORD status = ValidForm(form);
  if (status != ERROR_SUCCESS) return status;
  // Kept apart from the test in the update because built-in forms are not in contents.forms;
  // without it a stored form could share a built-in name, and GetForm would not find it.
  if (IsBuiltIn(form.name)) return ERROR_ALREADY_EXISTS;
  return Checked(state->storePath, SpoolStore(state->storePath).Update([&](StoreContents& contents) {
    for (const FormRecord& existing : contents.forms) {
      if (EqualsIgnoringAsciiCase(existing.name, form.name)) return ERROR_ALREADY_EXISTS;
    }
    FormRecord added = form;
    // A caller may pass on a form copied from the built-in list. It is stored as the user's, since
    // SetForm and DeleteForm judge by name and a stored built-in flag would mislead whoever lists
    // the forms.
    if (added.flags == FORM_BUILTIN) added.flags = FORM_USER;
    contents.forms.push_back(added);
    return ERROR_SUCCESS;
  }));
}

DWORD Spooler::SetForm(HANDLE printer, const std::u16string& name, const FormRecord& form) {
  auto state = Find(printer);
  if (!state) return ERROR_INVALID_HANDLE;
  DWORD status = ValidForm(form);
  if (status != ERROR_SUCCESS) return status;
  if (IsBuiltIn(name)) return ERROR_ACCESS_DENIED;
  return Checked(state->storePath, SpoolStore(state->storePath).Update([&](StoreContents& contents) {
    for (FormRecord& existing : contents.forms) {
      if (!EqualsIgnoringAsciiCase(existing.name, name)) continue;
      // Saved before the whole record is overwritten: the form takes its measurements from the
      // argument but keeps its flags. Its name comes from the name parameter, not from form.name,
      // so this call cannot rename a form, though it may change case: "label" set over "Label" is
      // stored as "label".
      DWORD flags = existing.flags;
      existing = form;
      existing.name = name;
      existing.flags = flags;
      return ERROR_SUCCESS;
    }
    return ERROR_INVALID_FORM_NAME;
  }));
}

DWORD Spooler::DeleteForm(HANDLE printer, const std::u16string& name) {
  auto state = Find(printer);
  if (!state) return ERROR_INVALID_HANDLE;
  if (IsBuiltIn(name)) return ERROR_ACCESS_DENIED;
  return Checked(state->storePath, SpoolStore(state->storePath).Update([&](StoreContents& contents) {
    for (auto it = contents.forms.begin(); it != contents.forms.end(); ++it) {
      if (EqualsIgnoringAsciiCase(it->name, name)) {
        contents.forms.erase(it);
        return ERROR_SUCCESS;
      }
    }
    return ERROR_INVALID_FORM_NAME;
  }));
}

DWORD Spooler::GetDefaultDevMode(HANDLE printer, std::vector<uint8_t>& devMode) {
  auto state = Find(printer);
  if (!state) return ERROR_INVALID_HANDLE;
  StoreContents contents;
  DWORD status = Checked(state->storePath, SpoolStore(state->storePath).Read(contents));
  // The caller's vector changes only on success.
  if (status == ERROR_SUCCESS) devMode = contents.devMode;
  return status;
}

DWORD Spooler::SetDefaultDevMode(HANDLE printer, const std::vector<uint8_t>& devMode) {
  auto state = Find(printer);
  if (!state) return ERROR_INVALID_HANDLE;
  if (devMode.size() > kMaxStoreValueBytes) return ERROR_INVALID_PARAMETER;
  return Checked(state->storePath, SpoolStore(state->storePath).Update([&](StoreContents& contents) {
    contents.devMode = devMode;
    return ERROR_SUCCESS;
  }));
}

DWORD Spooler::GetPublishing(HANDLE printer, DWORD* action, std::u16string& objectGuid) {
  auto state = Find(printer);
  if (!state) return ERROR_INVALID_HANDLE;
  std::shared_ptr<const StoreContents> contents;
  DWORD status = SpoolStore(state->storePath).Snapshot(contents);
  if (status != ERROR_SUCCESS) return status;
  if (action) *action = contents->publishAction;
  objectGuid = contents->objectGuid;
  return ERROR_SUCCESS;
}

DWORD Spooler::SetPublishing(HANDLE printer, DWORD action, const std::u16string& objectGuid) {
  auto state = Find(printer);
  if (!state) return ERROR_INVALID_HANDLE;
  if (objectGuid.size() > kMaxStoreNameUnits) return ERROR_INVALID_PARAMETER;
  return SpoolStore(state->storePath).Update([&](StoreContents& contents) {
    contents.publishAction = action;
    contents.objectGuid = objectGuid;
    return ERROR_SUCCESS;
  });
}

DWORD Spooler::StartDoc(HANDLE printer, const std::u16string& /*documentName*/, const std::string& outputPath,
                        DWORD* jobId) {
  auto state = Find(printer);
  if (!state) return ERROR_INVALID_HANDLE;
  DWORD id;
  {
    Registry& reg = Reg();
    std::lock_guard<std::mutex> guard(reg.lock);
    // The number is taken in a block of its own, so the registry lock is released before the
    // handle's lock is taken. A StartDoc that is refused below has still used up its number, so
    // job ids may have gaps.
    id = reg.nextJob++;
  }
  std::lock_guard<std::mutex> guard(state->lock);
  // One job at a time for each handle; the refusal leaves the running job and its failure text as
  // they were.
  if (state->spoolFd >= 0) return ERROR_INVALID_PRINTER_STATE;
  std::string path = outputPath;
  if (path.empty()) {
    const std::string& named =
        state->config.spoolFolder.empty() ? state->config.storeFolder : state->config.spoolFolder;
    // For job 7 with an empty spoolFolder and the store folder "/data" this gives
    // "/data/job7.spl"; with both empty, "./job7.spl".
    path = (named.empty() ? std::string(".") : named) + "/job" + std::to_string(id) + ".spl";
  }
  // Cleared before the open, so that a failure to make the file counts as this job's and no older
  // text remains.
  state->failure.clear();
  // O_TRUNC empties a file left at that path, and O_CLOEXEC keeps the descriptor from programs the
  // process starts.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    // Saved at once, as building the message may change errno.
    int error = errno;
    NoteFailure(*state, "cannot make the spool file " + path, error);
    return error == ENOSPC ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED;
  }
  // The job's fields are set only once the file is open, so a failed StartDoc leaves the handle
  // without a job.
  state->spoolFd = fd;
  state->spoolPath = path;
  state->jobId = id;
  state->aborted = false;
  state->spooled = 0;
  state->failedOnce = false;
  if (jobId) *jobId = id;
  return ERROR_SUCCESS;
}

DWORD Spooler::WritePrinter(HANDLE printer, const void* bytes, DWORD count, DWORD* written) {
  // Set first, so that every refusal below reports no bytes written.
  if (written) *written = 0;
  auto state = Find(printer);
  if (!state) return ERROR_INVALID_HANDLE;
  if (count > 0 && !bytes) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> guard(state->lock);
  if (state->spoolFd < 0) return ERROR_INVALID_PRINTER_STATE;
  // An aborted job keeps its file open and refuses data, until EndDoc closes it and StartDoc
  // clears the mark.
  if (state->aborted) return ERROR_PRINT_CANCELLED;
  const int64_t failAt = FailSpoolAt();
  // With a limit of 100 and 80 bytes spooled, a write of 20 passes, since 100 is not past the
  // limit, and one of 30 fails. It fails as a whole, with nothing written.
  if (failAt >= 0 && !state->failedOnce && state->spooled + count > static_cast<uint64_t>(failAt)) {
    state->failedOnce = true;
    NoteFailure(*state, "cannot write the spool file " + state->spoolPath, ENOSPC);
    return SpoolErrorOf(ENOSPC);
  }
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  DWORD done = 0;
  // write may take fewer bytes than asked, on a pipe for example, so the rest is sent again from
  // where it stopped. A count of 0 skips the loop and succeeds.
  while (done < count) {
    ssize_t n = ::write(state->spoolFd, p + done, count - done);
    // A signal came before any byte was written; the same piece is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // errno is meaningful only after -1, so a write that takes nothing is treated as a full
      // disk.
      int error = n < 0 ? errno : ENOSPC;
      NoteFailure(*state, "cannot write the spool file " + state->spoolPath, error);
      if (written) *written = done;
      return SpoolErrorOf(error);
    }
    done += static_cast<DWORD>(n);
  }
  state->spooled += done;
  if (written) *written = done;
  return ERROR_SUCCESS;
}

DWORD Spooler::EndDoc(HANDLE printer) {
  auto state = Find(printer);
  if (!state) return ERROR_INVALID_HANDLE;
  std::lock_guard<std::mutex> guard(state->lock);
  if (state->spoolFd < 0) return ERROR_INVALID_PRINTER_STATE;
  // A spool file may be a pipe or a terminal, which cannot be synced and need not be.
  bool synced = ::fsync(state->spoolFd) == 0 || errno == EINVAL;
  if (!synced) NoteFailure(*state, "cannot write the spool file " + state->spoolPath, errno);
  const int fd = state->spoolFd;
  // Cleared whatever close answers, so that the handle can start a new job and ~HandleState does
  // not close a number that may by then belong to another file.
  state->spoolFd = -1;
  // close may be the first to report a delayed write error. After a failed sync its own result
  // adds nothing.
  if (::close(fd) != 0 && synced) {
    NoteFailure(*state, "cannot write the spool file " + state->spoolPath, errno);
    synced = false;
  }
  // Answers only for the sync and the close. A write that failed earlier in the job shows in
  // GetJobFailure, not here.
  return synced ? ERROR_SUCCESS : ERROR_GEN_FAILURE;
}

DWORD Spooler::AbortDoc(HANDLE printer) {
  auto state = Find(printer);
  if (!state) return ERROR_INVALID_HANDLE;
  std::lock_guard<std::mutex> guard(state->lock);
  if (state->spoolFd < 0) return ERROR_INVALID_PRINTER_STATE;
  // Only a mark: the file stays open and keeps what was written, and the caller must still call
  // EndDoc. The mark outlives EndDoc, so IsAborted stays true until the next StartDoc.
  state->aborted = true;
  return ERROR_SUCCESS;
}

namespace {
// Atomic, so that the host can change the check while other threads ask IsAborted, without a lock.
std::atomic<Spooler::CancelCheck>& HostCancelCheck() {
  static std::atomic<Spooler::CancelCheck> check{nullptr};
  return check;
}
}  // namespace

void Spooler::SetCancelCheck(CancelCheck check) { HostCancelCheck().store(check); }

bool Spooler::IsAborted(HANDLE printer) {
  // Loaded once, so that the pointer tested is the pointer called, even if SetCancelCheck runs in
  // between. The host's check comes first and no lock is held during it, so a cancelled run
  // answers true even for an unknown handle.
  const CancelCheck check = HostCancelCheck().load();
  if (check && check()) return true;
  auto state = Find(printer);
  if (!state) return false;
  std::lock_guard<std::mutex> guard(state->lock);
  return state->aborted;
}

DWORD Spooler::GetSpoolFile(HANDLE printer, std::string& path) {
  auto state = Find(printer);
  if (!state) return ERROR_INVALID_HANDLE;
  std::lock_guard<std::mutex> guard(state->lock);
  // Empty until a StartDoc has succeeded on this handle.
  if (state->spoolPath.empty()) return ERROR_FILE_NOT_FOUND;
  path = state->spoolPath;
  return ERROR_SUCCESS;
}

std::string Spooler::GetJobFailure(HANDLE printer) {
  auto state = Find(printer);
  // An unknown handle answers the same empty text as a job without failures.
  if (!state) return std::string();
  std::lock_guard<std::mutex> guard(state->lock);
  return state->failure;
}

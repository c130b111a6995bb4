// The job player: GDI's side of the DDI for one PDEV, and the spooler's for its documents.
#include "tools/trvhost/player.h"

#include "engine/core/escape_record.h"
#include "os/spooler/spooler.h"
#include "os/win32k/eng_debug.h"
#include "os/win32k/eng_print.h"
#include "os/win32k/eng_surface.h"
#include "os/win32k/gdi_info.h"
#include "os/win32k/utf.h"
#include "tools/lib/page_facts.h"
#include "tools/lib/report_stream.h"
#include "winnt/device_nt_escape.h"

#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <utility>
#include <vector>

namespace trvhost {

namespace {

// A page is banded at most this often: far more bands than any page size needs, so that a
// driver that never reports its last band cannot hold the host forever.
constexpr int kMaximumBands = 100000;
// The PostScript path escapes: BEGIN_PATH, CLIP_TO_PATH and END_PATH.
constexpr int64_t kEscapeBeginPath = 4096;
constexpr int64_t kEscapeEndPath = 4098;
constexpr int64_t kEscapeIgnoreDrawing = 38;
constexpr int64_t kEscapeFormBegin = 22609;
constexpr int64_t kEscapeFormDelete = 22613;

struct ErrorName {
  unsigned long error;
  const char* name;
};

constexpr unsigned long kDiskFull = 112;

constexpr ErrorName kErrorNames[] = {
    {2, "ERROR_FILE_NOT_FOUND"},         {8, "ERROR_NOT_ENOUGH_MEMORY"},
    {13, "ERROR_INVALID_DATA"},          {14, "ERROR_OUTOFMEMORY"},
    {31, "ERROR_GEN_FAILURE"},           {50, "ERROR_NOT_SUPPORTED"},
    {55, "ERROR_DEV_NOT_EXIST"},         {63, "ERROR_PRINT_CANCELLED"},
    {87, "ERROR_INVALID_PARAMETER"},     {112, "ERROR_DISK_FULL"},
    {122, "ERROR_INSUFFICIENT_BUFFER"},  {1001, "ERROR_STACK_OVERFLOW"},
    {1223, "ERROR_CANCELLED"},           {1392, "ERROR_FILE_CORRUPT"},
    {1450, "ERROR_NO_SYSTEM_RESOURCES"}, {1906, "ERROR_INVALID_PRINTER_STATE"},
};

template <class Function>
bool Take(const DRVENABLEDATA& data, ULONG index, const char* name, Function* slot, std::string* missing) {
  PFN entry = FindDrvFunction(data, index);
  if (!entry) {
    if (missing->empty()) *missing = name;
    return false;
  }
  *slot = reinterpret_cast<Function>(entry);
  return true;
}

}  // namespace

bool TakeDdiEntries(const DRVENABLEDATA& data, DdiEntries* e, std::string* missing) {
  missing->clear();
  bool ok = Take(data, INDEX_DrvEnablePDEV, "DrvEnablePDEV", &e->enablePdev, missing);
  ok = Take(data, INDEX_DrvCompletePDEV, "DrvCompletePDEV", &e->completePdev, missing) && ok;
  ok = Take(data, INDEX_DrvDisablePDEV, "DrvDisablePDEV", &e->disablePdev, missing) && ok;
  ok = Take(data, INDEX_DrvEnableSurface, "DrvEnableSurface", &e->enableSurface, missing) && ok;
  ok = Take(data, INDEX_DrvDisableSurface, "DrvDisableSurface", &e->disableSurface, missing) && ok;
  ok = Take(data, INDEX_DrvStartDoc, "DrvStartDoc", &e->startDoc, missing) && ok;
  ok = Take(data, INDEX_DrvEndDoc, "DrvEndDoc", &e->endDoc, missing) && ok;
  ok = Take(data, INDEX_DrvStartPage, "DrvStartPage", &e->startPage, missing) && ok;
  ok = Take(data, INDEX_DrvSendPage, "DrvSendPage", &e->sendPage, missing) && ok;
  ok = Take(data, INDEX_DrvStartBanding, "DrvStartBanding", &e->startBanding, missing) && ok;
  ok = Take(data, INDEX_DrvNextBand, "DrvNextBand", &e->nextBand, missing) && ok;
  ok = Take(data, INDEX_DrvEscape, "DrvEscape", &e->escape, missing) && ok;
  DrawEntries& d = e->drawing;
  ok = Take(data, INDEX_DrvStrokePath, "DrvStrokePath", &d.strokePath, missing) && ok;
  ok = Take(data, INDEX_DrvFillPath, "DrvFillPath", &d.fillPath, missing) && ok;
  ok = Take(data, INDEX_DrvStrokeAndFillPath, "DrvStrokeAndFillPath", &d.strokeAndFillPath, missing) && ok;
  ok = Take(data, INDEX_DrvPaint, "DrvPaint", &d.paint, missing) && ok;
  ok = Take(data, INDEX_DrvBitBlt, "DrvBitBlt", &d.bitBlt, missing) && ok;
  ok = Take(data, INDEX_DrvStretchBlt, "DrvStretchBlt", &d.stretchBlt, missing) && ok;
  ok = Take(data, INDEX_DrvTextOut, "DrvTextOut", &d.textOut, missing) && ok;
  ok = Take(data, INDEX_DrvRealizeBrush, "DrvRealizeBrush", &d.realizeBrush, missing) && ok;
  ok = Take(data, INDEX_DrvDestroyFont, "DrvDestroyFont", &d.destroyFont, missing) && ok;
  d.ditherColor = reinterpret_cast<PFN_DrvDitherColor>(FindDrvFunction(data, INDEX_DrvDitherColor));
  return ok;
}

std::string EscapeAnswerMeaning(unsigned long code, unsigned long answer) {
  switch (code) {
    case kEscapeQuerySupport:
      return answer != 0 ? "the escape asked about is supported" : "the escape asked about is not supported";
    case kEscapeSetCopyCount:
      return answer != 0 ? "the copy count is set; the output holds the count before" : "the copy count was refused";
    case kEscapePassThrough:
    case kEscapePclXlPassThrough:
      return answer != 0 ? std::to_string(answer) + " bytes went to the printer as they are"
                         : "nothing was sent: pass-through is off for this job";
    case kEscapeGetTechnology:
      return answer == 1 ? "the name is in the output" : "the output is too small; the answer is the name's length";
    case kEscapeDeviceQuery:
      return answer != 0 ? "the output holds the answer" : "the query is not answered";
    case kEscapeDomainName:
    case kEscapeComputerName:
    case kEscapeUserName:
      return "always 0: the name is kept for the job header";
    case kEscapeWatermark:
      return "always 0: the watermark colour is taken from a whole record";
    case kEscapeManualDuplexFirstHalf:
      return answer != 0 ? "the fronts are printed; feed the sheets back for the backs"
                         : "no manual duplex in this job, or the printer does not allow it";
    case kEscapeVdpBeginForm:
      return answer != 0 ? "the form is begun: the drawing that follows goes into it" : "no form was begun";
    case kEscapeVdpEndForm:
      return answer != 0 ? "the form is stored; the output record names it" : "no form was open to end";
    case kEscapeVdpPlaceForm:
      return answer != 0 ? "the form is placed on the page" : "the form was not placed";
    case kEscapeVdpDeleteForm:
      return answer != 0 ? "the form is deleted from the printer" : "the form was not deleted";
    default:
      return answer != 0 ? "done" : "not supported, or refused";
  }
}

// The folder the driver keeps its temporary files in: the printer's "TempDirectoryLocation"
// value when it has one, else $TMPDIR, else /tmp, as the driver itself chooses.
std::string JobPlayer::DriverTemporaryFolder() const {
  DWORD type = 0;
  DWORD needed = 0;
  std::vector<uint8_t> value(1024);
  if (Spooler::GetPrinterData(setup_.printer, u"TempDirectoryLocation", &type, value.data(),
                              static_cast<DWORD>(value.size()), &needed) == ERROR_SUCCESS) {
    std::u16string folder;
    for (size_t i = 0; i + 1 < std::min<size_t>(needed, value.size()); i += 2) {
      const char16_t unit = static_cast<char16_t>(value[i] | (value[i + 1] << 8));
      if (unit == 0) break;
      folder += unit;
    }
    if (!folder.empty()) return Utf16ToUtf8(folder);
  }
  const char* base = std::getenv("TMPDIR");
  return base && *base ? base : "/tmp";
}

namespace {

// The process's file-size limit in bytes (ulimit -f); 0 without one.
uint64_t FileSizeLimit() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  return static_cast<uint64_t>(limit.rlim_cur);
}

// The bytes a file in the folder could still take; 0 when that cannot be told.
uint64_t FreeBytes(const std::string& folder) {
  struct statvfs disk;
  if (statvfs(folder.c_str(), &disk) != 0) return 0;
  return static_cast<uint64_t>(disk.f_bavail) * static_cast<uint64_t>(disk.f_frsize);
}

}  // namespace

const char* Win32ErrorName(unsigned long error) {
  for (const ErrorName& entry : kErrorNames) {
    if (entry.error == error) return entry.name;
  }
  return "";
}

JobPlayer::JobPlayer(const DdiEntries& entries, const PlayerSetup& setup)
    : entries_(entries), setup_(setup), showProgress_(setup.label.empty() && isatty(STDERR_FILENO) == 1) {}

void JobPlayer::Note(const ScriptCommand* command, const std::string& text) {
  // One write a line, so that the lines of jobs played side by side do not run into each other.
  std::string line = showProgress_ && pagesSent_ > 0 ? "\ntrvhost: " : "trvhost: ";
  if (!setup_.label.empty()) line += setup_.label + ": ";
  line += setup_.scriptName;
  if (command) line += ":" + std::to_string(command->line);
  line += ": " + text + "\n";
  if (holdingNotes_) {
    heldNotes_ += line;
    return;
  }
  std::cerr << line << std::flush;
}

void JobPlayer::ReleaseNotes() {
  holdingNotes_ = false;
  if (heldNotes_.empty()) return;
  std::cerr << heldNotes_ << std::flush;
  heldNotes_.clear();
}

bool JobPlayer::Failed(const ScriptCommand* command, const char* call) {
  unsigned long error = EngGetLastError();
  // A call the user's SIGTERM or SIGINT cut short (the driver playing the pages it held): the
  // stop is what happened, not a failure of the driver.
  if (setup_.interrupted && *setup_.interrupted != 0) {
    Note(command, std::string("stopped by ") + (*setup_.interrupted == SIGINT ? "SIGINT" : "SIGTERM") + " in " + call +
                      "; the job is aborted");
    return false;
  }
  std::string text = std::string(call) + " failed";
  if (error != 0) {
    text += " with Win32 error " + std::to_string(error);
    const char* name = Win32ErrorName(error);
    if (*name) text += std::string(" (") + name + ")";
  } else {
    text += " (the driver set no error)";
  }
  // The spooler knows what its files met; a full disk is named, not just "cancelled".  The spool
  // file holds OUT's bytes until the job is whole: its failed write is OUT's, and the run's status
  // says so as for OUT itself.
  const std::string failure = Spooler::GetJobFailure(setup_.printer);
  if (!failure.empty()) {
    text += ": " + failure;
    if (setup_.output) text += "; " + setup_.output->Target() + " could not be written and is left as it was";
    failureStatus_ = 2;
  } else if (error == kDiskFull) {
    // The spool took every byte: the disk that is full is the one under the driver's own files,
    // the pages it holds (reverse order, booklet) in the temporary folder.  Named as a full
    // spool is, and the run's status says so.
    const std::string folder = DriverTemporaryFolder();
    const uint64_t limit = FileSizeLimit();
    if (limit != 0 && FreeBytes(folder) > limit) {
      // The disk has room a file could not take: the file-size limit stopped it, not the disk.
      text += ": file too large in the temporary folder " + folder +
              ": a file of the job's pages the driver holds there met the file-size limit (ulimit -f, " +
              std::to_string(limit) + " bytes)";
    } else {
      text += ": no space left in the temporary folder " + folder +
              ", where the driver holds the job's pages until it prints them";
    }
    failureStatus_ = 2;
  }
  Note(command, text);
  // A file-size limit (ulimit -f) holds for every file of the run alike: the spool file meets it
  // first, and OUT, which takes the same bytes, could not hold them either.  Said as OUT's
  // problem, as a full disk under OUT is.
  const std::string tooLarge = ": " + runfiles::ErrorText(EFBIG);
  if (setup_.output && failure.size() >= tooLarge.size() &&
      failure.compare(failure.size() - tooLarge.size(), tooLarge.size(), tooLarge) == 0) {
    Note(nullptr, "cannot write " + setup_.output->Target() + tooLarge + " (the file-size limit, ulimit -f)");
    failureStatus_ = 2;
  }
  // A call out of order is the likeliest cause in a hand-written script: say what is missing.
  const std::string order = command ? OrderProblem(*command) : std::string();
  if (!order.empty()) Note(command, order);
  return false;
}

std::string JobPlayer::OrderProblem(const ScriptCommand& command) const {
  const std::string& word = command.word;
  if (word == "start-doc" && inDocument_) return "start-doc inside an open document: end-doc the one before";
  if (word == "start-page" && !inDocument_) return "start-page before start-doc";
  if (word == "start-page" && inPage_) return "start-page before the page before was sent (send-page)";
  if (word == "send-page" && !inPage_) return "send-page without a page: start-page first";
  if (word == "end-doc" && !inDocument_) return "end-doc without a document: start-doc first";
  if (word == "end-doc" && inPage_) return "end-doc before the page was sent (send-page)";
  if (command.spec && command.spec->drawing && !inPage_) return word + " outside a page: start-page first";
  return std::string();
}

int JobPlayer::Run(const std::vector<ScriptCommand>& commands) {
  CommandList list(commands);
  return Run(list);
}

int JobPlayer::Run(CommandSource& source) {
  hdev_ = EngHostCreateDevice(setup_.printer);
  if (!hdev_) {
    Note(nullptr, "cannot make a GDI device for the printer");
    return 3;
  }
  GDIINFO gdiInfo = {};
  DEVINFO devInfo = {};
  std::u16string port = setup_.portName;
  std::u16string name = setup_.printerName;
  DEVMODEW* devMode = setup_.devMode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(setup_.devMode.data());
  DocumentEventHost* events = setup_.events;
  if (events && !events->CreateDc(devMode, &devMode)) {
    Note(nullptr, "the UI library's creation event failed the DC");
    EngHostDeleteDevice(hdev_);
    return 3;
  }
  EngSetLastError(0);
  pdev_ = entries_.enablePdev(devMode, &port[0], 0, nullptr, sizeof gdiInfo, reinterpret_cast<ULONG*>(&gdiInfo),
                              sizeof devInfo, &devInfo, hdev_, &name[0], setup_.printer);
  int result = 0;
  // The page is described before the creation's post event: the UI library takes its DEVMODE
  // back there.  The file's DEVMODE is read only as far as it reaches; the UI library's is whole.
  std::string pageFacts;
  if (pdev_ && setup_.verbose) {
    const bool whole = devMode && (reinterpret_cast<uint8_t*>(devMode) != setup_.devMode.data() ||
                                   setup_.devMode.size() >= kDevModePaperEnd);
    pageFacts = DescribePage(gdiInfo, whole ? reinterpret_cast<const uint8_t*>(devMode) : nullptr);
  }
  // The creation's post event takes its DEVMODE back whatever became of the PDEV.
  const bool created = !events || events->CreateDcPost();
  if (!pdev_) {
    // The PDEV is made of the printer model and the DEVMODE, not of the script: name them.
    const unsigned long error = EngGetLastError();
    const char* errorName = Win32ErrorName(error);
    std::string line = "trvhost: " + (setup_.label.empty() ? std::string() : setup_.label + ": ") +
                       "the driver made no PDEV of the driver data file " + setup_.dataFile;
    if (!setup_.devModeFile.empty()) line += " and the DEVMODE " + setup_.devModeFile;
    line += " (DrvEnablePDEV failed with Win32 error " + std::to_string(error) +
            (*errorName ? std::string(" (") + errorName + ")" : std::string()) + ")";
    // ERROR_INSUFFICIENT_BUFFER: the model's objects end before the stream says they do.
    if (error == 122) {
      line += ": the driver data file is cut or damaged (ddfdump " + setup_.dataFile +
              " names the byte where it stops); build it again or";
    } else {
      line += ";";
    }
    line += " --data takes a printer model, one of the data/*.ddf files built beside trvhost\n";
    std::cerr << line << std::flush;
    result = 3;
  } else {
    if (setup_.verbose)
      reportstream::Reports() << (setup_.label.empty() ? "" : setup_.label + ":\n") + pageFacts << std::flush;
    EngHostSetDevicePdev(hdev_, pdev_);
    EngHostSetDeviceStyleSteps(hdev_, gdiInfo.xStyleStep, gdiInfo.yStyleStep, gdiInfo.denStyleStep);
    entries_.drawing.fontResolutionX = static_cast<LONG>(gdiInfo.ulLogPixelsX);
    entries_.drawing.fontResolutionY = static_cast<LONG>(gdiInfo.ulLogPixelsY);
    entries_.drawing.printableWidth = static_cast<LONG>(gdiInfo.ulHorzRes);
    entries_.drawing.printableHeight = static_cast<LONG>(gdiInfo.ulVertRes);
    entries_.completePdev(pdev_, hdev_);
    EngSetLastError(0);
    surface_ = entries_.enableSurface(pdev_);
    surfaceObject_ = surface_ ? EngLockSurface(surface_) : nullptr;
    banding_ = surfaceObject_ && EngHostIsBandingSurface(surface_);
    if (!surfaceObject_) {
      Failed(nullptr, "DrvEnableSurface");
      result = 3;
    }
  }
  if (result == 0 && events) {
    std::string error;
    if (!created) {
      Note(nullptr, "the UI library's creation post event refused the DEVMODE");
      result = 3;
    } else if (!events->OpenDc(entries_, surfaceObject_, gdiInfo, &error)) {
      Note(nullptr, error);
      result = 3;
    }
  }
  ScriptCommand command;
  ScriptError mistake;
  while (result == 0) {
    if (!source.Next(&command, &mistake)) {
      // The script changed since it was checked, or its file stopped being readable: a mistake
      // of the script as the reader would have found it; OUT is left as it was.
      if (!mistake.message.empty()) {
        ScriptCommand at;
        at.line = mistake.line;
        // A mistake of the whole script (it changed since the check) names no line.
        if (mistake.line > 0) {
          Note(&at, mistake.message);
        } else {
          Note(nullptr, mistake.message + "; nothing is written: play it again once nothing writes to it");
        }
        result = 2;
      }
      break;
    }
    if (setup_.interrupted && *setup_.interrupted != 0) {
      Note(&command, "interrupted; the job is aborted");
      result = 4;
      break;
    }
    // What a line says is held until the line is played: a line that fails may be one the
    // check never saw (two lines swapped since), and a script changed since the check is answered
    // as such, whatever the driver made of the line.
    holdingNotes_ = true;
    if (!Play(command)) {
      const bool stopped = setup_.interrupted && *setup_.interrupted != 0;
      const std::string changed = stopped ? std::string() : source.ChangedSinceCheck();
      if (!changed.empty()) {
        heldNotes_.clear();
        holdingNotes_ = false;
        Note(nullptr, changed + "; nothing is written: play it again once nothing writes to it");
        result = 2;
        break;
      }
      result = failureStatus_;
    }
    ReleaseNotes();
  }
  if (result == 0 && inDocument_) {
    Note(nullptr, "the script ends inside a document; it is aborted");
    result = 1;
  }
  AbortOpenDocument();
  if (events) events->DeleteDc();
  if (showProgress_ && pagesSent_ > 0) std::cerr << "\n";
  // The kept fonts go while the PDEV that hung its records on them is still there.
  fonts_.Clear(entries_.drawing);
  if (surfaceObject_) EngUnlockSurface(surfaceObject_);
  if (surface_) entries_.disableSurface(pdev_);
  if (pdev_) entries_.disablePdev(pdev_);
  EngHostDeleteDevice(hdev_);
  return result;
}

void JobPlayer::AbortOpenDocument() {
  if (!inDocument_) return;
  if (setup_.events) setup_.events->EndDoc(true);
  // GDI ends an open document aborted when its DC goes; the answer changes nothing now.
  (void)entries_.endDoc(surfaceObject_, ED_ABORTDOC);
  (void)Spooler::EndDoc(setup_.printer);
  inDocument_ = false;
  inPage_ = false;
  AppendSpoolFile();
}

bool JobPlayer::Play(ScriptCommand& command) {
  if ((IsDrawing(command) || IsPathEscape(command)) && inPage_ && !replaying_ && banding_) {
    // A banded page is drawn band by band once the page is complete.  GDI plays the
    // PostScript escapes that act on drawing (path brackets and clip, escape 38, the forms) in
    // every band with the drawing they bracket, clip or hold.
    pageDrawing_.push_back(std::move(command));
    return true;
  }
  const std::string& word = command.word;
  if (word == "start-doc") return StartDocument(command);
  if (word == "end-doc") return EndDocument(command, command.Value("abort").present);
  if (word == "start-page") {
    if (setup_.events) setup_.events->StartPage();
    EngSetLastError(0);
    if (!entries_.startPage(surfaceObject_)) return Failed(&command, "DrvStartPage");
    inPage_ = true;
    pageDrawing_.clear();
    return true;
  }
  if (word == "send-page") return SendPage(command);
  if (word == "escape") return Escape(command);
  if (word == "spooler-cancel") return CancelJob(command);
  if (command.spec && command.spec->drawing) {
    std::string message;
    const char* call = nullptr;
    EngSetLastError(0);
    if (PlayDrawing(entries_.drawing, surfaceObject_, command, bandOrigin_, &message, &call,
                    setup_.keepFonts ? &fonts_ : nullptr)) {
      if (!message.empty()) Note(&command, message);
      return true;
    }
    if (call && message.empty()) return Failed(&command, call);
    Note(&command, message);
    // Refused before any call of the driver: the script gave what cannot be drawn (a font,
    // a picture or an argument), a mistake of the script like one the reader finds.
    if (!call) failureStatus_ = 2;
    return false;
  }
  Note(&command, "the player has no action for " + word);
  return false;
}

bool JobPlayer::IsDrawing(const ScriptCommand& command) { return command.spec && command.spec->drawing; }

bool JobPlayer::IsPathEscape(const ScriptCommand& command) {
  if (command.word != "escape") return false;
  const int64_t code = command.Value("code").integer;
  // Escape 38 and the forms' begin, end, place and delete act on the drawing between them, so
  // they keep their place among it as the path escapes do.
  return (code >= kEscapeBeginPath && code <= kEscapeEndPath) || code == kEscapeIgnoreDrawing ||
         (code >= kEscapeFormBegin && code <= kEscapeFormDelete);
}

bool JobPlayer::StartDocument(const ScriptCommand& command) {
  const ScriptValue& name = command.Value("name");
  std::u16string documentName = name.present ? Utf8ToUtf16(name.text) : std::u16string();
  DWORD jobId = 0;
  DWORD error = Spooler::StartDoc(setup_.printer, documentName, std::string(), &jobId);
  if (error != ERROR_SUCCESS) {
    Note(&command, "the spooler refused the document with Win32 error " + std::to_string(error));
    const std::string order = OrderProblem(command);
    if (!order.empty()) Note(&command, order);
    return false;
  }
  inDocument_ = true;
  const ScriptValue& job = command.Value("job");
  if (job.present) jobId = static_cast<DWORD>(job.integer);
  if (setup_.events) setup_.events->StartDoc(documentName);
  EngSetLastError(0);
  if (!entries_.startDoc(surfaceObject_, name.present ? &documentName[0] : nullptr, jobId)) {
    return Failed(&command, "DrvStartDoc");
  }
  if (setup_.events) setup_.events->StartDocPost();
  return true;
}

bool JobPlayer::EndDocument(const ScriptCommand& command, bool aborted) {
  if (setup_.events) setup_.events->EndDoc(aborted);
  EngSetLastError(0);
  BOOL ended = entries_.endDoc(surfaceObject_, aborted ? ED_ABORTDOC : 0);
  if (ended) {
    inDocument_ = false;
    inPage_ = false;
    DWORD closed = Spooler::EndDoc(setup_.printer);
    if (setup_.events && !aborted) setup_.events->EndDocPost();
    if (!AppendSpoolFile()) return false;
    if (closed != ERROR_SUCCESS) {
      Note(&command, "the spooler could not close the document: Win32 error " + std::to_string(closed));
      return false;
    }
    return true;
  }
  return Failed(&command, "DrvEndDoc");
}

void JobPlayer::PageDone() {
  inPage_ = false;
  ++pagesSent_;
  if (setup_.pageEnded) setup_.pageEnded(pagesSent_);
  if (showProgress_) std::cerr << "\rtrvhost: " << pagesSent_ << (pagesSent_ == 1 ? " page" : " pages") << std::flush;
}

bool JobPlayer::SendPage(const ScriptCommand& command) {
  // The UI library draws on the page (its watermark) before the page goes.
  if (setup_.events && !setup_.events->EndPage()) {
    Note(&command, "the UI library's page-end event failed");
    return false;
  }
  EngSetLastError(0);
  if (!banding_) {
    if (!entries_.sendPage(surfaceObject_)) return Failed(&command, "DrvSendPage");
    PageDone();
    return true;
  }
  // GDI plays the page's drawing once per band; the driver ends the page after the last band.
  POINTL origin = {0, 0};
  if (!entries_.startBanding(surfaceObject_, &origin)) return Failed(&command, "DrvStartBanding");
  for (int band = 0; band < kMaximumBands; ++band) {
    replaying_ = true;
    bandRound_ = band;
    bandOrigin_ = origin;
    for (ScriptCommand& drawing : pageDrawing_) {
      if (!Play(drawing)) {
        replaying_ = false;
        bandOrigin_ = {0, 0};
        return false;
      }
    }
    std::string error;
    if (setup_.events && !setup_.events->DrawInBand(origin, &error)) {
      replaying_ = false;
      bandOrigin_ = {0, 0};
      Note(&command, error);
      return false;
    }
    replaying_ = false;
    bandOrigin_ = {0, 0};
    EngSetLastError(0);
    if (!entries_.nextBand(surfaceObject_, &origin)) return Failed(&command, "DrvNextBand");
    if (origin.x == -1 && origin.y == -1) {
      PageDone();
      return true;
    }
  }
  Note(&command, "the driver did not end the page after " + std::to_string(kMaximumBands) + " bands");
  return false;
}

bool JobPlayer::Escape(const ScriptCommand& command) {
  const ScriptValue& data = command.Value("data");
  const ScriptValue& out = command.Value("out");
  std::string input = data.text;
  std::vector<uint8_t> output(out.present ? static_cast<size_t>(out.integer) : 0);
  ULONG code = static_cast<ULONG>(command.Value("code").integer);
  EngSetLastError(0);
  ULONG answer =
      entries_.escape(surfaceObject_, code, static_cast<ULONG>(input.size()), input.empty() ? nullptr : &input[0],
                      static_cast<ULONG>(output.size()), output.empty() ? nullptr : output.data());
  // The code as the script wrote it (0x303EB8EF, not 809416943), and what the answer says.
  std::string echo = setup_.label.empty() ? std::string() : setup_.label + ": ";
  echo += "line " + std::to_string(command.line) + ": escape " + command.Value("code").text + " answered " +
          std::to_string(answer) + " (" + EscapeAnswerMeaning(code, answer) + ")";
  if (!output.empty()) {
    echo += ", output";
    char hex[4];
    for (uint8_t byte : output) {
      std::snprintf(hex, sizeof hex, " %02x", byte);
      echo += hex;
    }
  }
  // A banded page's path escapes are played in every band and echoed once.
  if (!replaying_ || bandRound_ == 0) reportstream::Reports() << echo + "\n" << std::flush;
  // An application that gets 0 from an escape goes on with its document, and so does the job;
  // the error the driver set says why the escape was refused.
  const unsigned long error = answer == 0 ? EngGetLastError() : 0;
  if (error != 0 && (!replaying_ || bandRound_ == 0)) {
    const char* errorName = Win32ErrorName(error);
    Note(&command, "escape " + command.Value("code").text + " was refused with Win32 error " + std::to_string(error) +
                       (*errorName ? std::string(" (") + errorName + ")" : std::string()) + "; the job goes on");
  }
  return true;
}

bool JobPlayer::CancelJob(const ScriptCommand& command) {
  DWORD error = Spooler::AbortDoc(setup_.printer);
  if (error == ERROR_SUCCESS) return true;
  Note(&command, "there is no spooled document to cancel");
  return false;
}

bool JobPlayer::AppendSpoolFile() {
  std::string spoolPath;
  if (Spooler::GetSpoolFile(setup_.printer, spoolPath) != ERROR_SUCCESS) return true;
  const bool appended = setup_.output && setup_.output->Append(spoolPath);
  std::remove(spoolPath.c_str());
  if (!appended) {
    Note(nullptr, setup_.output ? setup_.output->Error() : "no output for the spooled job");
    // OUT could not take the job (a full disk): not a call of the job that failed.
    failureStatus_ = 2;
  }
  return appended;
}

}  // namespace trvhost

// Plays a read job script through the rendering library's DDI as GDI and the spooler would:
// one PDEV on one printer, documents spooled to files that are appended to the output.
#pragma once

#include "os/win32k/driver_functions.h"
#include "os/win32k/gdi_info.h"
#include "tools/lib/run_files.h"
#include "tools/trvhost/draw_play.h"
#include "tools/trvhost/script.h"

#include <csignal>
#include <functional>
#include <string>
#include <vector>

namespace trvhost {

// The DDI functions the player calls, taken from the driver's table by index.
struct DdiEntries {
  PFN_DrvEnablePDEV enablePdev = nullptr;
  PFN_DrvCompletePDEV completePdev = nullptr;
  PFN_DrvDisablePDEV disablePdev = nullptr;
  PFN_DrvEnableSurface enableSurface = nullptr;
  PFN_DrvDisableSurface disableSurface = nullptr;
  PFN_DrvStartDoc startDoc = nullptr;
  PFN_DrvEndDoc endDoc = nullptr;
  PFN_DrvStartPage startPage = nullptr;
  PFN_DrvSendPage sendPage = nullptr;
  PFN_DrvStartBanding startBanding = nullptr;
  PFN_DrvNextBand nextBand = nullptr;
  PFN_DrvEscape escape = nullptr;
  DrawEntries drawing;
};

// Fills the entries from the table; false with the name of the first one missing.
bool TakeDdiEntries(const DRVENABLEDATA& data, DdiEntries* entries, std::string* missing);

// GDI's calls of the UI library's document events around a job, and the printer DC on which
// the events draw and send escapes (its drawing and escapes reach the driver).  Each answers
// false when the event failed the call it stands beside.
class DocumentEventHost {
 public:
  virtual ~DocumentEventHost() = default;
  // The creation event before the PDEV: *forPdev is the DEVMODE the PDEV is made from.
  virtual bool CreateDc(DEVMODEW* given, DEVMODEW** forPdev) = 0;
  // The creation's post event, which takes the DEVMODE back.
  virtual bool CreateDcPost() = 0;
  // Makes the printer DC of the page's size once the surface is there.
  virtual bool OpenDc(const DdiEntries& entries, SURFOBJ* surface, const GDIINFO& info, std::string* error) = 0;
  virtual void StartDoc(const std::u16string& documentName) = 0;
  virtual void StartDocPost() = 0;
  virtual void StartPage() = 0;
  virtual bool EndPage() = 0;
  // On a banded page what the page-end event drew is kept and drawn into each band, as GDI
  // draws a banded page's whole drawing band by band; bandOrigin is the band's top left.
  // False with a message when it could not be drawn.
  virtual bool DrawInBand(POINTL bandOrigin, std::string* error) = 0;
  virtual void EndDoc(bool aborted) = 0;
  virtual void EndDocPost() = 0;
  virtual void DeleteDc() = 0;
};

struct PlayerSetup {
  std::string scriptName;  // for messages
  std::string dataFile;    // the printer model and the DEVMODE ("" for the driver's), for messages
  std::string devModeFile;
  // The spooled documents, one after the other; every write checked.
  runfiles::PendingFile* output = nullptr;
  HANDLE printer = nullptr;  // an open spooler handle of the configured printer
  std::u16string printerName;
  std::u16string portName;
  std::vector<uint8_t> devMode;  // empty: the driver's default
  // Set (by a signal) when the job is to stop; read before each command.
  const volatile std::sig_atomic_t* interrupted = nullptr;
  // Keep each realised font for the whole run, as GDI keeps a DC's realisation, instead of
  // realising it for each text command (false: each text command realises its font afresh and
  // gives it up after the call; the bytes are the same, only slower).
  bool keepFonts = true;
  // Print the page the PDEV was made for (paper, resolution, printable area) on stdout.
  bool verbose = false;
  // The UI library's document events (trvhost --ui); null: a DC without them.
  DocumentEventHost* events = nullptr;
  // Called after each page the driver ended, with the count so far (for measurements).
  std::function<void(unsigned long)> pageEnded;
  // "thread 3" when the job is one of several played side by side: every line the player
  // writes names it, and no page count is drawn on the terminal.  Empty for a lone job.
  std::string label;
};

// What a DrvEscape answer means for the escape, in a few words.
std::string EscapeAnswerMeaning(unsigned long code, unsigned long answer);

// "ERROR_GEN_FAILURE" and the like for the errors a job can end with, else "".
const char* Win32ErrorName(unsigned long error);

class JobPlayer {
 public:
  JobPlayer(const DdiEntries& entries, const PlayerSetup& setup);
  // Enables the PDEV and its surface, plays the commands and disables both again.  0 when
  // every call succeeded; 1 when a DDI call failed (reported on stderr with the script line
  // and its Win32 error; an open document is aborted); 2 when a drawing command gave what
  // cannot be drawn (a font, picture or argument the player cannot use) or OUT could not take
  // the job; 3 when the PDEV could
  // not be made; 4 when the job was interrupted (an open document is aborted too).  The
  // commands are taken from the source one at a time and let go once played; a source that
  // stops at a mistake ends the job with 2, its line named, as a mistake of the script.
  int Run(CommandSource& source);
  int Run(const std::vector<ScriptCommand>& commands);

 private:
  // Plays a command; a drawing command of a banded page is taken (moved) into the page's
  // drawing, to be played band by band at the page's end.
  bool Play(ScriptCommand& command);
  bool StartDocument(const ScriptCommand& command);
  bool EndDocument(const ScriptCommand& command, bool aborted);
  bool SendPage(const ScriptCommand& command);
  bool Escape(const ScriptCommand& command);
  static bool IsDrawing(const ScriptCommand& command);
  // The escapes that bracket, clip, hide or hold drawing, which a banded page plays in every band.
  static bool IsPathEscape(const ScriptCommand& command);
  bool CancelJob(const ScriptCommand& command);
  bool AppendSpoolFile();
  // Reports a failed DDI call with the thread's last error; answers false.
  bool Failed(const ScriptCommand* command, const char* call);
  void Note(const ScriptCommand* command, const std::string& text);
  // Writes the notes held while a line played, and holds no more.
  void ReleaseNotes();
  void AbortOpenDocument();
  // A page has ended; long jobs show the count on a terminal.
  void PageDone();

  DdiEntries entries_;
  PlayerSetup setup_;
  HDEV hdev_ = nullptr;
  DHPDEV pdev_ = nullptr;
  HSURF surface_ = nullptr;
  SURFOBJ* surfaceObject_ = nullptr;
  // Whether the driver made the surface a banding one, asked once when it enabled the surface:
  // asking the host's surface table for every drawing call would take its lock, shared by the
  // jobs of every thread, once a line.
  bool banding_ = false;
  bool inDocument_ = false;
  bool inPage_ = false;
  // What the script has to do before a call that the driver refused; "" when the order is right.
  std::string OrderProblem(const ScriptCommand& command) const;
  std::string DriverTemporaryFolder() const;
  // The drawing commands of a banded page, played for every band at the page's end: the one
  // part of the script held, a page's worth.
  std::vector<ScriptCommand> pageDrawing_;
  bool replaying_ = false;
  // The band being drawn of a banded page (0 for the first).
  int bandRound_ = 0;
  // The top left of the band being drawn, in page pixels; (0, 0) when the page is not banded.
  POINTL bandOrigin_ = {0, 0};
  bool showProgress_ = false;
  unsigned long pagesSent_ = 0;
  // The status of a failed command: 1 a refusing driver, 2 what the script gave it or an OUT
  // that could not take the job.
  int failureStatus_ = 1;
  // While a line plays its notes wait in heldNotes_ (see the play loop).
  bool holdingNotes_ = false;
  std::string heldNotes_;
  FontShelf fonts_;
};

}  // namespace trvhost

// The engine's fatal-error reporter.  The rendering library shows nothing and logs nothing:
// it formats the message, tells the driver server about critical errors and returns.
#pragma once

#include <string>

constexpr int kSeverityAbort = 1;
constexpr int kSeverityCritical = 2;
// Only formats the message: the driver carries on with a fallback.
constexpr int kSeverityWarning = 3;

// The job's paper has no medium at its orientation and resolution; the locale's default paper
// is printed instead.
constexpr int kErrorNoMediumForPaper = 620;
// A manual-duplex document ended while its first half was never declared printed; both passes
// are printed at its end.
constexpr int kErrorManualDuplexFirstHalfOpen = 621;
// A DEVMODE of this driver holds a settings blob that cannot be read; the printer's default
// settings stand in for it.
constexpr int kErrorUnreadableSettings = 622;
// A job to be held as a private job has no PIN the job header can carry (none, or one with a
// quote, a control or C1 byte); it is held private with an empty PIN.
constexpr int kErrorPrivateJobWithoutPin = 623;
// A settings text (a user name, the panel message, a PIN, ...) is longer than a line of the PJL
// job header takes; the header carries as much of it as fits.  A literal or extension PJL line
// that long is left out.
constexpr int kErrorPjlTextCut = 626;
// A printer font list (a DIMM's, a disk's) holds fewer whole font records than its header
// counts, or a header that does not fit the file; none of its fonts is used.
constexpr int kErrorDamagedFontList = 624;
// A booklet asks for a sheet the printer does not feed; it goes on the largest booklet sheet the
// printer feeds, or prints as plain pages.
constexpr int kErrorBookletSheetNotFed = 625;
// A page the job's settings choose a watermark for got none: the user interface's document
// events draw it, and a host without them prints the job without it.
constexpr int kErrorWatermarkNotDrawn = 643;
// A job asks for both sides that the printer cannot print on both sides (no duplex unit, or a
// paper its unit does not turn); it prints on one side.
constexpr int kErrorOneSided = 644;

// Severity 1 takes the abort step; severity 2 first marks the driver server critical; other
// severities only format the message.
void ReportError(int severity, int errorId, const char* source, int line, const char* text);

// The message ReportError formats (at most 255 characters); the id is shown as its low 16 bits.
std::string FormatErrorMessage(int severity, int errorId);

// What the driver server does on a critical error (mark itself critical, drop its cached
// objects); null when no server exists.  Answers the previous listener.
typedef void (*CriticalErrorListener)();
CriticalErrorListener SetCriticalErrorListener(CriticalErrorListener listener);

// The abort step: nothing in the rendering library (the user-interface library ends the
// process).  Answers the previous one; null restores the default.
typedef void (*AbortStep)();
AbortStep SetAbortStep(AbortStep step);

// A host or test observer of every report, called before the report's own steps.
struct ErrorReport {
  int severity;
  int errorId;
  std::string source;
  int line;
  std::string message;
  std::string detail;  // the reporter's own text, may be empty
};
typedef void (*ErrorObserver)(const ErrorReport& report);
ErrorObserver SetErrorObserver(ErrorObserver observer);

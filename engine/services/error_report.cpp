// The error reporter: message format, the driver server's critical path and the abort step.
#include "engine/services/error_report.h"

#include <cstdint>
#include <cstdio>

namespace {

CriticalErrorListener criticalListener = nullptr;
AbortStep abortStep = nullptr;
ErrorObserver errorObserver = nullptr;

constexpr size_t kMessageBytes = 256;

}  // namespace

std::string FormatErrorMessage(int severity, int errorId) {
  char message[kMessageBytes];
  // The cast drops the higher bits before the value is widened for %u, so 65537 is shown as 1 and
  // -1 as 65535.
  unsigned id = static_cast<uint16_t>(errorId);
  if (severity == kSeverityCritical) {
    std::snprintf(message, sizeof message,
                  "There has been a critical error and the printer driver cannot continue.  "
                  "Save your work, and exit the current application.  (Error id = %u)",
                  id);
  } else {
    std::snprintf(message, sizeof message, "Error id = %u  (No error string table, yet...)", id);
  }
  return message;
}

// The observer gets the id as passed, not cut to 16 bits as in the message. Null source or text
// becomes an empty string, because a std::string cannot be built from a null pointer.
void ReportError(int severity, int errorId, const char* source, int line, const char* text) {
  std::string message = FormatErrorMessage(severity, errorId);
  if (errorObserver) {
    errorObserver(ErrorReport{severity, errorId, source ? source : "", line, message, text ? text : ""});
  }
  // A critical error runs both steps, listener first: an abort step may end the process, and
  // nothing after it would then run.
  if (severity == kSeverityCritical && criticalListener) criticalListener();
  if ((severity == kSeverityAbort || severity == kSeverityCritical) && abortStep) abortStep();
}

// Handing back the previous listener lets a caller install its own for a while and put the old one
// back.
CriticalErrorListener SetCriticalErrorListener(CriticalErrorListener listener) {
  CriticalErrorListener previous = criticalListener;
  criticalListener = listener;
  return previous;
}

AbortStep SetAbortStep(AbortStep step) {
  AbortStep previous = abortStep;
  abortStep = step;
  return previous;
}

ErrorObserver SetErrorObserver(ErrorObserver observer) {
  ErrorObserver previous = errorObserver;
  errorObserver = observer;
  return previous;
}

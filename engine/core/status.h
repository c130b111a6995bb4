// The engine's status: 0 for success, a small code otherwise.  This is the one table of the
// codes: every unit reports its failures under the names below, and no number has two meanings
// (winnt/ddi_error.cpp maps them to Win32 errors; any code it does not list is a general failure
// there).  The PostScript writer numbers its own failures in a range of their own.
#pragma once

#include <cstdint>

typedef uint16_t GStatus;
constexpr GStatus kStatusOk = 0;

// A channel operation out of the channel's order (a write before the open, an open twice).
constexpr GStatus kChannelWrongState = 1;
// A file the driver writes could not be made, written or closed: a spool or page file, or the
// downloaded fonts saved beside it (Win32 ERROR_DISK_FULL).
constexpr GStatus kStatusDiskFull = 2;
// Memory ran out (Win32 ERROR_NOT_ENOUGH_MEMORY); the error device's answer to every command,
// and the PostScript raster output's when an image's rows find no memory.
constexpr GStatus kStatusNoMemory = 3;
constexpr GStatus kStatusCancelled = 4;
// The channel's write failed: the spooler cancelled the job or its output went nowhere, which
// GDI is told as a cancel.
constexpr GStatus kChannelWriteFailed = 5;
// An attribute that no handler acts on (a bin, a form-to-tray entry, a code list, a
// paper-handling device) answers this when it is sent to a stage: nothing was done and nothing
// failed.  The network agent's discovery answers the same for an item it has no handler for.
constexpr GStatus kStatusNotHandled = 6;
constexpr GStatus kStatusInvalidParameter = 7;
// A printer without a generator cannot start a document (Win32 ERROR_DEV_NOT_EXIST).
constexpr GStatus kStatusNoGenerator = 8;
// What every operation of the error device reports (Win32 ERROR_OUTOFMEMORY), so that GDI ends
// the job instead of retrying it.
constexpr GStatus kStatusOutOfMemory = 101;
constexpr GStatus kStatusStackOverflow = 102;
constexpr GStatus kStatusNoSystemResources = 103;
// A DDI call the call order does not allow.
constexpr GStatus kStatusCallOutOfOrder = 401;
// The job cannot go on: it has failed, and calls other than its end are refused; the PDL device
// answers the same when a document start is asked for with none pending.
constexpr GStatus kStatusJobFailed = 403;
// FlushFonts: the device holds no downloaded-font database (between a reset of its job state
// and the next Invalidate).
constexpr GStatus kStatusNoFontDatabase = 404;
// A page a filter held in a page file cannot be played: the file (or the font file beside it)
// is gone (Win32 ERROR_FILE_NOT_FOUND) or damaged (ERROR_FILE_CORRUPT).  The page's commands
// are lost, so the job fails; the file is named on the debug output.
constexpr GStatus kStatusPageFileMissing = 411;
constexpr GStatus kStatusPageFileDamaged = 412;
// A drawing the device did not turn into commands (a brush it cannot realise, a source it
// cannot read, a clip it cannot take): GDI is to draw it another way.
constexpr GStatus kStatusDrawingRefused = 450;
// A stage found no open channel for a document.
constexpr GStatus kStatusNoChannel = 601;
// A document start whose configuration has no usable dither matrix for the job's resolution:
// dithering with none would divide by a zero matrix width.
constexpr GStatus kStatusNoDitherMatrix = 602;
// UpdateFromProviders without a provider that updates the configuration, or without printer
// attributes to update.
constexpr GStatus kStatusNoProvider = 603;
// A PostScript image whose data gives no rows (LZW data that does not expand, rows the bitmap cannot
// give); it is not drawn.
constexpr GStatus kStatusPsImageUnreadable = 606;
// PostScript text that cannot be printed: no encoding of the resident font takes it, no code is
// left for it in the downloaded fonts, or its font can be sent in no way the generator knows.
constexpr GStatus kStatusPsTextUnprintable = 607;
// No stream could be made for a PCL 5e or PCL XL writer (memory ran out).
constexpr GStatus kStatusNoStream = 1320;
// The raster pipeline gave a PCL XL image fewer rows than it announced: the rest went out white.
constexpr GStatus kStatusXLImageIncomplete = 1321;
// PCL XL text the generator cannot put on the page (codes neither 8 nor 16 bits wide, a font that
// neither the printer holds nor the generator can send): the drawing fails rather than vanish.
constexpr GStatus kStatusXLTextNotPrintable = 1322;
// PCL 5e text the generator cannot put on the page: a font it can send neither as an outline nor
// as glyph images, or a glyph whose image cannot be had (the page was kept without it): the
// drawing fails rather than print a blank line.
constexpr GStatus kStatusPclTextNotPrintable = 1323;

// The PostScript writer's own failures: its code (4, 5 or 6) above a base of their own, so
// that none reads as a cancel or a channel failure once it leaves the generator.
constexpr GStatus kStatusPslibBase = 1400;
constexpr GStatus kPslibBadProcSet = kStatusPslibBase + 4;    // a procset index beyond the table
constexpr GStatus kPslibNoSink = kStatusPslibBase + 5;        // no sink: the buffer cannot be emptied
constexpr GStatus kPslibFormatFailed = kStatusPslibBase + 6;  // a number could not be formatted

// Whether a status is a failure: anything but success and "not handled".
constexpr bool IsFailure(GStatus status) { return status != kStatusOk && status != kStatusNotHandled; }

// The status of a run of calls so far and the status of one more: the first failure stays (it is
// the one that met the fault; what follows a failed write reports nothing new), else "not handled"
// stays over success.
constexpr GStatus FirstFailure(GStatus kept, GStatus next) {
  if (IsFailure(kept)) return kept;
  if (IsFailure(next)) return next;
  return kept != kStatusOk ? kept : next;
}

// The same where a later failure replaces an earlier one (the attribute composites and a stage
// handing over its state report the last): still no "not handled" hides a failure.
constexpr GStatus LastFailure(GStatus kept, GStatus next) {
  if (IsFailure(next)) return next;
  return kept != kStatusOk ? kept : next;
}

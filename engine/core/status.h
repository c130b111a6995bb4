// The engine's status: 0 for success, a small code otherwise, and the codes that more than one
// unit reports or that the DDI boundary tells apart (winnt/ddi_error.cpp maps them to Win32
// errors; any other code is a general failure there).  A unit's private codes stay beside it.
#pragma once

#include <cstdint>

typedef uint16_t GStatus;
constexpr GStatus kStatusOk = 0;

constexpr GStatus kStatusDiskFull = 2;
// Memory ran out (Win32 ERROR_NOT_ENOUGH_MEMORY); the error device's answer to every command.
constexpr GStatus kStatusNoMemory = 3;
constexpr GStatus kStatusCancelled = 4;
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
// The job has failed: calls other than its end are refused (the PDL device reports the same
// number as kStatusNoDocumentPending).
constexpr GStatus kStatusJobFailed = 403;
// A page a filter held in a page file cannot be played: the file (or the font file beside it)
// is gone (Win32 ERROR_FILE_NOT_FOUND) or damaged (ERROR_FILE_CORRUPT).  The page's commands
// are lost, so the job fails; the file is named on the debug output.
constexpr GStatus kStatusPageFileMissing = 411;
constexpr GStatus kStatusPageFileDamaged = 412;
// A drawing the device did not turn into commands (a brush it cannot realise, a source it
// cannot read, a clip it cannot take): GDI is to draw it another way.
constexpr GStatus kStatusDrawingRefused = 450;

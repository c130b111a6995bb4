// The procset resources of a PostScript job: which were sent, which are open as current
// dictionaries, and the resource framing around their bodies.
#pragma once

#include "engine/core/status.h"
#include "engine/postscript/procset_text.h"
#include "engine/postscript/pslib_writer.h"
#include "os/kit/rwcstring.h"

#include <cstdint>

// Procset indices.  Index 2 asks for the standard procset again even when it was sent (the
// header download of the pass-through escape).
constexpr int32_t kPslibStandardProcSet = 0;
constexpr int32_t kPslibWin35ProcSet = 1;
constexpr int32_t kPslibStandardProcSetAgain = 2;

struct PslibProcSet {
  const char* name;
  const char* version;
  const char* revision;
  const PsText* body;
};

// The table entry of procset 0 or 1.
const PslibProcSet& PslibProcSetEntry(int32_t index);

// The three below answer kPslibBadProcSet for an index beyond the table and write nothing then;
// their output errors stay in the writer like every other write's.
// Writes the resource unless it was sent in this job (index 2: always), then marks it sent.
[[nodiscard]] GStatus PslibWriteProcSet(PslibWriter& writer, int32_t index);
// Sends the procset if needed and, unless it is open, makes it the current dictionary.
[[nodiscard]] GStatus PslibBeginProcSet(PslibWriter& writer, int32_t index);
// Closes the procset only when it is the innermost open one; otherwise writes nothing.
[[nodiscard]] GStatus PslibEndProcSet(PslibWriter& writer, int32_t index);
// A zero byte and CRLF: white space for the interpreter, where no operator is needed.
void PslibNoOperator(PslibWriter& writer);
// The length written before image and pattern data.
void PslibSetDataLength(PslibWriter& writer, int32_t length);
// The procset's name; an empty name and status 4 beyond the table.
[[nodiscard]] GStatus PslibGetProcSetName(int32_t index, RWCString* name);

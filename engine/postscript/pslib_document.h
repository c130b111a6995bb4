// The document structure of a PostScript job: the header with prolog and set-up, each page's
// set-up and trailer, and the document trailer, following the structuring conventions 3.0.
#pragma once

#include "engine/core/status.h"
#include "engine/postscript/pslib_writer.h"

#include <cstddef>

// The longest title the header writes, in bytes.
constexpr size_t kPslibTitleMaxLength = 200;

// Header, prolog (error handler when on, both procsets) and document set-up (set-up strings,
// colour model, level check, pending page-device features, halftone, the procsets opened).
// Starts the page count again.  The Ctrl-D first when asked.
void PslibWriteDocumentHeader(PslibWriter& writer, bool leadingCtrlD);
// Counts the page and writes its comments, pending features, gsave, snippets and negative.
void PslibWritePageSetup(PslibWriter& writer);
// showpage, grestore and the page report on the back channel.
void PslibWritePageTrailer(PslibWriter& writer);
// The resources supplied, the procsets closed, the page total, the last-page report; the
// Ctrl-D last when asked.
void PslibWriteTrailer(PslibWriter& writer, bool trailingCtrlD);

// Jobs for the Ghostscript tests: the prolog and set-up written by the writer (both procsets,
// the error handler when asked), one page of the given size in points with the page matrix of
// a 72-dpi job (one unit a pixel, origin at the top left, y downwards), then the page's own
// PostScript, the page trailer and the trailer.
#pragma once

#include "engine/postscript/pslib_procset.h"
#include "engine/postscript/pslib_writer.h"
#include "tests/support/postscript_sink.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace psrig {

// The rig's jobs are written whole into the sink's text.
using StringSink = ::PostScriptSink;

struct JobShape {
  int width = 200;
  int height = 200;
  bool errorHandler = false;
  bool eightBit = false;
  bool ascii85 = false;
  bool pageMatrix = true;  // AF, then the translation and scale to device pixels
};

inline void Put(PslibWriter& writer, const std::string& text) {
  PslibWriteBytes(writer, reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
}

inline std::string Job(const std::function<void(PslibWriter&)>& page, const JobShape& shape = JobShape()) {
  StringSink sink;
  PslibWriter writer(&sink);
  writer.eightBitMode = shape.eightBit;
  writer.ascii85Mode = shape.ascii85;
  if (shape.eightBit) Put(writer, std::string("\x01\x4D", 2));
  Put(writer, "%!PS-Adobe-3.0\r\n%%EndComments\r\n\r\n%%BeginProlog\r\n");
  if (shape.errorHandler) {
    Put(writer, "%%BeginResource: file QX_PS_ErrorHandler 1.0 0\r\n");
    PslibWriteBytes(writer, kPsErrorHandlerText.bytes, static_cast<int32_t>(kPsErrorHandlerText.length));
    Put(writer, "%%EndResource\r\n");
  }
  EXPECT_EQ(PslibWriteProcSet(writer, kPslibStandardProcSet), kStatusOk);
  EXPECT_EQ(PslibWriteProcSet(writer, kPslibWin35ProcSet), kStatusOk);
  Put(writer, "%%EndProlog\r\n\r\n%%BeginSetup\r\n<< /PageSize [" + std::to_string(shape.width) + " " +
                  std::to_string(shape.height) + "] >> setpagedevice\r\n");
  EXPECT_EQ(PslibBeginProcSet(writer, kPslibStandardProcSet), kStatusOk);
  EXPECT_EQ(PslibBeginProcSet(writer, kPslibWin35ProcSet), kStatusOk);
  Put(writer,
      "/pagegstatesave gstate def\r\n%%EndSetup\r\n%%Page: 1 1\r\n%%BeginPageSetup\r\n"
      "gsave\r\n/MOVE 1 def\r\n%%EndPageSetup\r\n");
  if (shape.pageMatrix) {
    Put(writer, "AF\r\n0 " + std::to_string(shape.height) + " AE\r\n1 -1 AC\r\n");
  }
  page(writer);
  Put(writer, "\r\n");
  PslibShowPage(writer);
  Put(writer, "grestore\r\n(%%[Page: 1]%%) =\r\n%%PageTrailer\r\n%%Trailer\r\n");
  EXPECT_EQ(PslibEndProcSet(writer, kPslibWin35ProcSet), kStatusOk);
  EXPECT_EQ(PslibEndProcSet(writer, kPslibStandardProcSet), kStatusOk);
  Put(writer, "%%Pages: 1\r\n(%%[LastPage]%%) =\r\n%%EOF\r\n");
  PslibFlush(writer);
  EXPECT_EQ(PslibTakeError(writer), kStatusOk);
  return sink.text;
}

// A page made of fixed PostScript only.
inline std::string Job(const std::string& page, const JobShape& shape = JobShape()) {
  return Job([&page](PslibWriter& writer) { Put(writer, page); }, shape);
}

}  // namespace psrig

// Header, page set-up, page trailer and trailer of a PostScript job.
#include "engine/postscript/pslib_document.h"

#include "engine/postscript/procset_text.h"
#include "engine/postscript/pslib_page_device.h"
#include "engine/postscript/pslib_procset.h"

#include <algorithm>
#include <string>

namespace {

constexpr char kCtrlD[] = "\x04";

void Write(PslibWriter& writer, const std::string& text) { PslibWriteStringObject(writer, RWCString(text)); }

// The application's document name as one comment line: a control byte (a line break above
// all) would end the comment and let the rest of the name run as PostScript, so each becomes
// a blank; an overlong name is cut.
std::string TitleLine(const RWCString& title) {
  if (title.isNull()) return "Untitled Document";
  std::string line = title.std().substr(0, kPslibTitleMaxLength);
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return line;
}

}  // namespace

void PslibWriteDocumentHeader(PslibWriter& writer, bool leadingCtrlD) {
  writer.pageCount = 0;
  writer.widestPage = 0;
  writer.tallestPage = 0;
  if (leadingCtrlD) PslibWriteString(writer, kCtrlD);
  if (writer.eightBitMode) {
    const uint8_t protocolSwitch[] = {0x01, 0x4D};
    PslibWriteBytes(writer, protocolSwitch, 2);
  }

  std::string comments =
      "%!PS-Adobe-3.0\r\n"
      "%%Copyright: Copyright QX Imaging. All rights reserved.\r\n"
      "%%Copyright: Copyright Brindle Print Systems. All rights reserved.\r\n"
      "%%Title: " +
      TitleLine(writer.title) +
      "\r\n"
      "%%Creator: QX/Brindle PS2 Driver\r\n"
      "%%BoundingBox: (atend)\r\n"
      "%%Pages: (atend)\r\n"
      "%%PageOrder: Special\r\n"
      "%%DocumentNeededResources: (atend)\r\n"
      "%%DocumentSuppliedResources: (atend)\r\n"
      "%%DocumentData: Clean8Bit\r\n"
      "%%LanguageLevel: 2\r\n"
      "%%EndComments\r\n"
      "\r\n"
      "%%BeginProlog\r\n";
  Write(writer, comments);
  if (writer.errorHandler) {
    PslibWriteString(writer, "%%BeginResource: file QX_PS_ErrorHandler 1.0 0\r\n");
    PslibWriteBytes(writer, kPsErrorHandlerText.bytes, static_cast<int32_t>(kPsErrorHandlerText.length));
    PslibWriteString(writer, "%%EndResource\r\n");
  }
  // The procsets here are the table's own, which are never refused.
  (void)PslibWriteProcSet(writer, kPslibStandardProcSet);
  (void)PslibWriteProcSet(writer, kPslibWin35ProcSet);
  PslibWriteString(writer, "%%EndProlog\r\n\r\n%%BeginSetup\r\n");

  // The set-up strings stay pending: the set-up is written once per job.
  if (writer.setupString1Pending) Write(writer, writer.setupString1.std() + "\r\n");
  if (writer.setupString2Pending) Write(writer, writer.setupString2.std() + "\r\n");
  PslibWriteString(writer, writer.cmyk ? "<</ProcessColorModel /DeviceCMYK>> setpagedevice\r\n"
                                       : "<</ProcessColorModel /DeviceGray>> setpagedevice\r\n");
  if (writer.levelCheckPending) {
    writer.levelCheckPending = false;
    writer.pageDevicePending = true;
    PslibWriteString(writer,
                     "[{\r\n/languagelevel where{pop languagelevel}{1}ifelse 1 eq"
                     "{(Error: This job will only work on a level 2 PostScript compatible printer) show}if"
                     "\r\n} stopped cleartomark");
  }
  if (writer.pageDevicePending) PslibWriteSetPageDevice(writer);
  PslibWriteHalftone(writer);
  (void)PslibBeginProcSet(writer, kPslibStandardProcSet);
  (void)PslibBeginProcSet(writer, kPslibWin35ProcSet);
  PslibWriteString(writer, "/pagegstatesave gstate def\r\n%%EndSetup\r\n");
}

void PslibWritePageSetup(PslibWriter& writer) {
  ++writer.pageCount;
  writer.widestPage = std::max(writer.widestPage, writer.features.pageWidth);
  writer.tallestPage = std::max(writer.tallestPage, writer.features.pageHeight);
  std::string count = std::to_string(writer.pageCount);
  Write(writer, "%%Page: " + count + " " + count + "\r\n%%BeginPageSetup\r\n");
  if (writer.pageDevicePending) PslibWriteSetPageDevice(writer);
  PslibWriteString(writer, "gsave\r\n");
  if (writer.pageSnippetsPending) {
    for (const RWCString& snippet : writer.pageSnippets) Write(writer, snippet.std() + "\r\n");
  }
  if (writer.negative) PslibWriteString(writer, "{1 exch sub} settransfer erasepage\r\n");
  PslibWriteString(writer, "/MOVE 1 def\r\n%%EndPageSetup\r\n");
}

void PslibWritePageTrailer(PslibWriter& writer) {
  PslibShowPage(writer);
  Write(writer, "grestore\r\n(%%[Page: " + std::to_string(writer.pageCount) + "]%%) =\r\n%%PageTrailer\r\n");
}

void PslibWriteTrailer(PslibWriter& writer, bool trailingCtrlD) {
  // The box that holds every page the job set up, from the origin of the default user space.
  std::string text = "%%Trailer\r\n%%BoundingBox: 0 0 " + std::to_string(writer.widestPage) + " " +
                     std::to_string(writer.tallestPage) +
                     "\r\n"
                     "%%DocumentNeededResources:\r\n"
                     "%%DocumentSuppliedResources:\r\n";
  if (writer.errorHandler) text += "%%+ file QX_PS_ErrorHandler 1.0 0\r\n";
  for (int32_t index : {kPslibStandardProcSet, kPslibWin35ProcSet}) {
    if ((writer.procSetsSent & (1u << index)) == 0) continue;
    const PslibProcSet& procSet = PslibProcSetEntry(index);
    text += std::string("%%+ procset ") + procSet.name + " " + procSet.version + " " + procSet.revision + "\r\n";
  }
  Write(writer, text);
  // Innermost first: each end closes the top of the stack.
  while (writer.openDepth > 0) {
    int32_t depth = writer.openDepth;
    // The stack holds table indices only, which an end always accepts.
    (void)PslibEndProcSet(writer, writer.openStack[depth - 1]);
    if (writer.openDepth == depth) break;  // a stack entry not marked open: nothing to end
  }
  Write(writer, "%%Pages: " + std::to_string(writer.pageCount) + "\r\n(%%[LastPage]%%) =\r\n%%EOF\r\n");
  if (trailingCtrlD) PslibWriteString(writer, kCtrlD);
}

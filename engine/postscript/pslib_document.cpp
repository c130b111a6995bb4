// Header, page set-up, page trailer and trailer of a PostScript job.
#include "engine/postscript/pslib_document.h"

#include "engine/postscript/pslib_page_device.h"
#include "engine/postscript/pslib_procset.h"
#include "engine/postscript/procset_text.h"

#include <algorithm>
#include <string>

namespace {

constexpr char kCtrlD[] = "\x04";

GStatus Write(PslibWriter& writer, const std::string& text) {
  return PslibWriteStringObject(writer, RWCString(text));
}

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

GStatus PslibWriteDocumentHeader(PslibWriter& writer, bool leadingCtrlD) {
  writer.pageCount = 0;
  writer.widestPage = 0;
  writer.tallestPage = 0;
  GStatus status = kStatusOk;
  if (leadingCtrlD) status = PslibWriteString(writer, kCtrlD);
  if (status == kStatusOk && writer.eightBitMode) {
    const uint8_t protocolSwitch[] = {0x01, 0x4D};
    status = PslibWriteBytes(writer, protocolSwitch, 2);
  }
  if (status != kStatusOk) return status;

  std::string comments =
      "%!PS-Adobe-3.0\r\n"
      "%%Copyright: Copyright QX Imaging. All rights reserved.\r\n"
      "%%Copyright: Copyright Brindle Print Systems. All rights reserved.\r\n"
      "%%Title: " + TitleLine(writer.title) + "\r\n"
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
  status = Write(writer, comments);
  if (status == kStatusOk && writer.errorHandler) {
    status = PslibWriteString(writer, "%%BeginResource: file QX_PS_ErrorHandler 1.0 0\r\n");
    if (status == kStatusOk) {
      status = PslibWriteBytes(writer, kPsErrorHandlerText.bytes,
                               static_cast<int32_t>(kPsErrorHandlerText.length));
    }
    if (status == kStatusOk) status = PslibWriteString(writer, "%%EndResource\r\n");
  }
  if (status == kStatusOk) status = PslibWriteProcSet(writer, kPslibStandardProcSet);
  if (status == kStatusOk) status = PslibWriteProcSet(writer, kPslibWin35ProcSet);
  if (status == kStatusOk) status = PslibWriteString(writer, "%%EndProlog\r\n\r\n%%BeginSetup\r\n");
  if (status != kStatusOk) return status;

  // The set-up strings stay pending: the set-up is written once per job.
  if (writer.setupString1Pending) status = Write(writer, writer.setupString1.std() + "\r\n");
  if (status == kStatusOk && writer.setupString2Pending) {
    status = Write(writer, writer.setupString2.std() + "\r\n");
  }
  if (status == kStatusOk) {
    status = PslibWriteString(writer, writer.cmyk
                                          ? "<</ProcessColorModel /DeviceCMYK>> setpagedevice\r\n"
                                          : "<</ProcessColorModel /DeviceGray>> setpagedevice\r\n");
  }
  if (status == kStatusOk && writer.levelCheckPending) {
    writer.levelCheckPending = false;
    writer.pageDevicePending = true;
    status = PslibWriteString(
        writer,
        "[{\r\n/languagelevel where{pop languagelevel}{1}ifelse 1 eq"
        "{(Error: This job will only work on a level 2 PostScript compatible printer) show}if"
        "\r\n} stopped cleartomark");
  }
  if (status == kStatusOk && writer.pageDevicePending) status = PslibWriteSetPageDevice(writer);
  if (status == kStatusOk) status = PslibWriteHalftone(writer);
  if (status == kStatusOk) status = PslibBeginProcSet(writer, kPslibStandardProcSet);
  if (status == kStatusOk) status = PslibBeginProcSet(writer, kPslibWin35ProcSet);
  if (status != kStatusOk) return status;
  return PslibWriteString(writer, "/pagegstatesave gstate def\r\n%%EndSetup\r\n");
}

GStatus PslibWritePageSetup(PslibWriter& writer) {
  ++writer.pageCount;
  writer.widestPage = std::max(writer.widestPage, writer.features.pageWidth);
  writer.tallestPage = std::max(writer.tallestPage, writer.features.pageHeight);
  std::string count = std::to_string(writer.pageCount);
  GStatus status =
      Write(writer, "%%Page: " + count + " " + count + "\r\n%%BeginPageSetup\r\n");
  if (status == kStatusOk && writer.pageDevicePending) status = PslibWriteSetPageDevice(writer);
  if (status == kStatusOk) status = PslibWriteString(writer, "gsave\r\n");
  if (status == kStatusOk && writer.pageSnippetsPending) {
    for (const RWCString& snippet : writer.pageSnippets) {
      status = Write(writer, snippet.std() + "\r\n");
      if (status != kStatusOk) return status;
    }
  }
  if (status == kStatusOk && writer.negative) {
    status = PslibWriteString(writer, "{1 exch sub} settransfer erasepage\r\n");
  }
  if (status != kStatusOk) return status;
  return PslibWriteString(writer, "/MOVE 1 def\r\n%%EndPageSetup\r\n");
}

GStatus PslibWritePageTrailer(PslibWriter& writer) {
  GStatus status = PslibShowPage(writer);
  if (status != kStatusOk) return status;
  return Write(writer, "grestore\r\n(%%[Page: " + std::to_string(writer.pageCount) +
                           "]%%) =\r\n%%PageTrailer\r\n");
}

GStatus PslibWriteTrailer(PslibWriter& writer, bool trailingCtrlD) {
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
    text += std::string("%%+ procset ") + procSet.name + " " + procSet.version + " " +
            procSet.revision + "\r\n";
  }
  GStatus status = Write(writer, text);
  // Innermost first: each end closes the top of the stack.
  while (status == kStatusOk && writer.openDepth > 0) {
    int32_t depth = writer.openDepth;
    status = PslibEndProcSet(writer, writer.openStack[depth - 1]);
    if (writer.openDepth == depth) break;  // a stack entry not marked open: nothing to end
  }
  if (status != kStatusOk) return status;
  status = Write(writer, "%%Pages: " + std::to_string(writer.pageCount) +
                             "\r\n(%%[LastPage]%%) =\r\n%%EOF\r\n");
  if (status == kStatusOk && trailingCtrlD) status = PslibWriteString(writer, kCtrlD);
  return status;
}

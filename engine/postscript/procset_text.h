// The fixed PostScript texts the writer sends: the bodies of the two procsets and the error
// handler.  Their sources are the readable files in engine/postscript/procsets; the build
// turns them into these byte arrays with CR LF line ends.
#pragma once

#include <cstddef>

struct PsText {
  const unsigned char* bytes;
  size_t length;
};

// "200 dict dup begin" ... "end def ", ending in a blank and no line end.
extern const PsText kPsStandardProcSetText;
// "94 dict def MS_Win35_Proc begin" ... "end" and CRLF.
extern const PsText kPsWin35ProcSetText;
// Replaces errordict's handleerror with one that prints the error on a page.
extern const PsText kPsErrorHandlerText;
// The Type 3 procedures, with StdWinLatin1Encoding; sent inside the standard procset's
// dictionary before the first Type 3 font of a job.
extern const PsText kPsType3ProcSetText;
// The Type 1 procedures (DefineNewType1Font, t1mF and their helpers); sent inside the standard
// procset's dictionary before the first Type 1 font of a job.
extern const PsText kPsType1ProcSetText;
// The Type 42 procedures; sent inside the standard procset's dictionary before the first Type
// 42 font of a job.
extern const PsText kPsType42ProcSetText;
// "mappings n [ ... ] put": the glyph names of one code page for the standard procset's
// mappings array, which DF re-encodes resident fonts with.
extern const PsText kPsMappings0Text;
extern const PsText kPsMappings1Text;
extern const PsText kPsMappings2Text;
extern const PsText kPsMappings3Text;
extern const PsText kPsMappings4Text;
extern const PsText kPsMappings5Text;

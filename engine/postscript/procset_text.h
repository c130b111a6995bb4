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

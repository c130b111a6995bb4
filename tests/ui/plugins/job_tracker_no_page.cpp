// module file: trvjtknopage.dll
// A job-tracking plug-in without "ksEndPage": incomplete, so never used.
#include "os/win32k/wintypes.h"

#include <cstdint>

// Forwards the extended begin call and the end-job call to the test program and returns its
// answers; there is no page call between them.
extern "C" uint32_t UiTestKsBeginJobEx(const WCHAR* application, const WCHAR* document, const WCHAR* printer,
                                       const WCHAR* output, const WCHAR* sameOutput, const uint8_t* jobBlock);
extern "C" uint32_t UiTestKsEndJob(uint32_t cookie, uint32_t completed);

extern "C" uint32_t ksBeginJobEx(const WCHAR* application, const WCHAR* document, const WCHAR* printer,
                                 const WCHAR* output, const WCHAR* sameOutput, const uint8_t* jobBlock) {
  return UiTestKsBeginJobEx(application, document, printer, output, sameOutput, jobBlock);
}
// Present so that the page entry is the one gap among the begin, page and end calls.
extern "C" uint32_t ksEndJob(uint32_t cookie, uint32_t completed) { return UiTestKsEndJob(cookie, completed); }

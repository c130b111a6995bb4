// module file: trvjtk32.dll
// The job-tracking plug-in's stand-in with the extended begin call only: every call goes to the
// test program, which records it and answers as the test has set it.
#include "os/win32k/wintypes.h"

#include <cstdint>

extern "C" uint32_t UiTestKsBeginJobEx(const WCHAR* application, const WCHAR* document, const WCHAR* printer,
                                       const WCHAR* output, const WCHAR* sameOutput, const uint8_t* jobBlock);
extern "C" uint32_t UiTestKsEndPage(const uint8_t* pageBlock, uint32_t cookie, const uint8_t* samePageBlock);
extern "C" uint32_t UiTestKsEndJob(uint32_t cookie, uint32_t completed);

extern "C" uint32_t ksBeginJobEx(const WCHAR* application, const WCHAR* document, const WCHAR* printer,
                                 const WCHAR* output, const WCHAR* sameOutput, const uint8_t* jobBlock) {
  return UiTestKsBeginJobEx(application, document, printer, output, sameOutput, jobBlock);
}
extern "C" uint32_t ksEndPage(const uint8_t* pageBlock, uint32_t cookie, const uint8_t* samePageBlock) {
  return UiTestKsEndPage(pageBlock, cookie, samePageBlock);
}
extern "C" uint32_t ksEndJob(uint32_t cookie, uint32_t completed) { return UiTestKsEndJob(cookie, completed); }

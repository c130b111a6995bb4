// module file: trvjtkbasic.dll
// A job-tracking plug-in with the plain begin call only.
#include "os/win32k/wintypes.h"

#include <cstdint>

// Passes three job-tracking calls, begin job, end page and end job, unchanged to functions of the
// test program and returns their answers, keeping no state of its own.
extern "C" uint32_t UiTestKsBeginJob(const WCHAR* document, const WCHAR* output, const WCHAR* sameOutput,
                                     const uint8_t* jobBlock);
extern "C" uint32_t UiTestKsEndPage(const uint8_t* pageBlock, uint32_t cookie, const uint8_t* samePageBlock);
extern "C" uint32_t UiTestKsEndJob(uint32_t cookie, uint32_t completed);

// Takes no application or printer name, so the test's side sees just the document, the outputs and
// the job block.
extern "C" uint32_t ksBeginJob(const WCHAR* document, const WCHAR* output, const WCHAR* sameOutput,
                               const uint8_t* jobBlock) {
  return UiTestKsBeginJob(document, output, sameOutput, jobBlock);
}
extern "C" uint32_t ksEndPage(const uint8_t* pageBlock, uint32_t cookie, const uint8_t* samePageBlock) {
  return UiTestKsEndPage(pageBlock, cookie, samePageBlock);
}
extern "C" uint32_t ksEndJob(uint32_t cookie, uint32_t completed) { return UiTestKsEndJob(cookie, completed); }

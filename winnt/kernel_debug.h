// The rendering library's debug output.  DebugPrint is the engine's sink and writes nowhere
// unless a test installs a receiver; KernelDebugPrint is the one path to the kernel debugger.
#pragma once

namespace kmrt {

void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void KernelDebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives each formatted DebugPrint message; null (the default) drops them.  Answers the
// previous receiver.
typedef void (*DebugReceiver)(const char* text);
DebugReceiver SetDebugReceiver(DebugReceiver receiver);

}  // namespace kmrt

// Start and exit of the rendering library's runtime: the initialiser table, the exit list,
// and the heap's and new handler's semaphores.
#pragma once

#include <cstddef>

namespace kmrt {

typedef void (*ExitCallback)();
typedef void (*Initialiser)();

// Runs once DrvEnableDriver begins: clears the exit list, creates the runtime's semaphores,
// clears the live-block list, then calls every registered initialiser in order.  Answers 1.
int RuntimeStart();
// Runs once DrvDisableDriver ends: the exit list (newest callback first), the heap reports,
// and the deletion of the runtime's semaphores.  Answers 1.
int RuntimeExit();

// Registers an exit callback; 0, or -1 when the list cannot grow (the callback is then not
// registered).
int atexit(ExitCallback callback);
size_t ExitCallbackCount();

// A static object of this type puts an initialiser into the table that RuntimeStart runs;
// tables are in registration order, which is the order of the image's source files.
class RuntimeInitialiser {
 public:
  explicit RuntimeInitialiser(Initialiser initialiser);
};

}  // namespace kmrt

// The one frame every DDI entry runs in.  No exception may leave the driver through GDI: the
// frame catches every one and the entry answers the value its result held at that moment (the
// failure value before anything was found, the found value after).  The device frame adds the
// steps every surface entry shares: find the device behind the surface, classify the call
// (putting the band surface in place of the caller's for the band routes), then run the body.
#pragma once

#include "winnt/ddi_classify.h"
#include "winnt/ddi_entry.h"

#include <utility>

// Runs body(result) with result starting at initial; answers result as the body or an
// exception left it.
template <typename Result, typename Body>
Result GuardedEntry(Result initial, Body&& body) noexcept {
  Result result = initial;
  try {
    body(result);
  } catch (...) {
    // The result so far stands; GDI is given no exception.
  }
  return result;
}

// The same frame for entries without an answer.
template <typename Body>
void GuardedEntry(Body&& body) noexcept {
  try {
    body();
  } catch (...) {
    // Nothing is left to report to.
  }
}

// A surface entry: without a device behind surface it answers failure; with one, the result
// becomes found, the call is classified as kindOf(device) says and body(device, routed
// surface, route, result) runs.
template <typename Result, typename KindOf, typename Body>
Result GuardedDeviceEntryOfKind(SURFOBJ* surface, KindOf&& kindOf, Result failure, Result found, Body&& body) noexcept {
  return GuardedEntry(failure, [&](Result& result) {
    GDeviceNT* device = DeviceOfSurface(surface);
    if (!device) return;
    result = found;
    const DdiRoute route = ClassifyDdiCall(device, &surface, kindOf(*device));
    body(*device, surface, route, result);
  });
}

// The same for an entry whose calls are all of one kind.
template <typename Result, typename Body>
Result GuardedDeviceEntry(SURFOBJ* surface, DdiCallKind kind, Result failure, Result found, Body&& body) noexcept {
  return GuardedDeviceEntryOfKind(
      surface, [kind](const GDeviceNT&) { return kind; }, failure, found, std::forward<Body>(body));
}

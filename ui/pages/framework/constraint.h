// The base of every option constraint: it reacts to changed settings by raising and clearing
// levels and messages in the UI state.
#pragma once

#include <cstdint>
#include <deque>

class GUIContext;

// Keys changed since the last propagation pass, newest first; a key written twice is listed
// twice.
typedef std::deque<int32_t> GChangedKeys;

class GConstraint {
 public:
  explicit GConstraint(GUIContext* context) : context_(context) {}
  virtual ~GConstraint();
  GConstraint(const GConstraint&) = delete;
  GConstraint& operator=(const GConstraint&) = delete;

  // Clears the constraint's levels and messages before the first pass of a propagation.
  virtual void Reset() {}
  // Raises levels and writes messages for the conflicts the changed keys bring about; `initial`
  // is set during the first propagation of the sheet.
  virtual void Evaluate(const GChangedKeys& changed, int initial) = 0;
  // No constraint answers anything but 0.
  virtual int Query(int32_t) { return 0; }
  // Writes the level when the key holds a smaller one; a missing key is created with it.
  virtual void RaiseLevel(int32_t key, int16_t level);
  // Writes 0; a missing key is created with 0.
  virtual void ClearLevel(int32_t key);

  GUIContext* GetContext() const { return context_; }

 private:
  GUIContext* context_;
};

// A stand-in for an option constraint not built yet: it takes its place in the order of the
// constraints and does nothing; it knows the name of the constraint it stands for.
#pragma once

#include "ui/pages/framework/constraint.h"

class GPendingConstraint : public GConstraint {
 public:
  GPendingConstraint(GUIContext* context, const char* name) : GConstraint(context), name_(name) {}

  void Evaluate(const GChangedKeys&, int) override {}

  const char* GetName() const { return name_; }

 private:
  const char* name_;
};

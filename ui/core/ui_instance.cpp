// The UI driver-instance interface.
#include "ui/core/ui_instance.h"

GUIInstance::~GUIInstance() = default;

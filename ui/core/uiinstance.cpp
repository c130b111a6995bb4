// The UI driver-instance interface.
#include "ui/core/uiinstance.h"

GUIInstance::~GUIInstance() = default;

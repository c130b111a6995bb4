// The code-page converter base.
#include "engine/platform/unicvt.h"

GUnicodeConverter::~GUnicodeConverter() = default;

// The preview and the Quick Sets box that every document tab carries after its logo button; the
// preview also sits in the Watermark Details dialog.  A builder answers null while its control is
// not part of the build, and a dialog skips a null wrapper.
#pragma once

class GUIContext;
class GWrapper;

GWrapper* NewPreviewWrapper(GUIContext& context);
GWrapper* NewQuickSetWrapper(GUIContext& context);

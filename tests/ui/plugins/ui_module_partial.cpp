// module file: TRVUIPRT.DLL
// A UI module that answers version 2 but does not export UI_SETTINGSTOCONFIG: the host must
// leave it out.  Its calls go to the test program like those of the whole module.
#define TRV_UI_MODULE_WITHOUT_SETTINGSTOCONFIG
#include "tests/ui/plugins/ui_module_entries.h"

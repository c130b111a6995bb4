// module file: TRVUIMOD.DLL
// A UI module with the whole module interface.  Every call goes to the test program, which
// answers as the test scripts this copy of the module (the tests copy the file under several
// names), and fills the page entries.
#include "tests/ui/plugins/ui_module_entries.h"

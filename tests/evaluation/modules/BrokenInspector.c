#include "ModuleBlock.h"
ZIV_VERSION_BLOCK("FileVersion\0" "7.1.8.13\0" "ModuleName\0" "libBrokenInspector.so\0"
                  "ClientCompatibleInspector\0" "Yes\0");
/* Defined nowhere: opening with every symbol resolved at once fails. */
extern int ziv_symbol_nobody_defines(void);
int ziv_test_module_answer(void) { return ziv_symbol_nobody_defines(); }

#include "ModuleBlock.h"
ZIV_VERSION_BLOCK("FileVersion\0" "7.1.8.12\0" "ModuleName\0" "libOldInspector.so\0"
                  "ClientCompatibleInspector\0" "Yes\0");
int ziv_test_module_answer(void) { return 5; }

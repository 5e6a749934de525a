#include "ModuleBlock.h"
ZIV_VERSION_BLOCK("FileVersion\0" "7.1.8.13\0" "ClientCompatibleInspector\0" "Yes\0");
int ziv_test_module_answer(void) { return 7; }

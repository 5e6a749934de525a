int ziv_test_module_answer(void);
int ziv_test_module_answer(void) { return 8; }

/* The version block of a test module: NUL-separated name and value texts in
 * the section the agent reads. Each module file defines ZIV_BLOCK_TEXT (the
 * pairs, each text ended by "\0") and includes this. */
#define ZIV_VERSION_BLOCK(text) \
    __attribute__((section("VersionStringResource"), used)) const char ziv_version_block[] = text

/* Something for the loader to resolve. */
int ziv_test_module_answer(void);

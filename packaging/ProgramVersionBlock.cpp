// A program's version block: the section "VersionStringResource" that
// ModuleVersion reads, NUL-terminated property names and values in pairs,
// laid out as the engine library's own. The build gives the values for each
// program (ziv_version_block in the top CMakeLists.txt).
#ifndef ZIV_PROGRAM_FILE_VERSION
#error "the build gives ZIV_PROGRAM_FILE_VERSION, ZIV_PROGRAM_MODULE_NAME and ZIV_PROGRAM_BUILD_TARGET"
#endif

#define ZIV_BLOCK_PAIR(name, value) name "\0" value "\0"

extern "C" __attribute__((section("VersionStringResource"), used))
const char ziv_program_version_block[] =
    ZIV_BLOCK_PAIR("FileVersion", ZIV_PROGRAM_FILE_VERSION)
    ZIV_BLOCK_PAIR("InternalName", ZIV_PROGRAM_MODULE_NAME)
    ZIV_BLOCK_PAIR("ProductVersion", ZIV_PROGRAM_FILE_VERSION)
    ZIV_BLOCK_PAIR("BuildTarget", ZIV_PROGRAM_BUILD_TARGET)
    ZIV_BLOCK_PAIR("ModuleName", ZIV_PROGRAM_MODULE_NAME);

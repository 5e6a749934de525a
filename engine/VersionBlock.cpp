// The engine's version block: the section "VersionStringResource" the agent
// reads before it loads the library. The values are given by the build
// (engine/CMakeLists.txt), which also makes the test variants with another
// version or module name.
#ifndef ZIV_ENGINE_FILE_VERSION
#error "the build gives ZIV_ENGINE_FILE_VERSION and ZIV_ENGINE_MODULE_NAME"
#endif

#define ZIV_BLOCK_PAIR(name, value) name "\0" value "\0"

extern "C" __attribute__((section("VersionStringResource"), used, visibility("hidden")))
const char ziv_engine_version_block[] =
    ZIV_BLOCK_PAIR("FileVersion", ZIV_ENGINE_FILE_VERSION)
    ZIV_BLOCK_PAIR("InternalName", "libEngine")
    ZIV_BLOCK_PAIR("ProductVersion", ZIV_ENGINE_FILE_VERSION)
    ZIV_BLOCK_PAIR("BuildTarget", ZIV_ENGINE_BUILD_TARGET)
    ZIV_BLOCK_PAIR("ModuleName", ZIV_ENGINE_MODULE_NAME);

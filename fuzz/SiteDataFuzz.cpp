// The site data file loader: the registry's read of the leading fields and
// Site::Load of the whole file. "SiteData" is stored state that another run
// (or a damaged disk) left behind, so its bytes are outside input. Every
// failure must be one of the loader's exceptions; a file that loads must
// save and read back again.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "agent/hooks/SiteHooks.h"
#include "foundation/errors/DebuggableException.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Site.h"
#include "sites/SiteMapHolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A plain array, so that the clean-up at exit still finds it.
    static char directory[] = "/tmp/sitedatafuzzXXXXXX";
    static bool made = [] {
        if (!mkdtemp(directory)) abort();
        atexit([] { std::filesystem::remove_all(directory); });
        StoragePath::SetStorageLocation(FileLocation(directory));
        // Content-file entries are restored through the real content index.
        InstallSiteHooks();
        return true;
    }();
    (void)made;
    // Operator and custom sites need an action site; one held in memory only.
    static Site actionSite("action", "http://relay/action", true);

    const std::string local = std::string(directory) + "/__ZIVData/fz/__Local";
    std::filesystem::create_directories(local);
    // One content file on disk, so that entries naming it are restored
    // (notation block or side-lined state) rather than skipped.
    std::ofstream(std::string(directory) + "/__ZIVData/fz/a.zkm").put('c');
    {
        std::ofstream out(local + "/SiteData", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    SiteDataFile::LeadingFields fields;
    SiteMapHolder::ReadSiteDataFile("fz", fields);
    Site* site = nullptr;
    try {
        site = Site::Load("fz", &actionSite);
    } catch (const DebuggableException&) {
        return 0;
    }
    if (!site) return 0;
    site->Save();
    SiteDataFile::LeadingFields again;
    if (SiteMapHolder::ReadSiteDataFile("fz", again) != SiteMapHolder::ReadResult::cRead) __builtin_trap();
    delete site;
    SiteMapHolder::ReleaseAll();
    return 0;
}

#include "runtime/files/FileType.h"

#include <strings.h>

#include <cstring>

namespace {

struct ExtensionRow {
    const char* extension;
    uint32_t type;
};

// Row order decides: ".htm" before ".html" makes HTML's extension ".htm", and
// only the first of the three empty rows (Site) is ever found by extension.
// The texts are the storage layout's reserved extensions.
constexpr ExtensionRow cExtensionTable[] = {
    {".zkt", 0},   // site definition (masthead) files
    {".zkq", 1},   // content pools
    {".zkm", 2},   // content files
    {".htm", 3},   //
    {".html", 3},  //
    {".txt", 4},   //
    {".log", 5},   // daily logs
    {".bkg", 12},  // daily log backups
    {".so", 6},    // inspector libraries
    {".dat", 7},   // notations
    {"", 8},       // site data
    {"", 10},      // preferences
    {"", 9},       // profile
};

constexpr uint32_t cMiscellany = 11;

}  // namespace

bool operator==(const FileType& a, const FileType& b) {
    if (a.value == cMiscellany || b.value == cMiscellany) return false;
    return a.value == b.value;
}

FileType AdviceFileTypes::TypeOfExtension(const char* extension) {
    if (!extension) extension = "";
    for (const ExtensionRow& row : cExtensionTable) {
        if (strcasecmp(row.extension, extension) == 0) return {row.type};
    }
    return Miscellany();
}

const char* AdviceFileTypes::ExtensionOfType(FileType type) {
    for (const ExtensionRow& row : cExtensionTable) {
        if (row.type == type.value) return row.extension;
    }
    return "";
}

const char* FileExtension(const char* name) {
    if (!name) return "";
    const char* end = name + std::strlen(name);
    for (const char* p = end; p != name;) {
        --p;
        if (*p == '/') break;
        if (*p == '.') return p;
    }
    return end;
}

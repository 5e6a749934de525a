#include "evaluation/loading/ModuleVersion.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "evaluation/loading/ELF.h"
#include "runtime/files/FileSystemCalls.h"
#include "support/HexText.h"
#include "support/TestSupport.h"

namespace {

using testsupport::TempDir;

const std::string cModules = std::string(ZIV_TEST_BINARY_DIR) + "/modules/";

using testsupport::Hex;

// Writes an ELF image through the Python builder; extra arguments follow
// the class and byte order.
std::string MakeImage(const TempDir& dir, const std::string& name, int elfClass, const std::string& endian,
                      std::vector<std::string> extra) {
    std::string path = dir / name;
    std::vector<std::string> args = {path, "--class", std::to_string(elfClass), "--endian", endian};
    args.insert(args.end(), extra.begin(), extra.end());
    auto result = testsupport::RunPython("oracles/elf_image.py", args);
    EXPECT_EQ(result.exitCode, 0);
    return path;
}

std::vector<std::string> Block(const std::string& bytes) {
    return {"--section", ".text", "c3", "--section", ModuleVersion::cVersionSectionName, Hex(bytes)};
}

std::string Property(const std::string& path, const char* name, uint32_t size = 2048) {
    std::string out(size, '\x7f');
    GetResourceProperty(path.c_str(), name, static_cast<uint32_t>(std::strlen(name)), out.data(), size);
    return std::string(out.c_str());
}

// The bytes of a literal that holds NULs, without the literal's own last NUL.
template <size_t N>
std::string Bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

const std::string cBlock =
    Bytes("FileVersion\0" "7.1.8.13\0" "ModuleName\0" "libX.so\0" "ClientCompatibleInspector\0" "Yes\0");

TEST(ELFReader, FindsTheSectionInEveryClassAndByteOrder) {
    TempDir dir;
    for (int elfClass : {32, 64}) {
        for (const char* endian : {"big", "little"}) {
            SCOPED_TRACE(std::to_string(elfClass) + " " + endian);
            std::string path = MakeImage(dir, "m", elfClass, endian, Block(cBlock));
            ELF file;
            file.Open(path.c_str());
            EXPECT_EQ(file.Is64Bit(), elfClass == 64);
            EXPECT_EQ(file.IsBigEndian(), std::string(endian) == "big");
            ConstData section = file.FindSection(ModuleVersion::cVersionSectionName);
            EXPECT_EQ(MakeString(section), cBlock);
            EXPECT_EQ(Property(path, "ModuleName"), "libX.so");
        }
    }
}

// The reader goes through the file layer: short and interrupted reads are
// read on, a failing read or an unreadable length refuses the file, and
// every descriptor it opened is closed again.
int gOpenDescriptors = 0;
int gReadCalls = 0;
int CountingOpen(const char* path, int flags, mode_t mode) {
    const int fd = FileSystemCalls::Real().Open(path, flags, mode);
    if (fd >= 0) ++gOpenDescriptors;
    return fd;
}
int CountingClose(int fd) {
    --gOpenDescriptors;
    return FileSystemCalls::Real().Close(fd);
}
// One byte a call, every other call interrupted first.
ssize_t TricklingRead(int fd, void* buffer, size_t count, off_t offset) {
    if (++gReadCalls % 2 == 0) {
        errno = EINTR;
        return -1;
    }
    return FileSystemCalls::Real().PRead(fd, buffer, count == 0 ? 0 : 1, offset);
}
ssize_t FailingRead(int, void*, size_t, off_t) {
    errno = EIO;
    return -1;
}
int FailingFStat(int, struct stat*) {
    errno = EIO;
    return -1;
}

TEST(ELFReader, ReadsThroughTheFileLayer) {
    TempDir dir;
    const std::string path = MakeImage(dir, "m", 64, "little", Block(cBlock));
    FileSystemCallsOverride seam;
    seam.Calls().Open = &CountingOpen;
    seam.Calls().Close = &CountingClose;
    gOpenDescriptors = 0;
    {
        seam.Calls().PRead = &TricklingRead;
        ELF file;
        file.Open(path.c_str());
        EXPECT_EQ(gOpenDescriptors, 1);
        EXPECT_EQ(MakeString(file.FindSection(ModuleVersion::cVersionSectionName)), cBlock);
        EXPECT_EQ(gOpenDescriptors, 0) << "FindSection closes the file once it has the section";
    }
    struct Fault {
        const char* name;
        ssize_t (*pread)(int, void*, size_t, off_t);
        int (*fstat)(int, struct stat*);
    };
    const Fault faults[] = {
        {"read", &FailingRead, FileSystemCalls::Real().FStat},
        {"length", FileSystemCalls::Real().PRead, &FailingFStat},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        seam.Calls().PRead = fault.pread;
        seam.Calls().FStat = fault.fstat;
        ELF file;
        EXPECT_THROW(file.Open(path.c_str()), ResourceError);
        EXPECT_EQ(gOpenDescriptors, 0) << "a refused file is not left open";
        EXPECT_THROW(file.FindSection(ModuleVersion::cVersionSectionName), ResourceError);
    }
}

TEST(ELFReader, RefusesFilesItCannotTrust) {
    TempDir dir;
    std::string plain = dir / "plain";
    testsupport::WriteWholeFile(plain, std::string(100, 'x'));
    std::string shortFile = dir / "short";
    testsupport::WriteWholeFile(shortFile, "\x7f" "ELF\x01\x02\x01");
    std::string badClass = MakeImage(dir, "class", 32, "big", Block(cBlock));
    {
        std::string bytes = testsupport::ReadWholeFile(badClass);
        bytes[4] = 3;
        testsupport::WriteWholeFile(badClass, bytes);
    }
    std::string badVersion = MakeImage(dir, "version", 64, "little", Block(cBlock));
    {
        std::string bytes = testsupport::ReadWholeFile(badVersion);
        bytes[6] = 0;
        testsupport::WriteWholeFile(badVersion, bytes);
    }
    std::string tooMany = MakeImage(dir, "many", 32, "big", {"--filler", "99"});  // 101 with null and names
    std::string bigHeaders = MakeImage(dir, "headers", 32, "little", {"--header-size", "101"});
    std::string shortHeaders = MakeImage(dir, "tiny", 64, "little", {"--header-size", "16"});
    std::string noBlock = MakeImage(dir, "none", 64, "little", {"--section", ".text", "c3"});
    std::string emptyBlock =
        MakeImage(dir, "empty", 32, "big", {"--section", ModuleVersion::cVersionSectionName, ""});
    std::string cut = MakeImage(dir, "cut", 64, "big", Block(cBlock));
    {
        std::string bytes = testsupport::ReadWholeFile(cut);
        testsupport::WriteWholeFile(cut, bytes.substr(0, bytes.size() - 10));
    }

    for (const std::string& path : {dir / "missing", plain, shortFile, badClass, badVersion, tooMany, bigHeaders}) {
        SCOPED_TRACE(path);
        ELF file;
        EXPECT_THROW(file.Open(path.c_str()), ResourceError);
    }
    for (const std::string& path : {shortHeaders, noBlock, emptyBlock, cut}) {
        SCOPED_TRACE(path);
        ELF file;
        file.Open(path.c_str());
        EXPECT_THROW(file.FindSection(ModuleVersion::cVersionSectionName), ResourceError);
    }
    // Exactly the limit is still read.
    std::string hundred = MakeImage(dir, "hundred", 32, "big", {"--filler", "98"});
    ELF file;
    file.Open(hundred.c_str());
    EXPECT_THROW(file.Open(hundred.c_str()), ResourceError) << "open twice";
    EXPECT_NO_THROW(file.FindSection("filler97"));
}

// Downloaded inspector modules are outside input: offsets and sizes that
// point past the tables or the file are refused before anything is read or
// allocated (a size near 2^64 would fail any allocation under the sanitizers).
TEST(ELFReader, RefusesOffsetsAndSizesPastTheirBounds) {
    TempDir dir;
    struct Row {
        const char* name;
        int elfClass;
        std::vector<std::string> extra;
    };
    // Sections: 1 ".text", 2 the block, 3 the name table, which holds
    // "\0.text\0VersionStringResource\0.shstrtab\0" (39 bytes; ".shstrtab"
    // at 29). Section 1 comes before the block, so its name is looked at first.
    const Row rows[] = {
        {"name offset at the table's end", 32, {"--name-offset", "1", "39"}},
        {"name offset past the table", 64, {"--name-offset", "1", "100000"}},
        {"last name without NUL", 32, {"--unterminated-names", "--name-offset", "1", "29"}},
        {"block larger than the file", 32, {"--size", "2", "4294967295"}},
        {"block far larger than the file", 64, {"--size", "2", "18446744073709551615"}},
        {"name table larger than the file", 64, {"--size", "3", "18446744073709551000"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> extra = {"--section", ".text", "c3", "--section", ModuleVersion::cVersionSectionName,
                                          Hex(cBlock)};
        extra.insert(extra.end(), row.extra.begin(), row.extra.end());
        std::string path = MakeImage(dir, "m", row.elfClass, "little", extra);
        ELF file;
        file.Open(path.c_str());
        EXPECT_THROW(file.FindSection(ModuleVersion::cVersionSectionName), ResourceError);
    }
}

TEST(ResourceProperty, WalksTheNameValuePairs) {
    TempDir dir;
    std::string path = MakeImage(dir, "m", 32, "big", Block(cBlock));
    EXPECT_EQ(Property(path, "FileVersion"), "7.1.8.13");
    EXPECT_EQ(Property(path, "ClientCompatibleInspector"), "Yes");
    // Names are compared byte for byte, never a value as a name.
    EXPECT_THROW(Property(path, "modulename"), ResourceError);
    EXPECT_THROW(Property(path, "Module"), ResourceError);
    EXPECT_THROW(Property(path, "7.1.8.13"), ResourceError);
    EXPECT_THROW(GetResourceProperty(nullptr, "FileVersion", 11, nullptr, 0), ResourceError);
    char out[8];
    EXPECT_THROW(GetResourceProperty(path.c_str(), nullptr, 0, out, sizeof out), ResourceError);

    // A value of size - 1 bytes fits, one more does not.
    EXPECT_EQ(Property(path, "ModuleName", 8), "libX.so");
    EXPECT_THROW(Property(path, "ModuleName", 7), ResourceError);

    std::string empty = MakeImage(dir, "e", 64, "little", Block(Bytes("A\0\0B\0b\0")));
    EXPECT_EQ(Property(empty, "A"), "");
    EXPECT_EQ(Property(empty, "B"), "b");

    // The last value without its NUL, and a name at the very end.
    std::string unterminated =
        MakeImage(dir, "u", 64, "big", Block(Bytes("FileVersion\0" "7.1.8.13\0" "ModuleName\0" "libX")));
    EXPECT_EQ(Property(unterminated, "FileVersion"), "7.1.8.13");
    EXPECT_THROW(Property(unterminated, "ModuleName"), ResourceError);
    std::string nameAtEnd = MakeImage(dir, "n", 32, "little", Block(Bytes("A\0a\0B\0")));
    EXPECT_THROW(Property(nameAtEnd, "B"), ResourceError);
    // An empty name ends the block.
    std::string hole = MakeImage(dir, "h", 32, "little", Block(Bytes("A\0a\0\0B\0b\0")));
    EXPECT_THROW(Property(hole, "B"), ResourceError);
}

TEST(ResourceProperty, BoundedLength) {
    const byte text[] = {'a', 'b', 0, 'c'};
    EXPECT_EQ(GetBoundedLength(text, text + 4), 2u);
    EXPECT_EQ(GetBoundedLength(text + 2, text + 4), 0u);
    EXPECT_EQ(GetBoundedLength(text + 3, text + 4), 0u) << "no NUL before the end";
    EXPECT_EQ(GetBoundedLength(text + 4, text + 4), 0u);
    EXPECT_EQ(GetBoundedLength(text + 4, text), 0u);
}

TEST(ModuleVersionTest, TextAndCompatibility) {
    ModuleVersion v;
    EXPECT_TRUE(ModuleVersion::TextToModuleVersion("7.1.8.13\0\0", 10, v));
    EXPECT_TRUE(v.IsCompatible(WinVersion(7, 1, 8, 13)));
    EXPECT_FALSE(v.IsCompatible(WinVersion(7, 1, 8, 12)));
    EXPECT_FALSE(v.IsCompatible(WinVersionFromString("7.1", 3))) << "the client's version has two parts";
    EXPECT_FALSE(ModuleVersion::TextToModuleVersion("7.1", 3, v));
    EXPECT_EQ(v.Count(), 2u);
    EXPECT_FALSE(v.IsCompatible(WinVersionFromString("7.1", 3))) << "two matching parts are never compatible";
    // A text of five parts reads as the invalid form, which has four parts
    // (all 0) and so is compatible with nothing the agent runs as.
    EXPECT_TRUE(ModuleVersion::TextToModuleVersion("7.1.8.13.1", 10, v));
    EXPECT_EQ(v.Part(0), 0);
    EXPECT_FALSE(v.IsCompatible(WinVersion(7, 1, 8, 13)));
}

struct ModuleRow {
    const char* file;
    bool read;
    const char* name;
    bool inspector;
    bool compatible;
};

TEST(ModuleVersionTest, ReadsTheBlocksOfBuiltLibraries) {
    const ModuleRow rows[] = {
        {"libGoodInspector.so", true, "libGoodInspector.so", true, true},
        {"libSecondInspector.so", true, "libSecondInspector.so", true, true},
        {"libNotInspector.so", true, "libNotInspector.so", false, true},
        {"libOldInspector.so", true, "libOldInspector.so", true, false},
        {"libMisnamedInspector.so", true, "libSomebodyElse.so", true, true},
        {"libNoModuleName.so", false, "", false, false},
        {"libNoVersionBlock.so", false, "", false, false},
        {"missing.so", false, "", false, false},
    };
    for (const ModuleRow& row : rows) {
        SCOPED_TRACE(row.file);
        ModuleVersion version;
        Stringy name;
        bool inspector = true;
        bool read = ModuleVersion::GetModuleVersion((cModules + row.file).c_str(), version, name, inspector);
        EXPECT_EQ(read, row.read);
        EXPECT_EQ(inspector, row.inspector);
        if (!read) continue;
        EXPECT_STREQ(name.CString(), row.name);
        EXPECT_EQ(version.IsCompatible(WinVersion(7, 1, 8, 13)), row.compatible);
    }
}

// The engine's version block is made by the build; readelf, an independent
// reader, shows the same pairs the agent reads.
TEST(ModuleVersionTest, TheEnginesBlockReadsAsReadelfShowsIt) {
    const std::string engine = std::string(ZIV_TEST_BINARY_DIR) + "/../lib/libEngine.so";
    auto dump = testsupport::RunCommand("readelf -p VersionStringResource " + testsupport::ShellQuote(engine));
    ASSERT_EQ(dump.exitCode, 0);
    // Lines "  [    c]  7.1.8.13": the texts in order, names and values by turns.
    std::vector<std::string> texts;
    size_t at = 0;
    const std::string& out = dump.output;
    while ((at = out.find("]  ", at)) != std::string::npos) {
        size_t end = out.find('\n', at);
        texts.push_back(out.substr(at + 3, end - at - 3));
        at = end;
    }
    ASSERT_GE(texts.size(), 10u) << out;
    ASSERT_EQ(texts.size() % 2, 0u);
    for (size_t i = 0; i < texts.size(); i += 2) {
        SCOPED_TRACE(texts[i]);
        EXPECT_EQ(Property(engine, texts[i].c_str()), texts[i + 1]);
    }
    ModuleVersion version;
    Stringy name;
    bool inspector = true;
    ASSERT_TRUE(ModuleVersion::GetModuleVersion(engine.c_str(), version, name, inspector));
    EXPECT_STREQ(name.CString(), "libEngine.so");
    EXPECT_STREQ(version.AsString().CString(), "7.1.8.13");
    EXPECT_FALSE(inspector);
    EXPECT_EQ(texts[0], "FileVersion");
    EXPECT_EQ(texts[1], "7.1.8.13");
}

}  // namespace

// The kinds of file the system tells apart by file-name extension
// (AdviceFileTypes), and FileExtension. Constant tables only; every thread.
#pragma once

#include <cstdint>

// One kind of file. Miscellany (the kind without an extension) is unequal to
// every kind, itself included.
struct FileType {
    uint32_t value;
};

bool operator==(const FileType& a, const FileType& b);
inline bool operator!=(const FileType& a, const FileType& b) { return !(a == b); }

struct AdviceFileTypes {
    static FileType Masthead() { return {0}; }
    static FileType Pool() { return {1}; }
    static FileType Advice() { return {2}; }
    static FileType HTML() { return {3}; }
    static FileType Text() { return {4}; }
    static FileType Log() { return {5}; }
    static FileType Inspector() { return {6}; }
    static FileType Notation() { return {7}; }
    static FileType Site() { return {8}; }
    static FileType Profile() { return {9}; }
    static FileType Preferences() { return {10}; }
    static FileType Miscellany() { return {11}; }
    static FileType BackLog() { return {12}; }

    // The type of the first table row whose extension equals the argument,
    // ignoring ASCII case; Miscellany when none does. "" gives Site; null
    // counts as "".
    static FileType TypeOfExtension(const char* extension);
    // The extension of the first row of the type: HTML gives ".htm" (never
    // ".html"); Site, Preferences and Profile give ""; Miscellany, which has
    // no row, gives "" as well.
    static const char* ExtensionOfType(FileType type);
};

// The tail of name from its last '.', searching back from the end and stopping
// at a '/'; "" when the last path component holds no '.'. Points into name.
const char* FileExtension(const char* name);

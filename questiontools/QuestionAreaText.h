// QuestionAreaText: how xQuz turns outside text into what its fields show
// and use: a file's bytes into the question area's text (up to the first
// NUL byte, every carriage return removed, so CR LF documents show LF line
// ends), and the file-name field's text into the file name it names (what
// follows the fixed prefix "filename: "). Plain functions of their input;
// any thread.
#pragma once

#include <string>
#include <string_view>

#include "foundation/bytes/ConstData.h"

struct QuestionAreaText {
    // The file-name field's fixed prefix, which the field is reset to.
    static constexpr std::string_view cFileNamePrefix = "filename: ";

    // The text a loaded file shows: its bytes up to the first NUL (all of
    // them when there is none) without any carriage return.
    static std::string FromFile(ConstData bytes);
    // The text after the prefix's length of characters; empty when the
    // field holds no more than that (the prefix is not checked: a user who
    // edited it still names a file by what follows its first ten bytes).
    static std::string FileNameOf(std::string_view field);
    // The user pressed Return in the field: its text ends in a line feed.
    static bool EndsInLineBreak(std::string_view field) { return !field.empty() && field.back() == '\n'; }
};

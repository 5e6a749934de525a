// ComputerName: the computer's host name, read once when the object is made.
// The report writer names the computer with it. A value; one thread at a
// time per object.
#pragma once

#include "foundation/strings/Stringy.h"

class ComputerName {
public:
    // Reads the host name (gethostname, at most 1023 bytes); on failure the
    // text stays empty.
    ComputerName();
    const Stringy& Get() const { return m_text; }

private:
    Stringy m_text;
};

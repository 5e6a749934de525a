// ActionParameterTable: the named parameters of one action, each kept as one
// text "name=value" in the order they were defined. Parameters come from the
// action's header fields, the "parameter" script command and the download
// pre-pass, and are read back by relevance substitution and the inspectors'
// parameter lookup. Owned by the action's ActionData while it is prepared,
// then by the running action; used on the main thread only.
//
// Names are compared byte for byte and are never defined twice: the first
// definition wins. A value may hold any bytes, "=" and quotes included.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/containers/ExtensibleArray.h"
#include "foundation/strings/Stringy.h"

class ActionParameterTable {
public:
    ActionParameterTable() = default;
    // Copies every entry in order and the mark.
    ActionParameterTable(const ActionParameterTable& other) = default;
    // Clears the table, then copies every entry in order and the mark.
    ActionParameterTable& operator=(const ActionParameterTable& other) = default;

    // Parses one definition, "name" = "value" with blanks or tabs around the
    // "=" and trailing blanks, tabs, CR and LF allowed, and appends it. With
    // decode set, each '%' and the two bytes after it in the value become one
    // byte (a byte that is no hexadecimal digit counts as 0). False, the
    // table unchanged, for a malformed line, an empty name or one holding
    // "=", an escape cut off by the closing quote, or a name already
    // defined. Never throws for bad input; throws std::bad_alloc when memory
    // runs out.
    bool Add(ConstData line, bool decode);

    // The value of the first entry whose text starts with name and "=": a
    // view into that entry, valid until the table changes. False, value
    // untouched, when there is none.
    bool Find(const ConstData& name, ConstData& value) const;

    // Remembers the current number of entries.
    void MarkPreDownloadEntries() { m_mark = m_entries.GetLength(); }
    // Removes the entries added since the mark (none when there are no more
    // entries than the mark).
    void RemovePreDownloadEntries();

    uint32_t GetCount() const { return m_entries.GetLength(); }
    // Entry i as "name=value"; i must be below GetCount().
    const Stringy& GetEntry(uint32_t i) const { return m_entries[i]; }

private:
    // Room for the usual handful of parameters inside the table itself.
    static constexpr uint32_t cInlineEntries = 8;

    ExtensibleArray<Stringy, cInlineEntries> m_entries;
    uint32_t m_mark = 0;
};

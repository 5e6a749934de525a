#include "sites/filelists/FileListMerger.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace {

bool NameBefore(const STDFileItem& a, const STDFileItem& b) {
    return Compare(a.Name().AsConstData(), b.Name().AsConstData()) < 0;
}

bool IsZero(ConstManyVersionRef versions) {
    for (const uint32_t* p = versions.begin; p != versions.end; ++p) {
        if (*p) return false;
    }
    return true;
}

// The items in name order. Items are large (two 128-part versions), so the
// order is found on indexes and each item is moved once.
std::vector<STDFileItem> SortedByName(std::vector<STDFileItem>&& items) {
    // Relays write their lists in name order: nothing to move then.
    if (std::is_sorted(items.begin(), items.end(), NameBefore)) return std::move(items);
    std::vector<uint32_t> order(items.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&items](uint32_t a, uint32_t b) { return NameBefore(items[a], items[b]); });
    std::vector<STDFileItem> sorted;
    sorted.reserve(items.size());
    for (uint32_t i : order) sorted.push_back(std::move(items[i]));
    return sorted;
}

}  // namespace

void FileListMerger::Reset() {
    for (uint32_t& part : m_baseVersions.parts) part = 0;
    for (uint32_t& part : m_leafVersions.parts) part = 0;
    m_leafNotOlder = true;
    m_merged.Clear();
    m_base.clear();
    m_result.clear();
}

void FileListMerger::Start(const FileListHeaderSet& headers) {
    m_base.clear();
    std::swap(m_base, m_result);
    for (uint32_t i = 0; i < ManyVersion::fixedSize; ++i) {
        m_baseVersions.parts[i] = m_merged.SourceVersions().Part(i);
        m_leafVersions.parts[i] = headers.SourceVersions().Part(i);
    }
    m_leafNotOlder = ConstManyVersionRef(m_baseVersions) <= ConstManyVersionRef(m_leafVersions);
    if (IsZero(m_merged.SourceVersions())) {
        // No leaf with source versions yet: this leaf's values, all of them.
        m_merged = headers;
        return;
    }
    m_merged.SetSourceVersions(Sup(m_leafVersions, m_merged.SourceVersions()));
    if (m_leafNotOlder) m_merged.SetVersion(headers.Version());
}

void FileListMerger::ReceiveFileListEntry(const STDFileItem& item) {
    const ConstManyVersionRef modified = item.ModificationVersions();
    if (!Dominates(m_leafVersions, modified)) return;
    if (!Dominates(modified, item.CreationVersions())) return;
    const STDFileItem* base = FindInBase(item.Name());
    if (!base) {
        if (StrictlyDominates(m_baseVersions, modified)) return;
        m_result.push_back(item);
        return;
    }
    const bool baseHasIt = Dominates(m_baseVersions, modified);
    const bool leafHasBase = Dominates(m_leafVersions, base->ModificationVersions());
    const bool keepBase = m_leafNotOlder ? (baseHasIt && !leafHasBase) : (baseHasIt || !leafHasBase);
    m_result.push_back(keepBase ? *base : item);
}

void FileListMerger::ReceiveEnd() {
    std::vector<STDFileItem> decided = SortedByName(std::move(m_result));
    // The base is sorted, so what is carried over from it is too.
    std::vector<STDFileItem> carried;
    size_t cursor = 0;
    for (STDFileItem& base : m_base) {
        while (cursor < decided.size() && NameBefore(decided[cursor], base)) ++cursor;
        if (cursor < decided.size() && decided[cursor].Name() == base.Name()) continue;
        if (StrictlyDominates(m_leafVersions, base.ModificationVersions())) continue;
        carried.push_back(std::move(base));
    }
    m_base.clear();
    if (carried.empty()) {
        m_result = std::move(decided);
        return;
    }
    m_result.clear();
    m_result.reserve(decided.size() + carried.size());
    std::merge(std::make_move_iterator(decided.begin()), std::make_move_iterator(decided.end()),
               std::make_move_iterator(carried.begin()), std::make_move_iterator(carried.end()),
               std::back_inserter(m_result), NameBefore);
}

void FileListMerger::PutMergedFileList(FileListReceiver& receiver) const {
    receiver.Start(m_merged);
    for (const STDFileItem& item : m_result) receiver.ReceiveFileListEntry(item);
    receiver.ReceiveEnd();
}

const STDFileItem* FileListMerger::FindInBase(const Stringy& name) const {
    const auto found = std::lower_bound(m_base.begin(), m_base.end(), name, [](const STDFileItem& item, const Stringy& n) {
        return Compare(item.Name().AsConstData(), n.AsConstData()) < 0;
    });
    if (found == m_base.end() || !(found->Name() == name)) return nullptr;
    return &*found;
}

#include "sites/filelists/STDFileItem.h"

#include "runtime/files/FileItem.h"

STDFileItem::STDFileItem(const Stringy& kind, const URL& url, const Stringy& name, Instant modified, uint32_t size,
                         const OpenSSLHashValue& sha1, ConstManyVersionRef creationVersions,
                         ConstManyVersionRef modificationVersions, const Stringy& haURLName)
    : m_kind(kind),
      m_name(ConditionNameComponent(name)),
      m_modified(modified),
      m_url(url),
      m_size(size),
      m_sha1(sha1),
      m_haURLName(haURLName) {
    CopyVersions(m_creationVersions, creationVersions);
    CopyVersions(m_modificationVersions, modificationVersions);
}

STDFileItem::STDFileItem(const FileLocation& location, const Stringy& name, Instant modified, uint32_t size,
                         ConstManyVersionRef creationVersions, ConstManyVersionRef modificationVersions)
    : m_kind(ClientFileType()),
      m_name(ConditionNameComponent(name)),
      m_modified(modified),
      m_url(MakeFileURL(location)),
      m_size(size) {
    CopyVersions(m_creationVersions, creationVersions);
    CopyVersions(m_modificationVersions, modificationVersions);
}

Stringy STDFileItem::ConditionNameComponent(const Stringy& name) {
    const int32_t slash = name.FindFromRight('/');
    if (slash < 0) return name;
    return name.Mid(slash + 1);
}

Instant STDFileItem::RoundedModificationTime() const { return FileItem::RoundToFileSystem(m_modified); }

void STDFileItem::CopyVersions(Versions& target, ConstManyVersionRef source) {
    for (uint32_t i = 0; i < ManyVersion::fixedSize; ++i) target.parts[i] = source.Part(i);
}

bool operator==(const STDFileItem& a, const STDFileItem& b) {
    return a.UnroundedModificationTime() == b.UnroundedModificationTime() && a.Size() == b.Size() &&
           a.Name() == b.Name() && a.SHA1() == b.SHA1();
}

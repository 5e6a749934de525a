#include "foundation/errors/CaughtException.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "foundation/lifetime/ProcessWide.h"

namespace {

// The copiers in registration order, under one lock held for every
// registration and every copy. The lock is recursive, so that a copy
// constructor that itself copies or registers cannot deadlock its thread.
struct CopierRegistry {
    std::recursive_mutex mutex;
    std::vector<ExceptionCopierFunction> copiers;
};

// Holds the registry's lock for its scope.
using RegistryLocker = std::lock_guard<std::recursive_mutex>;

CopierRegistry& Registry() {
    static ProcessWide<CopierRegistry> registry;
    return *registry;
}

// Made before the program's own code runs, so that no thread races to make it.
[[maybe_unused]] const bool cRegistryMadeAtStartUp = (Registry(), true);

AutoPtr<CaughtException> CopyUnrecognised() {
    try {
        throw;
    } catch (const DebuggableException& exception) {
        return MakeCaughtException<DebuggableException>(exception);
    } catch (...) {
        // Outside the family: the holder says it could not be copied.
        return AutoPtr<CaughtException>(new CaughtExceptionOfType<ExceptionCannotBeCopied>(ExceptionCannotBeCopied()));
    }
}

}  // namespace

template <>
AutoPtr<CaughtException> CopyCurrentException<std::exception>() {
    try {
        throw;
    } catch (const std::exception& exception) {
        if (auto* ours = dynamic_cast<const DebuggableException*>(&exception)) {
            return MakeCaughtException<DebuggableException>(*ours);
        }
        return AutoPtr<CaughtException>(new CaughtExceptionOfType<CopiedStdException>(CopiedStdException(exception.what())));
    }
}

void RegisterExceptionCopierFunction(ExceptionCopierFunction copier) {
    CopierRegistry& registry = Registry();
    RegistryLocker locker(registry.mutex);
    auto& copiers = registry.copiers;
    if (std::find(copiers.begin(), copiers.end(), copier) != copiers.end()) return;
    copiers.push_back(copier);
}

uint32_t RegisteredExceptionCopierCount() {
    CopierRegistry& registry = Registry();
    RegistryLocker locker(registry.mutex);
    return static_cast<uint32_t>(registry.copiers.size());
}

AutoPtr<CaughtException> CopyCurrentException() {
    if (!std::current_exception()) {
        return AutoPtr<CaughtException>(new CaughtExceptionOfType<ExceptionCannotBeCopied>(ExceptionCannotBeCopied()));
    }
    CopierRegistry& registry = Registry();
    RegistryLocker locker(registry.mutex);
    // By index: a copier that registers another (same thread, recursive
    // lock) must not invalidate the walk.
    for (size_t i = registry.copiers.size(); i-- > 0;) {
        ExceptionCopierFunction copier = registry.copiers[i];
        try {
            return copier();
        } catch (...) {
            // Not this copier's type: try the next older one.
        }
    }
    return CopyUnrecognised();
}

void ConsumeAndThrowACopy(AutoPtr<CaughtException> holder) {
    if (!holder) return;
    holder->Throw();
}

namespace {

void AppendCut(char* buffer, size_t size, const char* text) noexcept {
    size_t used = std::strlen(buffer);
    for (; text != nullptr && *text != '\0' && used + 1 < size; ++text) buffer[used++] = *text;
    buffer[used] = '\0';
}

}  // namespace

CurrentExceptionName::CurrentExceptionName() noexcept {
    m_text[0] = '\0';
    if (!std::current_exception()) {
        AppendCut(m_text, cTextSize, "no exception");
        return;
    }
    try {
        throw;
    } catch (const DebuggableException& exception) {
        AppendCut(m_text, cTextSize, exception.ClassName());
        if (std::strcmp(exception.what(), exception.ClassName()) != 0) {
            AppendCut(m_text, cTextSize, ": ");
            AppendCut(m_text, cTextSize, exception.what());
        }
    } catch (const std::exception& exception) {
        AppendCut(m_text, cTextSize, exception.what());
    } catch (...) {
        // Of a class no handler names: the text says so.
        AppendCut(m_text, cTextSize, "unknown exception");
    }
}

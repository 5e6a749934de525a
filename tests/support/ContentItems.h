// ContentItems: a small content file written for a test, one message per
// item (its subject, when given, as the only header field besides its id),
// its MessageFile and one index record (MessageLocation) per item, outside
// the content index. The items' headers are read from the file through the
// message cache as the agent reads them. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "evaluation/content/MessageLocation.h"
#include "evaluation/content/MessageCache.h"
#include "evaluation/content/MessageFile.h"
#include "support/TestSupport.h"

namespace testsupport {

struct ContentItem {
    uint64_t id;
    // Null: the item has no subject field. Written as given (a fold is the
    // caller's "\r\n ").
    const char* subject;
};

class ContentItems {
public:
    ContentItems(const std::string& path, Site* site, const std::vector<ContentItem>& items)
        : m_file(std::make_unique<MessageFile>(site, FileLocation(path.c_str()))) {
        std::string text;
        std::vector<Range<unsigned long>> ranges;
        for (const ContentItem& item : items) {
            const unsigned long begin = text.size();
            text += "X-Kestle-Id: " + std::to_string(item.id) + "\r\n";
            if (item.subject) text += std::string("Subject: ") + item.subject + "\r\n";
            text += "\r\nbody\r\n";
            ranges.push_back({begin, static_cast<unsigned long>(text.size())});
        }
        WriteWholeFile(path, text);
        for (size_t i = 0; i < items.size(); ++i)
            m_items.emplace_back(*m_file, static_cast<unsigned long>(i), ranges[i], 0, cUnevaluatedFingerprint,
                                 static_cast<unsigned long long>(items[i].id));
    }
    ~ContentItems() {
        for (MessageLocation& item : m_items) item.ReleaseCacheEntries();
    }
    ContentItems(const ContentItems&) = delete;
    ContentItems& operator=(const ContentItems&) = delete;

    MessageLocation& operator[](size_t i) { return m_items[i]; }
    MessageFile& File() { return *m_file; }

private:
    std::unique_ptr<MessageFile> m_file;
    std::vector<MessageLocation> m_items;
};

}  // namespace testsupport

// UIDataQueue: a locked first-in first-out queue of owned UI records, the
// only hand-over of records between the main thread and the I/O manager
// thread. Every operation holds the queue's lock; any thread. A record's
// ownership passes to the queue with WriteMessage and to the reader with
// ReadMessage. A reader that sleeps until records come names its wake-up
// with SetWakeEvent; every record queued signals it.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>

#include "runtime/threads/AccessLock.h"
#include "runtime/threads/WakeEvent.h"
#include "uilink/UIData.h"

class UIDataQueue {
public:
    UIDataQueue() = default;
    UIDataQueue(const UIDataQueue&) = delete;
    UIDataQueue& operator=(const UIDataQueue&) = delete;

    // The wake-up each queued record signals (null: none), until it is
    // replaced; the reader clears it before the event goes.
    void SetWakeEvent(const WakeEvent* wake);
    // The one set now (null: none).
    const WakeEvent* GetWakeEvent();

    // Appends the record; a null record is not queued.
    void WriteMessage(std::unique_ptr<UIData> record);
    // False when empty; otherwise moves the first record into record (whose
    // earlier content is destroyed) and returns true.
    bool ReadMessage(std::unique_ptr<UIData>& record);
    // Swaps the queue's records with records (pass an empty one to take all,
    // in order).
    void ReadMessages(std::deque<std::unique_ptr<UIData>>& records);
    bool IsPendingMessage();

    enum class Written { Added, Replaced, Full };
    // In one hold of the lock: puts record in the place of the first queued
    // record for which same is true; else appends it unless limit records of
    // its type are queued already (then record is dropped). A null record is
    // not queued (Added).
    Written WriteOrReplace(std::unique_ptr<UIData> record, const std::function<bool(const UIData&)>& same,
                           size_t limit);

private:
    AccessLock m_lock;
    std::deque<std::unique_ptr<UIData>> m_records;
    const WakeEvent* m_wake = nullptr;
};

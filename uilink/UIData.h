// UIData: the base of the owned records passed between the main thread and
// the I/O manager thread. A record belongs to exactly one party at a time
// (the sender, then a queue, then the receiver) and is destroyed through the
// virtual destructor by whoever owns it last.
#pragma once

#include <cstdint>

// Record type numbers, one per record class (2 is not used).
namespace UIDataType {
inline constexpr uint32_t Offer = 0;
inline constexpr uint32_t Action = 1;
inline constexpr uint32_t RemoveAll = 3;
inline constexpr uint32_t Message = 4;
inline constexpr uint32_t RemoveMessage = 5;
inline constexpr uint32_t ActionProgress = 6;
inline constexpr uint32_t ActionStartActionProgress = 7;
inline constexpr uint32_t RemindTime = 8;
inline constexpr uint32_t RemindInterval = 9;
inline constexpr uint32_t SetRunAtTime = 10;
inline constexpr uint32_t RemoveOffer = 11;
inline constexpr uint32_t RemoveAction = 12;
inline constexpr uint32_t LoadRequest = 13;
inline constexpr uint32_t PageAvailable = 14;
inline constexpr uint32_t UserLogout = 15;
inline constexpr uint32_t UserLogin = 16;
inline constexpr uint32_t StartQuietMode = 17;
inline constexpr uint32_t EndQuietMode = 18;
inline constexpr uint32_t ErrorMessage = 19;
inline constexpr uint32_t ListenConfig = 20;
inline constexpr uint32_t Command = 21;
inline constexpr uint32_t Log = 22;
inline constexpr uint32_t SessionError = 23;
}  // namespace UIDataType

class UIData {
public:
    explicit UIData(uint32_t type) : m_type(type) {}
    virtual ~UIData() = default;
    UIData(const UIData&) = delete;
    UIData& operator=(const UIData&) = delete;

    uint32_t Type() const { return m_type; }

private:
    uint32_t m_type;
};

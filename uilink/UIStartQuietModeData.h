// UIStartQuietModeData: the daily quiet period begins: the I/O manager tells
// every UI program and keeps the record for programs started before its end.
// A plain record; it moves between threads whole.
#pragma once

#include "foundation/time/Instant.h"
#include "uilink/UIData.h"

class UIStartQuietModeData : public UIData {
public:
    UIStartQuietModeData(Instant start, Instant end) : UIData(UIDataType::StartQuietMode), start(start), end(end) {}

    Instant start;
    Instant end;
};

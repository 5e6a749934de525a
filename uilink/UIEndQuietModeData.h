// UIEndQuietModeData: the quiet period is over; the I/O manager tells every
// UI program and forgets the period. No fields.
#pragma once

#include "uilink/UIData.h"

class UIEndQuietModeData : public UIData {
public:
    UIEndQuietModeData() : UIData(UIDataType::EndQuietMode) {}
};

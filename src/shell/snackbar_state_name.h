#pragma once
// The name of a message state as the code spells it ("CameraClose"), for log
// lines; "Unknown" for a value outside the table.
#include "shell/snackbar_text_manager.h"

namespace vesk {

const char* SnackbarStateName(SnackbarState state);

}  // namespace vesk

#pragma once

#include "ui/framework_win32.h"
#include "ui/ui_context_win32.h"

// The picture resource (RCDATA of the id) as a 24-bit device-independent
// bitmap, the caller's to delete once no control shows it. None when it is
// missing or does not decode.
UniqueGdiObject LoadPicture(const UiContext& context, int id);

// Shows the picture in the dialog's static control.
void ShowPicture(HWND dialog, int controlId, const UniqueGdiObject& picture);

// What every dialog of the program is made with.
#pragma once

#include <windows.h>

class CabinetDecoder;
class Shell;
class StringTable;

struct UiContext {
    HINSTANCE hInstance;
    const StringTable& strings;
    Shell& shell;
    CabinetDecoder& cabinets;  // makes the pictures
};

// The application icon (resource 5) at the system's large and small sizes;
// shared handles, never destroyed.
HICON LoadAppIcon(HINSTANCE instance);
HICON LoadSmallAppIcon(HINSTANCE instance);

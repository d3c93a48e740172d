#pragma once

#include "app/app.h"

// Hands the open file to the program editor.ini names for its extension, or to the desktop
// shell. Posts a failure notice when the program cannot be started; nothing on success.
void open_externally(App& app, const Frame& frame);

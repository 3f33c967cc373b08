#pragma once

#include "ini_group.h"

#include <QString>

// Reads `group` of the desktop client's INI file at `path`. The client's
// files are hand-editable, and a damaged one counts as missing rather than
// stopping or freezing the window: a file that cannot be opened, anything but
// a regular file (a FIFO, a device) and a file far larger than any the client
// writes give an empty group. The file is opened without waiting, and what
// was opened is what is checked, so a FIFO put in its place at any moment
// cannot block the caller.
IniGroup readClientSettingsGroup(const QString &path, const QString &group);

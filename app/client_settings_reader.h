#pragma once

#include <QString>

#include <functional>

class QSettings;

// Opens the desktop client's INI file at `path` (UTF-8) and runs `read` on it.
// The client's files are hand-editable, and a damaged one counts as missing
// rather than stopping or freezing the window: `read` is not run for a missing
// file, anything but a regular file (a FIFO would block the open) or a file far
// larger than any the client writes, and is cut short by a value Qt cannot
// decode (a serialized list claiming millions of entries throws out of
// QSettings). `read` therefore hands over what it found only at its end.
void readClientSettings(const QString &path, const std::function<void(QSettings &)> &read);

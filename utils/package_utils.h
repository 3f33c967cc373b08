#pragma once

#include <QString>

// Queries of the terminal's dpkg database ("/userdata/var/lib/dpkg") for the
// two client products, and their uninstallers. Empty texts when dpkg or the
// package is missing.

// The first word of the desktop client package's description.
QString getCorvelleDescriptionWord();
// The directory of the desktop client's start.sh, or "".
QString getCorvelleInstallPath();
// Ends the running desktop client and runs its package's "uninstall.sh --silent".
void uninstallCorvelle();

// The same for the classroom client.
QString getPelloranDescriptionWord();
QString getPelloranInstallPath();
void uninstallPelloran();

#pragma once

#include <QString>

// The processor belongs to the ARM family (32 or 64 bit).
bool isArm();

// "sudo " for commands that need root, or nothing on a terminal whose
// "/etc/os-type" names "DUV" (there the program already runs as root).
QString sudoPrefix();

// Returns after `seconds`, letting the calling thread's events run meanwhile.
void waitWithEvents(int seconds);

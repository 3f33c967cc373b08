#pragma once

#include <QList>
#include <QString>

// Memory figures in kB as `free` reports them; 0 when `free` gives nothing.
quint32 getFreeMemTotal();
quint32 getFreeMemAvailable();

// Restarts the machine through "shutdown -r now".
void reboot();

// The processor belongs to the ARM family (32 or 64 bit).
bool isArm();

// Resident size in kB of every process whose `ps aux` line mentions
// `processName` (case ignored), in the order ps lists them.
QList<quint32> getProcessRssList(const QString &processName);

bool isUos();
// The maker's terminal operating system: "/etc/mirtane-version" exists, or an
// Ubuntu system run by the "mirtane" user.
bool isMirtane();
// "Mirtane" on the terminal operating system, else the lsb_release description.
QString getOsName();
// The machine architecture as `arch` prints it, "" when it prints nothing.
QString getArch();
// The desktop client's product name recorded by the terminal agent; "Haldor"
// unless that names one of the two known clients.
QString getClientProductName();

// "sudo " for commands that need root, or nothing on a terminal whose
// "/etc/os-type" names "DUV".
QString sudoPrefix();

// Returns after `seconds`, letting the calling thread's events run meanwhile
// when it has an event dispatcher, and sleeping when it has none.
void waitWithEvents(int seconds);

#pragma once

// From now on, every call of the system call `number` in this process (and
// in the children it starts) fails with `error` without reaching the kernel,
// as on a kernel that lacks the call or refuses it. For a child forked to
// run one case: it cannot be undone. False when the filter cannot be set.
bool refuseSystemCall(long number, int error);

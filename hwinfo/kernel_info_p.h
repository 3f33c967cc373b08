#pragma once

// Seam of kernel_info.cpp: the record for a system name and release text as
// uname reports them.

#include "kernel_info.h"

KernelInfo kernel_info_of(const char *systemName, const char *release);

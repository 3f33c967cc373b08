/*
 * Exposes the name matching so that it can run without calling uname.
 */
#pragma once

#include "cpu_architecture.h"

#include <string>

CpuArchitecture cpu_architecture_of(const std::string &machine);

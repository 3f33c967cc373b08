#pragma once

// Seams of os_info.cpp: the probe over release files given by path, and the
// parsers of the two file formats.

#include "os_info.h"

#include <istream>

OsInfo os_info_at(const std::string &osRelease, const std::string &usrLibOsRelease,
                  const std::string &lsbRelease);

OsInfo os_info_from_os_release(std::istream &file);
OsInfo os_info_from_lsb_release(std::istream &file);

#pragma once

#include <QString>

// The desktop client's product name as the terminal agent records it in its
// product file at `path` (key "productname" of group "commoninfo", read
// without a text codec); empty when the file or the key is missing or the
// file is damaged (see small_file.h and ini_group.h).
QString productNameIn(const QString &path);

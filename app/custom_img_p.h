#pragma once

// Seam of custom_img.cpp: the lookup over the two image directories given by
// path, so that tests need not write below /userdata.

#include <QString>
#include <QUrl>

QUrl customImageFrom(const QString &fileName, const QString &applicationDir,
                     const QString &userDataDir);

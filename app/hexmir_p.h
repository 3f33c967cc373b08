#pragma once

// Pieces of the facade that tests drive directly: the number formats, which a
// process can only see once through the cached memory probe, and the
// operating-system text over a given release record and files given by path.

#include <QString>
#include <QtGlobal>

class Disk;
struct OsInfo;
struct PartitionRecord;

QString memoryText(double value);
QString frequencyText(quint64 hertz);
void fillDiskRow(Disk &row, const PartitionRecord &record);
QString osInfoText(const OsInfo &info);
QString osText(const QString &mirtaneVersionPath, const QString &productFilePath);

#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

// Finds customer-supplied images on the terminal's disk: first beside the
// application, then in the user-data area.
class CCustomImg : public QObject
{
    Q_OBJECT

public:
    explicit CCustomImg(QObject *parent = nullptr);

    // Local-file URL of the first location holding `fileName`; empty when none does.
    QUrl customImage(const QString &fileName) const;
    QUrl userBackground() const;
    QUrl userCopyRight() const;
    QUrl userLogo() const;

    static QUrl toUrl(const QString &text);
};

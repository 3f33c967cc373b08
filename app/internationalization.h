#pragma once

#include <QObject>
#include <QString>

// Whether the interface is English: the desktop client's recorded language,
// or the system locale when it records "Auto" or nothing.
class Internationalization : public QObject
{
    Q_OBJECT

public:
    explicit Internationalization(QObject *parent = nullptr);

    static Internationalization *getInstance();

    bool isEnglish() const;
    QString getInstalledLanguage() const;
    QString getSystemLanguage() const;

    bool programDataMode() const { return m_programDataMode; }
    void setProgramDataMode(bool on) { m_programDataMode = on; }

private:
    bool m_programDataMode = false;
};

/*
 * Decides whether the interface is English from the client's recorded language, or from the locale
 * when none is recorded. It does this through a single lazily made instance.
 */
#include "internationalization.h"

#include "client_settings_reader.h"
#include "documents_location.h"

#include <QAtomicPointer>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

Internationalization::Internationalization(QObject *parent)
    : QObject(parent)
{
}

Internationalization *Internationalization::getInstance()
{
    // Checked once without the lock and again under it, so concurrent first calls make only one
    // instance; it has no parent and is never deleted.
    static QAtomicPointer<Internationalization> instance;
    Internationalization *existing = instance.loadAcquire();
    if (existing)
        return existing;
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    existing = instance.loadAcquire();
    if (!existing) {
        existing = new Internationalization();
        instance.storeRelease(existing);
    }
    return existing;
}

bool Internationalization::isEnglish() const
{
    const QString installed = getInstalledLanguage();
    // For example, "Chinese" gives false without asking the locale; an unreadable file gives an
    // empty value and falls through to the locale.
    if (!installed.isEmpty() && installed != QLatin1String("Auto"))
        return installed == QLatin1String("English");
    return getSystemLanguage() == QLatin1String("English");
}

QString Internationalization::getInstalledLanguage() const
{
    const QString path = m_programDataMode
            ? QStringLiteral("C:/ProgramData/Lyndell/language_installed.ini")
            : documentsLocation() + QStringLiteral("/Corvelle/language_installed.ini");
    return readClientSettingsGroup(path, QStringLiteral("System")).value(QStringLiteral("Language"));
}

QString Internationalization::getSystemLanguage() const
{
    const QLocale::Language language = QLocale().language();
    const QByteArray name = QLocale::system().name().toUtf8().toLower();
    // zh_HK counts as English, and so does the C locale, whether it shows in the default locale's
    // language or in the system name.
    if (language == QLocale::English || language == QLocale::C || name == "zh_hk" || name == "c")
        return QStringLiteral("English");
    return QStringLiteral("Chinese");
}

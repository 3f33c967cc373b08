/*
 * Checks ThemeObject through Qt's meta-object system: its defaults read by property name, its
 * write slots found by reflection, the logoImgIsEmpty signal, and the dark skin's resource paths.
 * It also checks how customImageFrom chooses between an application image directory and a
 * user-data directory. The write test's data function walks every property ThemeObject declares
 * itself and derives each setter's name from the property's name, so a new property is picked up
 * automatically, though the pinned property counts then change.
 */
#include "custom_img.h"
#include "custom_img_p.h"
#include "test_files.h"
#include "theme_object.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A value of the property's type that differs from every default.
QVariant otherValue(const QMetaProperty &property)
{
    // Chooses by the property's registered type; the literals only need to differ from what a
    // fresh ThemeObject holds, and any type not listed yields an invalid QVariant.
    switch (property.userType()) {
    case QMetaType::QColor:
        return QColor(QStringLiteral("#123456"));
    case QMetaType::QUrl:
        return QUrl(QStringLiteral("file:///userdata/customResource/userLogo.png"));
    case QMetaType::QString:
        return QStringLiteral("Inspection");
    case QMetaType::Bool:
        return !property.read(nullptr).toBool();
    default:
        return QVariant();
    }
}

} // namespace

class TestThemeObject : public QObject
{
    Q_OBJECT

private slots:
    void defaults_data();
    void defaults();
    void writeSlots_announceOnlyChanges_data();
    void writeSlots_announceOnlyChanges();
    void logoImgIsEmpty_announcesEveryWrite();
    void skinPaths();
    void customImages_data();
    void customImages();
};

// Samples the colour list at its first entry, a mixed-case name and its last entry, plus the three
// logo and name properties; names are byte arrays so defaults() can pass them straight to
// QObject::property.
void TestThemeObject::defaults_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("first colour") << QByteArray("background") << QVariant(QColor("#ffffff"));
    QTest::newRow("mixed-case name") << QByteArray("bgBtnHoverd") << QVariant(QColor("#5CB7D9"));
    QTest::newRow("last colour") << QByteArray("aboutTextColor") << QVariant(QColor("#595959"));
    QTest::newRow("logo missing") << QByteArray("logoImgIsEmpty") << QVariant(true);
    QTest::newRow("no logo") << QByteArray("logoImg") << QVariant(QUrl());
    QTest::newRow("no name") << QByteArray("appName") << QVariant(QString());
}

void TestThemeObject::defaults()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    ThemeObject theme;
    // An unknown property name reads as an invalid QVariant and fails the comparison.
    QCOMPARE(theme.property(property.constData()), value);
}

void TestThemeObject::writeSlots_announceOnlyChanges_data()
{
    QTest::addColumn<int>("index");
    const QMetaObject &meta = ThemeObject::staticMetaObject;
    int writable = 0;
    // Starting at propertyOffset skips QObject's inherited objectName, so only ThemeObject's own
    // properties are walked.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        // Every own property, writable or not, must have a notify signal; the property's name
        // becomes the failure message.
        QVERIFY2(property.hasNotifySignal(), property.name());
        // logoImgIsEmpty is left out because its setter announces every write, which
        // logoImgIsEmpty_announcesEveryWrite checks instead.
        if (property.isWritable() && qstrcmp(property.name(), "logoImgIsEmpty") != 0) {
            QTest::newRow(property.name()) << i;
            ++writable;
        }
    }
    // Pins 56 own properties and 53 test rows, so adding or removing a property fails here until
    // both counts are updated.
    QCOMPARE(meta.propertyCount() - meta.propertyOffset(), 56);
    QCOMPARE(writable, 53);
}

// Every write slot stores a new value and announces it once with the new value
// as argument; writing the stored value again announces nothing.
void TestThemeObject::writeSlots_announceOnlyChanges()
{
    QFETCH(int, index);
    ThemeObject theme;
    const QMetaProperty property = theme.metaObject()->property(index);
    // Upper-cases only the first letter: background gives setBackground, bgBtnHoverd gives
    // setBgBtnHoverd.
    const QByteArray setter = "set" + QByteArray(property.name()).left(1).toUpper()
                              + QByteArray(property.name()).mid(1);
    const QVariant value = otherValue(property);

    // The spy is attached before either write so both are observed.
    QSignalSpy changed(&theme, property.notifySignal());
    const QVariant current = property.read(&theme);
    // QGenericArgument pairs the property's type name with the variant's raw data, so the setter's
    // parameter must be exactly the property's type; writing back the value just read must emit
    // nothing.
    QVERIFY(QMetaObject::invokeMethod(&theme, setter.constData(),
                                      QGenericArgument(property.typeName(), current.constData())));
    QCOMPARE(changed.count(), 0);

    QVERIFY(QMetaObject::invokeMethod(&theme, setter.constData(),
                                      QGenericArgument(property.typeName(), value.constData())));
    // The stored value, one emission, and the signal's first argument all must equal the new
    // value.
    QCOMPARE(property.read(&theme), value);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0), value);
}

void TestThemeObject::logoImgIsEmpty_announcesEveryWrite()
{
    ThemeObject theme;
    QSignalSpy changed(&theme, &ThemeObject::logoImgIsEmptyChanged);
    // Two equal writes still emit twice; the third write's signal argument and the stored value
    // are both false.
    theme.setLogoImgIsEmpty(true);
    theme.setLogoImgIsEmpty(true);
    theme.setLogoImgIsEmpty(false);
    QCOMPARE(changed.count(), 3);
    QCOMPARE(changed.at(2).at(0).toBool(), false);
    QCOMPARE(theme.logoImgIsEmpty(), false);
}

void TestThemeObject::skinPaths()
{
    ThemeObject theme;
    // A fresh theme uses the Dark skin, whose name forms the qrc directory; resourceFilepath is
    // reached through invokeMethod, so it must be a slot or invokable, and it appends the file
    // name to resourcePath.
    QCOMPARE(theme.skin(), ThemeObject::Dark);
    QCOMPARE(theme.skinName(), QStringLiteral("dark"));
    QCOMPARE(theme.resourcePath(), QStringLiteral("qrc:/images/dark/"));
    QString path;
    QVERIFY(QMetaObject::invokeMethod(&theme, "resourceFilepath", Q_RETURN_ARG(QString, path),
                                      Q_ARG(QString, QStringLiteral("logo.png"))));
    QCOMPARE(path, QStringLiteral("qrc:/images/dark/logo.png"));
}

void TestThemeObject::customImages_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // Paths are relative to a temporary root: customImageFrom gets root/app, whose images sit
    // under Image, and root/userdata, where they sit directly; an empty expected path means an
    // empty QUrl.
    QTest::newRow("both: application copy wins")
        << QStringList{"app/Image/userLogo.png", "userdata/userLogo.png"} << "userLogo.png"
        << "app/Image/userLogo.png";
    QTest::newRow("user-data only") << QStringList{"userdata/userLogo.png"} << "userLogo.png"
                                    << "userdata/userLogo.png";
    QTest::newRow("neither") << QStringList{"app/Image/other.png"} << "userLogo.png" << "";
    // The Image directory exists because userLogo.png was written into it, yet an empty name must
    // not resolve to the directory itself.
    QTest::newRow("empty name, though the directory exists")
        << QStringList{"app/Image/userLogo.png"} << "" << "";
}

void TestThemeObject::customImages()
{
    QFETCH(QStringList, present);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QTemporaryDir root;
    // The files are written empty: only their existence matters to the lookup.
    for (const QString &file : present)
        writeFile(root.filePath(file), QByteArray());

    const QUrl url = customImageFrom(name, root.filePath(QStringLiteral("app")),
                                     root.filePath(QStringLiteral("userdata")));
    // A found file is expected as a local-file URL built from the same temporary root.
    QCOMPARE(url, expected.isEmpty() ? QUrl() : QUrl::fromLocalFile(root.filePath(expected)));
}

// A core application suffices, since no window is created.
QTEST_GUILESS_MAIN(TestThemeObject)
#include "test_theme_object.moc"

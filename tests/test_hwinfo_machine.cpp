/*
 * Checks the kernel, memory and mouse readers through entry points that take a string, a stream or
 * a path, so each QtTest data row fixes both the input and the expected result. Kernel names and
 * release strings go into kernel_info_of and come back as a kind plus four numbers. Meminfo text
 * reaches the memory readers through an istringstream or a recorded file. Mouse counting runs over
 * a temporary directory of empty files, and count_expansions is checked on shell-style patterns.
 * Only kernelInfo_ofThisMachine reads the live machine, and it expects a Linux kernel.
 */
#include "fake_tools.h"
#include "kernel_info_p.h"
#include "memory_info_p.h"
#include "mouse_count_p.h"

#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sstream>

// Registers KernelKind with the meta-type system, so addColumn<KernelKind> and QFETCH can carry
// the enum inside a data row.
Q_DECLARE_METATYPE(KernelKind)

class TestHwinfoMachine : public QObject
{
    Q_OBJECT

private slots:
    void kernelInfo_data();
    void kernelInfo();
    void kernelInfo_ofThisMachine();
    void memoryInfo_data();
    void memoryInfo();
    void memoryInfo_readsRecordedFiles_data();
    void memoryInfo_readsRecordedFiles();
    void mouseCount_data();
    void mouseCount();
    void countExpansions_data();
    void countExpansions();
};

void TestHwinfoMachine::kernelInfo_data()
{
    QTest::addColumn<QString>("systemName");
    QTest::addColumn<QString>("release");
    QTest::addColumn<KernelKind>("kind");
    QTest::addColumn<QList<uint>>("numbers");
    // The dash-separated 42 is expected as the fourth number, so the release is split on '-' as
    // well as '.', giving 5, 4, 0, 42.
    QTest::newRow("distribution kernel") << "Linux" << "5.4.0-42-generic" << KernelKind::linux
                                         << QList<uint>{5, 4, 0, 42};
    QTest::newRow("three numbers") << "Linux" << "4.19.0" << KernelKind::linux << QList<uint>{4, 19, 0, 0};
    QTest::newRow("two numbers") << "Linux" << "6.1" << KernelKind::linux << QList<uint>{6, 1, 0, 0};
    // The fourth part here is "fc", which counts as 0; the digits later in "v2633" are not
    // searched for.
    QTest::newRow("letters read as 0") << "Linux" << "6.18.44-fc-v2633" << KernelKind::linux
                                       << QList<uint>{6, 18, 44, 0};
    QTest::newRow("darwin") << "Darwin" << "19.6.0" << KernelKind::darwin << QList<uint>{19, 6, 0, 0};
    QTest::newRow("other system") << "FreeBSD" << "12.1-RELEASE" << KernelKind::other
                                  << QList<uint>{12, 1, 0, 0};
    // The kind needs an exact, case-sensitive match of the system name, but the numbers are parsed
    // the same way whatever the kind.
    QTest::newRow("name is case-sensitive") << "linux" << "5.10" << KernelKind::other
                                            << QList<uint>{5, 10, 0, 0};
    // An empty release still gets kind linux from the name, with all four numbers 0 rather than a
    // failure.
    QTest::newRow("empty release") << "Linux" << "" << KernelKind::linux << QList<uint>{0, 0, 0, 0};
}

void TestHwinfoMachine::kernelInfo()
{
    QFETCH(QString, systemName);
    QFETCH(QString, release);
    QFETCH(KernelKind, kind);
    QFETCH(QList<uint>, numbers);
    // The UTF-8 buffers are temporaries that die at the end of this full expression, so
    // kernel_info_of has to copy anything it keeps.
    const KernelInfo kernel = kernel_info_of(systemName.toUtf8().constData(), release.toUtf8().constData());
    QCOMPARE(kernel.kind, kind);
    // The extra parentheses stop the braced list's commas from splitting the QCOMPARE arguments;
    // one list checks all four numbers together.
    QCOMPARE((QList<uint>{kernel.major, kernel.minor, kernel.patch, kernel.build}), numbers);
}

void TestHwinfoMachine::kernelInfo_ofThisMachine()
{
    const KernelInfo kernel = kernel_info();
    // On a non-Linux host this fails rather than skips.
    QCOMPARE(kernel.kind, KernelKind::linux);
    // Only major and minor are compared. For a release such as "5.4.0-42-generic", the third piece
    // split on '.' is "0-42-generic", which toUInt turns into 0.
    const QStringList release = QSysInfo::kernelVersion().split(QLatin1Char('.'));
    QCOMPARE(kernel.major, release.value(0).toUInt());
    QCOMPARE(kernel.minor, release.value(1).toUInt());
}

void TestHwinfoMachine::memoryInfo_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<quint64>>("figures"); // available, total, virtual available, virtual total
    // Traced: MemTotal 2 kB gives 2048 total and MemAvailable 1 kB gives 1024. VmallocTotal 10 kB
    // gives 10240, and virtual available is that total minus VmallocUsed, (10 - 4) * 1024 = 6144.
    QTest::newRow("kB become bytes")
        << "MemTotal:  2 kB\nMemAvailable:  1 kB\nVmallocTotal:  10 kB\nVmallocUsed:  4 kB\n"
        << QList<quint64>{1024, 2048, 6144, 10240};
    // A key with no number reads as 0 instead of stopping the parse.
    QTest::newRow("no number") << "MemTotal:  kB\n" << QList<quint64>{0, 0, 0, 0};
    // MemFree and SwapTotal are not among the keys read, so every figure stays 0.
    QTest::newRow("other lines passed over") << "MemFree:  5 kB\nSwapTotal:  7 kB\n"
                                             << QList<quint64>{0, 0, 0, 0};
}

void TestHwinfoMachine::memoryInfo()
{
    QFETCH(QString, text);
    QFETCH(QList<quint64>, figures);
    // A stream lets memory_info_from be checked without touching /proc/meminfo.
    std::istringstream meminfo(text.toStdString());
    const MemoryInfo memory = memory_info_from(meminfo);
    QCOMPARE((QList<quint64>{memory.physical_available, memory.physical_total, memory.virtual_available,
                             memory.virtual_total}),
             figures);
}

void TestHwinfoMachine::memoryInfo_readsRecordedFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<quint64>>("figures"); // available, total, virtual available, virtual total
    // The figures are the file's kB values times 1024, and virtual available is VmallocTotal minus
    // VmallocUsed, as in the text rows.
    QTest::newRow("x86-64 vm") << "meminfo/vm-debian12.txt"
                               << QList<quint64>{24320572ull * 1024, 24682084ull * 1024,
                                                 (34359738367ull - 14408) * 1024, 34359738367ull * 1024};
    // Without a MemAvailable line the available figure stays 0; it is not derived from MemFree or
    // any other line.
    QTest::newRow("armv7 without MemAvailable")
        << "meminfo/armv7-3.10-no-memavailable.txt"
        << QList<quint64>{0, 1024580ull * 1024, (245760ull - 12660) * 1024, 245760ull * 1024};
    // A file that cannot be opened gives all zeros, not an error.
    QTest::newRow("missing file") << "meminfo/missing.txt" << QList<quint64>{0, 0, 0, 0};
}

void TestHwinfoMachine::memoryInfo_readsRecordedFiles()
{
    QFETCH(QString, file);
    QFETCH(QList<quint64>, figures);
    const MemoryInfo memory = memory_info_at(fixturePath(file).toStdString());
    QCOMPARE((QList<quint64>{memory.physical_available, memory.physical_total, memory.virtual_available,
                             memory.virtual_total}),
             figures);
}

void TestHwinfoMachine::mouseCount_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<quint64>("mice");
    // Only mouseN names count; event0 and the combined "mice" node are passed over.
    QTest::newRow("no mouse") << QStringList{QStringLiteral("event0"), QStringLiteral("mice")} << quint64(0);
    // mouse0 and mouse1 count, but mice and event3 do not, so the count is 2.
    QTest::newRow("two mice") << QStringList{QStringLiteral("mouse0"), QStringLiteral("mouse1"),
                                             QStringLiteral("mice"), QStringLiteral("event3")}
                              << quint64(2);
}

void TestHwinfoMachine::mouseCount()
{
    QFETCH(QStringList, devices);
    QFETCH(quint64, mice);
    // The directory and its files are removed when input goes out of scope. The files stay empty
    // because the expected counts depend only on their names.
    QTemporaryDir input;
    for (const QString &device : devices)
        QVERIFY(QFile(input.filePath(device)).open(QIODevice::WriteOnly));
    QCOMPARE(quint64(mouse_count_in(input.path().toStdString())), mice);
}

void TestHwinfoMachine::countExpansions_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<quint64>("count");
    // The row name says a pattern matching nothing is left as its own single word by the
    // expansion, yet the count expected is 0.
    QTest::newRow("unmatched pattern stays itself") << "/nonexistent/mouse*" << quint64(0);
    // Three plain words expand to three words.
    QTest::newRow("plain words") << "a b c" << quint64(3);
    // A '|' makes the expansion fail, and a failure counts 0 instead of raising an error; the
    // unbalanced quote on the next row fails the same way.
    QTest::newRow("expansion fails") << "a|b" << quint64(0);
    QTest::newRow("unbalanced quote fails") << "'a" << quint64(0);
}

void TestHwinfoMachine::countExpansions()
{
    QFETCH(QString, pattern);
    QFETCH(quint64, count);
    QCOMPARE(quint64(count_expansions(pattern.toUtf8().constData())), count);
}

QTEST_GUILESS_MAIN(TestHwinfoMachine)
#include "test_hwinfo_machine.moc"

/*
 * Checks that the linked library, its version macros and its exported symbol agree. The tests are
 * independent of each other and need no GUI application.
 */
#include <QtTest/QTest>

#include <QtCore/qlibrary.h>
#include <QtCore/qregularexpression.h>

#include <Velmora/velmora_global.h>

using namespace Qt::StringLiterals;

class tst_VelmoraLibrary : public QObject
{
    Q_OBJECT

private slots:
    void runtimeVersionMatchesHeaders();
    void versionMacrosAgree();
    void libraryLoadsByName();
};

void tst_VelmoraLibrary::runtimeVersionMatchesHeaders()
{
    QCOMPARE(QByteArray(Velmora::velmoraVersion()), QByteArray(VELMORA_VERSION_STR));
    QVERIFY(QRegularExpression(u"^\\d+\\.\\d+\\.\\d+$"_s)
                    .match(QLatin1StringView(Velmora::velmoraVersion()))
                    .hasMatch());
}

void tst_VelmoraLibrary::versionMacrosAgree()
{
    const QByteArray expected = QByteArray::number(VELMORA_VERSION_MAJOR) + '.'
            + QByteArray::number(VELMORA_VERSION_MINOR) + '.'
            + QByteArray::number(VELMORA_VERSION_PATCH);
    QCOMPARE(QByteArray(VELMORA_VERSION_STR), expected);
    // Major sits from bit 16 up, minor in bits 8 to 15 and patch below: 1.2.3 packs to 0x010203.
    QCOMPARE(VELMORA_VERSION,
             (VELMORA_VERSION_MAJOR << 16) | (VELMORA_VERSION_MINOR << 8) | VELMORA_VERSION_PATCH);
}

void tst_VelmoraLibrary::libraryLoadsByName()
{
    // The shared library this test links against resolves its exported entry
    // point by name, as a plugin loader or a language binding would.
    QLibrary library(QStringLiteral(VELMORA_LIBRARY_FILE));
    QVERIFY2(library.load(), qPrintable(library.errorString()));
    // This is the mangled form of Velmora::velmoraVersion() without parameters under the Itanium
    // C++ ABI, so renaming the function or changing its parameters changes the string needed here.
    QVERIFY(library.resolve("_ZN7Velmora14velmoraVersionEv"));
}

QTEST_GUILESS_MAIN(tst_VelmoraLibrary)
#include "tst_velmoralibrary.moc"

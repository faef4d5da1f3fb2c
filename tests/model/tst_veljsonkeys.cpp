/*
 * Checks that VelJsonKeys finds a name's position in the list it was built from and gives -1 for a
 * name not in it. Qt Test runs lookup() once for each row of lookup_data(). The last test repeats
 * the search over 700 names that begin and end alike.
 */
#include <QtTest/QTest>

#include <Velmora/veljsonkeys.h>

#include <QtCore/qlist.h>

using Velmora::VelJsonKeys;

class tst_VelJsonKeys : public QObject
{
    Q_OBJECT

private slots:
    void lookup_data();
    void lookup();
    void manyNames();
};

void tst_VelJsonKeys::lookup_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("index");

    QTest::newRow("first") << QByteArray("url") << 0;
    QTest::newRow("same end") << QByteArray("html_url") << 1;
    QTest::newRow("same start and end") << QByteArray("html_urls_url") << 2;
    QTest::newRow("empty name") << QByteArray() << 3;
    QTest::newRow("non-ASCII name") << QByteArray("größe") << 4;
    QTest::newRow("name with a NUL") << QByteArray("a\0b", 3) << 5;
    QTest::newRow("given twice: the first index") << QByteArray("id") << 6;
    QTest::newRow("a prefix of a name") << QByteArray("html") << -1;
    QTest::newRow("a name and more") << QByteArray("urls") << -1;
    QTest::newRow("another case") << QByteArray("URL") << -1;
    QTest::newRow("cut at the NUL") << QByteArray("a") << -1;
    QTest::newRow("one byte off in the middle") << QByteArray("html_urlx_url") << -1;
}

void tst_VelJsonKeys::lookup()
{
    QFETCH(QByteArray, key);
    QFETCH(int, index);

    // The expected indexes in lookup_data() are positions in this list. The explicit length 3
    // keeps the bytes from the NUL on, and the second "id", at 7, must not hide the one at 6.
    static const VelJsonKeys keys({ "url", "html_url", "html_urls_url", "", "größe",
                                    QByteArrayView("a\0b", 3), "id", "id" });
    QCOMPARE(keys.indexOf(key), index);
}

// A schema with many members: every name is found at its own index.
void tst_VelJsonKeys::manyNames()
{
    QList<QByteArray> names;
    // 7919 and 1000 share no factor, so the 700 remainders all differ; they stay below 1000, which
    // keeps member_1000_url out of the list.
    for (int i = 0; i < 700; ++i)
        names.append("member_" + QByteArray::number(i * 7919 % 1000) + "_url");
    const VelJsonKeys keys(QList<QByteArrayView>(names.cbegin(), names.cend()));
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(keys.indexOf(names.at(i)), i);
    QCOMPARE(keys.indexOf("member_1000_url"), -1);
}

QTEST_GUILESS_MAIN(tst_VelJsonKeys)
#include "tst_veljsonkeys.moc"

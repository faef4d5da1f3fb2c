/*
 * Checks how a Content-Disposition header becomes a file name that can be joined to a download
 * directory. decodeDispositionFileName() is tested on single values, plain ones with false as its
 * second argument and extended ones (character set, language, percent-encoded text) with true;
 * parseContentDisposition() is tested on whole headers, where several names may compete. Besides
 * comparing with the expected text, those table tests pass the name to staysInside(), so a row
 * with a wrong expectation still cannot let an escaping name through. An empty result means that
 * no usable name was found.
 */
#include <QtTest/QTest>

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>

#include "veldispositionfilename_p.h"

using namespace Qt::StringLiterals;
using Velmora::decodeDispositionFileName;
using Velmora::parseContentDisposition;

namespace {

// Text as the machine's native UTF-16 or UTF-32 code units, percent-encoded
// the way a server sends an extended parameter value.
QByteArray nativeUtf16(const QString &text)
{
    // The bytes are taken as they lie in memory, with no byte-order mark or terminator. On a
    // little-endian machine "a" becomes a%00, on a big-endian one %00a, so the rows hold on both
    // as long as the decoder reads native order.
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2)
            .toPercentEncoding();
}

QByteArray nativeUtf32(const QList<char32_t> &codePoints)
{
    return QByteArray(reinterpret_cast<const char *>(codePoints.constData()), codePoints.size() * 4)
            .toPercentEncoding();
}

// The guarantee every decoded name gives: joined to a directory with "/" it
// names a file directly inside that directory.
bool staysInside(const QString &name)
{
    // Empty means there is no name to join, so nothing can escape.
    if (name.isEmpty())
        return true;
    // The two dot names need their own test because they contain no slash and still lead to the
    // directory itself or its parent.
    if (name.contains(u'/') || name == "."_L1 || name == ".."_L1)
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    // Looks at the bytes the file system will get, in case the conversion to the local encoding
    // yields a slash or a NUL that the QString did not show.
    const QByteArray encoded = QFile::encodeName(name);
    if (encoded.contains('/') || encoded.contains('\0'))
        return false;
    const QString base = u"/srv/downloads"_s;
    // cleanPath() resolves dot parts and doubled slashes, so an unchanged path shows that the name
    // adds exactly one plain component. Backslashes may remain in a name, as in the row expecting
    // __\__\evil; on Unix-like systems they are ordinary characters.
    return QDir::cleanPath(base + u'/' + name) == base + u'/' + name;
}

} // namespace

class tst_VelDispositionFileName : public QObject
{
    Q_OBJECT

private slots:
    void reservedCharacters_data();
    void reservedCharacters();
    void plainValue_data();
    void plainValue();
    void extendedValue_data();
    void extendedValue();
    void longNameIsKept();
    void disposition_data();
    void disposition();
};

void tst_VelDispositionFileName::reservedCharacters_data()
{
    QTest::addColumn<QString>("characters");
    QTest::addColumn<bool>("reserved");

    // Built in a loop so that U+0000 is included, which QString can hold like any other character.
    QString controls;
    for (char16_t c = 0; c < 0x20; ++c)
        controls.append(QChar(c));
    QTest::newRow("control characters") << controls << true;
    QTest::newRow("delete") << u"\u007f"_s << true;
    QTest::newRow("reserved punctuation") << u"\"*:<>?|~"_s << true;
    // A dot is not reserved by itself. Whether it is replaced depends on its position, which
    // plainValue_data() covers.
    QTest::newRow("letters, digits, space and dot") << u"aZ09 ._-"_s << false;
    // Separators are not reserved because they are not replaced: the decoder cuts the path at them
    // and keeps the last part.
    QTest::newRow("path separators") << u"/\\"_s << false;
    QTest::newRow("other punctuation") << u"!#$%&'()+,;=@[]^`{}"_s << false;
    QTest::newRow("beyond ASCII") << u"\u0080\u00e9\u6771\ufffd"_s << false;
}

void tst_VelDispositionFileName::reservedCharacters()
{
    QFETCH(QString, characters);
    QFETCH(bool, reserved);

    // The cast selects the integer form of arg(), so a failure prints the code unit as four hex
    // digits, for example U+002f for a slash.
    for (const QChar c : std::as_const(characters))
        QVERIFY2(Velmora::isReservedInFileName(c.unicode()) == reserved,
                 qPrintable(u"U+%1"_s.arg(qint64(c.unicode()), 4, 16, QLatin1Char('0'))));
}

void tst_VelDispositionFileName::plainValue_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("bare name") << "report.pdf"_ba << u"report.pdf"_s;
    QTest::newRow("quoted name") << "\"report.pdf\""_ba << u"report.pdf"_s;
    QTest::newRow("white space around quotes") << " \t\"a b.txt\"\r\n"_ba << u"a b.txt"_s;
    QTest::newRow("white space inside quotes stays") << "\" a \""_ba << u" a "_s;
    // Quotes come off once, leaving "x" with its inner pair, and each remaining quote is a
    // reserved character that turns into an underscore.
    QTest::newRow("only one pair of quotes goes") << "\"\"x\"\""_ba << u"_x_"_s;
    QTest::newRow("lone quote") << "\""_ba << u"_"_s;
    QTest::newRow("empty quotes") << "\"\""_ba << QString();
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("unterminated quote") << "\"abc"_ba << u"_abc"_s;
    // With the outer quotes gone the value is a\"b. The backslash counts as a path separator and
    // not as an escape, so the part after it is "b, and its quote becomes an underscore.
    QTest::newRow("no backslash escapes") << "\"a\\\"b\""_ba << u"_b"_s;
    QTest::newRow("relative path") << "../../etc/passwd"_ba << u"passwd"_s;
    QTest::newRow("absolute path") << "/etc/passwd"_ba << u"passwd"_s;
    QTest::newRow("ends in a slash") << "dir/"_ba << QString();
    QTest::newRow("only a slash") << "/"_ba << QString();
    QTest::newRow("backslash path") << "a\\b\\c.txt"_ba << u"c.txt"_s;
    QTest::newRow("drive letter path") << "C:\\Windows\\win.ini"_ba << u"win.ini"_s;
    QTest::newRow("ends in a backslash") << "dir\\"_ba << QString();
    // Backslashes separate only when the value has no slash. Here the slash cuts off a, and
    // b\c.txt is kept whole.
    QTest::newRow("backslashes after the last slash stay") << "a/b\\c.txt"_ba << u"b\\c.txt"_s;
    QTest::newRow("dot pairs around backslashes") << "x/..\\..\\evil"_ba << u"__\\__\\evil"_s;
    // Percent decoding has to come before the path is cut, or an encoded slash would end up inside
    // the name.
    QTest::newRow("encoded slash") << "..%2F..%2Fetc%2Fpasswd"_ba << u"passwd"_s;
    QTest::newRow("encoded lower-case slash") << "a%2fb"_ba << u"b"_s;
    QTest::newRow("encoded backslash") << "..%5C..%5Cwin.ini"_ba << u"win.ini"_s;
    QTest::newRow("encoded path ending in a slash") << "%2e%2e%2f%2e%2e%2f"_ba << QString();
    // A dot at the end of the name is replaced, and a lone dot is at the end.
    QTest::newRow("single dot") << "."_ba << u"_"_s;
    QTest::newRow("two dots") << ".."_ba << u"__"_s;
    QTest::newRow("three dots") << "..."_ba << u"___"_s;
    QTest::newRow("encoded single dot") << "%2E"_ba << u"_"_s;
    QTest::newRow("encoded two dots") << "%2E%2E"_ba << u"__"_s;
    QTest::newRow("quoted two dots") << "\"..\""_ba << u"__"_s;
    QTest::newRow("dot pair at the start") << "..hidden"_ba << u"__hidden"_s;
    QTest::newRow("trailing dot") << "a."_ba << u"a_"_s;
    QTest::newRow("dot pair inside") << "a..b"_ba << u"a__b"_s;
    // Dot pairs are replaced from left to right. The first two dots become underscores and the
    // third, single and not at the end, stays; in "..." the third is at the end and is replaced as
    // well.
    QTest::newRow("three dots inside") << "a...b"_ba << u"a__.b"_s;
    QTest::newRow("leading dot stays") << ".profile"_ba << u".profile"_s;
    QTest::newRow("reserved characters") << "*:<>?|~"_ba << u"_______"_s;
    QTest::newRow("question mark") << "what?.txt"_ba << u"what_.txt"_s;
    QTest::newRow("encoded double quote") << "a%22b"_ba << u"a_b"_s;
    QTest::newRow("encoded NUL") << "a%00b"_ba << u"a_b"_s;
    QTest::newRow("encoded control bytes") << "%01%09%1F%7F"_ba << u"____"_s;
    QTest::newRow("encoded line break") << "a%0D%0ASet-Cookie: x"_ba << u"a__Set-Cookie_ x"_s;
    // The literal is split because a hex escape takes every hex digit that follows: written in one
    // piece, \x1bb would swallow the letter b.
    QTest::newRow("raw control bytes") << "a\x01\x1b"
                                          "b"_ba
                                       << u"a__b"_s;
    // The explicit length keeps the bytes after the NUL, where a plain C string would end.
    QTest::newRow("raw NUL") << QByteArray("a\0b", 3) << u"a_b"_s;
    QTest::newRow("spaces stay") << "my report.pdf"_ba << u"my report.pdf"_s;
    QTest::newRow("encoded Latin-1") << "caf%E9.txt"_ba << u"caf\u00e9.txt"_s;
    QTest::newRow("raw Latin-1") << "caf\xe9.txt"_ba << u"caf\u00e9.txt"_s;
    // A plain value names no character set, so each byte becomes one Latin-1 character and the two
    // UTF-8 bytes of an accented e come out as two characters.
    QTest::newRow("UTF-8 bytes read as Latin-1") << "b%C3%A9"_ba << u"b\u00c3\u00a9"_s;
    QTest::newRow("encoded letter") << "%41%62"_ba << u"Ab"_s;
    QTest::newRow("lone percent") << "100%"_ba << u"100%"_s;
    QTest::newRow("percent and one digit") << "a%4"_ba << u"a%4"_s;
    // A percent sign without two hex digits after it is kept as text, and the characters behind it
    // are kept too.
    QTest::newRow("percent and no hex digits") << "%G5%zz"_ba << u"%G5%zz"_s;
    QTest::newRow("percent and one hex digit") << "%4G"_ba << u"%4G"_s;
    // Decoding runs once: %25 gives a percent sign, and the %41 that then appears is not decoded
    // to A.
    QTest::newRow("encoded percent") << "%2541"_ba << u"%41"_s;
}

void tst_VelDispositionFileName::plainValue()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);

    const QString name = decodeDispositionFileName(value, false);
    QCOMPARE(name, expected);
    QVERIFY(staysInside(name));
}

void tst_VelDispositionFileName::extendedValue_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("UTF-8") << "UTF-8''b%C3%A9.txt"_ba << u"b\u00e9.txt"_s;
    QTest::newRow("utf-8 with a language") << "utf-8'en'x.txt"_ba << u"x.txt"_s;
    QTest::newRow("ISO-8859-1") << "ISO-8859-1''caf%E9"_ba << u"caf\u00e9"_s;
    QTest::newRow("quoted") << "\"UTF-8''quoted.txt\""_ba << u"quoted.txt"_s;
    QTest::newRow("white space around") << "  UTF-8''x.txt "_ba << u"x.txt"_s;
    // Only the first two apostrophes separate the character set and the language; later ones
    // belong to the name.
    QTest::newRow("apostrophe in the value") << "utf-8''it's.txt"_ba << u"it's.txt"_s;
    // Character set names match in either case but must be spelled as known: utf8 without the
    // hyphen is refused, and the result is empty instead of a guess.
    QTest::newRow("unknown character set") << "utf8''x.txt"_ba << QString();
    QTest::newRow("empty character set") << "''x.txt"_ba << QString();
    QTest::newRow("one apostrophe") << "UTF-8'x.txt"_ba << QString();
    QTest::newRow("no apostrophe") << "x.txt"_ba << QString();
    QTest::newRow("empty value") << "UTF-8''"_ba << QString();
    QTest::newRow("UTF-8 path") << "UTF-8''..%2F..%2F.ssh%2Fauthorized_keys"_ba
                                << u"authorized_keys"_s;
    QTest::newRow("UTF-8 two dots") << "UTF-8''%2E%2E"_ba << u"__"_s;
    QTest::newRow("UTF-8 backslash path") << "UTF-8''..%5Cboot.ini"_ba << u"boot.ini"_s;
    QTest::newRow("UTF-8 NUL") << "UTF-8''a%00b"_ba << u"a_b"_s;
    QTest::newRow("UTF-8 invalid bytes") << "UTF-8''a%FFb"_ba << u"a\ufffdb"_s;
    // C0 AF is an overlong form of the slash, which UTF-8 forbids. Each byte must become a
    // replacement character; decoding it to a slash would bring back a separator.
    QTest::newRow("UTF-8 overlong slash") << "UTF-8''a%C0%AFb"_ba << u"a\ufffd\ufffdb"_s;
    QTest::newRow("UTF-8 division slash stays") << "UTF-8''a%E2%88%95b"_ba << u"a\u2215b"_s;

    QTest::newRow("utf-16") << "utf-16''"_ba + nativeUtf16(u"ab.txt"_s) << u"ab.txt"_s;
    QTest::newRow("UTF-16 upper case")
            << "UTF-16''"_ba + nativeUtf16(u"\u00e9t\u00e9"_s) << u"\u00e9t\u00e9"_s;
    // Four bytes for ab plus one more make five, which is not a whole number of 16-bit units, so
    // the value is refused entirely.
    QTest::newRow("utf-16 odd byte count")
            << "utf-16''"_ba + nativeUtf16(u"ab"_s) + "%00" << QString();
    QTest::newRow("utf-16 path") << "utf-16''"_ba + nativeUtf16(u"../../x"_s) << u"x"_s;
    QTest::newRow("utf-16 slash only") << "utf-16''"_ba + nativeUtf16(u"/"_s) << QString();
    QTest::newRow("utf-16 two dots") << "utf-16''"_ba + nativeUtf16(u".."_s) << u"__"_s;
    // The view is given its length of 3, since the NUL would otherwise end the text after a.
    QTest::newRow("utf-16 NUL code unit")
            << "utf-16''"_ba + nativeUtf16(QStringView(u"a\0b", 3).toString()) << u"a_b"_s;
    QTest::newRow("utf-16 division slash stays")
            << "utf-16''"_ba + nativeUtf16(u"a\u2215b"_s) << u"a\u2215b"_s;
    // The mark is treated as text and does not select a byte order.
    QTest::newRow("utf-16 byte-order mark stays")
            << "utf-16''"_ba + nativeUtf16(u"\ufeffx"_s) << u"\ufeffx"_s;

    QTest::newRow("utf-32") << "utf-32''"_ba + nativeUtf32({ 'x', '.', 't', 'x', 't' })
                            << u"x.txt"_s;
    // 0x1F600 does not fit one UTF-16 unit, so it becomes a surrogate pair in the QString.
    QTest::newRow("utf-32 outside the BMP")
            << "UTF-32''"_ba + nativeUtf32({ 0x1F600, 'a' }) << u"\U0001F600a"_s;
    QTest::newRow("utf-32 byte count not a multiple of four")
            << "utf-32''"_ba + nativeUtf32({ 'x' }) + "%00" << QString();
    QTest::newRow("utf-32 slash") << "utf-32''"_ba + nativeUtf32({ 'a', '/', 'b' }) << u"b"_s;
    QTest::newRow("utf-32 NUL") << "utf-32''"_ba + nativeUtf32({ 'a', 0, 'b' }) << u"a_b"_s;
    // 0x110000 lies just above the last code point, 0x10FFFF, and 0xD800 is a surrogate that
    // cannot stand alone. Each becomes one replacement character, and the valid letter after them
    // survives.
    QTest::newRow("utf-32 beyond Unicode")
            << "utf-32''"_ba + nativeUtf32({ 0x110000, 0xD800, 'a' }) << u"\ufffd\ufffda"_s;
}

void tst_VelDispositionFileName::extendedValue()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);

    const QString name = decodeDispositionFileName(value, true);
    QCOMPARE(name, expected);
    QVERIFY(staysInside(name));
}

// The value has 304 characters, more than the 255-byte limit common among file systems, and both
// kinds of value must return it whole.
void tst_VelDispositionFileName::longNameIsKept()
{
    // A name longer than a file system allows is not shortened: the save of
    // such a file fails, which is safer than writing under a different name.
    const QByteArray value = QByteArray(300, 'n') + ".txt";
    QCOMPARE(decodeDispositionFileName(value, false), QString::fromLatin1(value));
    QCOMPARE(decodeDispositionFileName("UTF-8''" + value, true), QString::fromLatin1(value));
}

void tst_VelDispositionFileName::disposition_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("isAttachment");

    QTest::newRow("attachment") << "attachment; filename=report.pdf"_ba << u"report.pdf"_s << true;
    QTest::newRow("inline") << "inline; filename=report.pdf"_ba << u"report.pdf"_s << false;
    // An extended name that decodes beats a plain one wherever it stands; the next row has the two
    // in the opposite order.
    QTest::newRow("extended after plain")
            << "attachment; filename=a.txt; filename*=UTF-8''b%C3%A9.txt"_ba << u"b\u00e9.txt"_s
            << true;
    QTest::newRow("extended before plain")
            << "attachment; filename*=UTF-8''b.txt; filename=a.txt"_ba << u"b.txt"_s << true;
    QTest::newRow("path") << "attachment; filename=../../etc/passwd"_ba << u"passwd"_s << true;
    QTest::newRow("dot pair") << "attachment; filename=..hidden"_ba << u"__hidden"_s << true;
    QTest::newRow("reserved character")
            << "attachment; filename=what?.txt"_ba << u"what_.txt"_s << true;
    QTest::newRow("unknown character set only")
            << "attachment; filename*=utf8''x.txt"_ba << QString() << true;
    QTest::newRow("no header") << QByteArray() << QString() << false;
    QTest::newRow("disposition only") << "attachment"_ba << QString() << true;
    QTest::newRow("inline only") << "inline"_ba << QString() << false;
    QTest::newRow("disposition in another case with spaces")
            << " ATTACHMENT ; FILENAME=Up.TXT"_ba << u"Up.TXT"_s << true;
    // The disposition must equal attachment as a whole word, ignoring case and outer spaces. A
    // longer word or a quoted one does not count, though the file name is still read.
    QTest::newRow("other disposition") << "attachments; filename=x"_ba << u"x"_s << false;
    QTest::newRow("form-data") << "form-data; name=\"f\"; filename=\"x.bin\""_ba << u"x.bin"_s
                               << false;
    // Semicolons split the header into pieces only outside quotes, so quoting has to be tracked
    // while splitting.
    QTest::newRow("quoted semicolon")
            << "attachment; filename=\"a;b.txt\""_ba << u"a;b.txt"_s << true;
    QTest::newRow("quoted semicolon then extended")
            << "attachment; filename=\"a;b.txt\"; filename*=UTF-8''c.txt"_ba << u"c.txt"_s << true;
    QTest::newRow("quoted semicolon in the extended value")
            << "attachment; filename*=\"UTF-8''q;uoted.txt\""_ba << u"q;uoted.txt"_s << true;
    QTest::newRow("encoded semicolon")
            << "attachment; filename*=UTF-8''x%3By.txt"_ba << u"x;y.txt"_s << true;
    // Without a closing quote the rest of the header is one piece. The value "a;b has no pair to
    // strip, so its quote becomes an underscore.
    QTest::newRow("unterminated quote runs to the end")
            << "attachment; filename=\"a;b"_ba << u"_a;b"_s << true;
    QTest::newRow("quoted disposition") << "\"attachment\"; filename=x"_ba << u"x"_s << false;
    QTest::newRow("last plain name wins")
            << "attachment; filename=a.txt; filename=b.txt"_ba << u"b.txt"_s << true;
    // A later plain name replaces the earlier one only if something is left of it after decoding.
    // Empty quotes and a path ending in a slash leave nothing, so a.txt stands.
    QTest::newRow("empty plain name leaves the earlier one")
            << "attachment; filename=a.txt; filename=\"\""_ba << u"a.txt"_s << true;
    QTest::newRow("plain directory leaves the earlier one")
            << "attachment; filename=a.txt; filename=dir/"_ba << u"a.txt"_s << true;
    // A refused extended name must act as if it were absent, or a bad character set would hide a
    // usable plain name.
    QTest::newRow("undecodable extended name does not end the search")
            << "attachment; filename*=utf8''x.txt; filename=y.txt"_ba << u"y.txt"_s << true;
    // %61 is a single byte, too short for a UTF-16 unit, so the plain name is used.
    QTest::newRow("odd utf-16 extended name is ignored")
            << "attachment; filename=a.txt; filename*=utf-16''%61"_ba << u"a.txt"_s << true;
    QTest::newRow("first extended name wins")
            << "attachment; filename*=UTF-8''one.txt; filename*=UTF-8''two.txt"_ba << u"one.txt"_s
            << true;
    QTest::newRow("parameter name in another case")
            << "attachment; FileName*=UTF-8''Mixed.txt"_ba << u"Mixed.txt"_s << true;
    // The parameter is found by searching for its text within the piece and not by comparing whole
    // names, so a prefix such as x does not prevent the match.
    QTest::newRow("parameter name anywhere in the piece")
            << "attachment; xfilename=inner.txt"_ba << u"inner.txt"_s << true;
    QTest::newRow("only the first occurrence in a piece counts")
            << "attachment; filename=a filename=b"_ba << u"a filename=b"_s << true;
    // The piece is searched for the extended form first. Its value b has no character set part and
    // is refused, and the plain form in the same piece is not tried afterwards.
    QTest::newRow("extended text takes the piece")
            << "attachment; filename=a filename*=b"_ba << QString() << true;
    QTest::newRow("encoded two dots") << "attachment; filename=%2E%2E"_ba << u"__"_s << true;
    QTest::newRow("quoted single dot") << "inline; filename=\".\""_ba << u"_"_s << false;
    // Decodes to ../..\x. The slash cuts off the first part, the backslash then stays, and the
    // remaining dot pair becomes two underscores.
    QTest::newRow("encoded separators")
            << "attachment; filename=%2E%2E%2F%2E%2E%5Cx"_ba << u"__\\x"_s << true;
    QTest::newRow("encoded NUL") << "attachment; filename=%00"_ba << u"_"_s << true;
}

void tst_VelDispositionFileName::disposition()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, fileName);
    QFETCH(bool, isAttachment);

    const Velmora::VelContentDisposition disposition = parseContentDisposition(value);
    QCOMPARE(disposition.fileName, fileName);
    QCOMPARE(disposition.isAttachment, isAttachment);
    // Repeated here because the name was chosen among several parameters, and whichever one wins
    // has to keep the same guarantee.
    QVERIFY(staysInside(disposition.fileName));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_VelDispositionFileName)
#include "tst_veldispositionfilename.moc"

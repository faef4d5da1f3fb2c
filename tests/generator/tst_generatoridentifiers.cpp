/*
 * Feeds names and texts to the generator's identifier, comment, string literal and wrapping
 * functions and compares the results with exact expected output. Except for collisions, which
 * holds its own short sequence of calls, each test is a pair: a slot ending in _data fills a
 * table, and Qt Test runs the slot of the same name once per row, where QFETCH reads the columns
 * by name and type. The comment tests overlap on purpose: one checks properties that hold for
 * hostile text, the others pin the escaped text and the line breaks.
 */
#include <QtTest/QTest>

#include <planning/identifiers.h>
#include <writing/cppliterals.h>

#include <QtCore/qregularexpression.h>

using namespace Qt::StringLiterals;
using namespace Velmora::Generator;

// The naming rules: every name a description can hold becomes a valid,
// stable C++ identifier, and text that goes into comments or literals cannot
// end them; generated calls and lists wrap at the column limit.
class tst_GeneratorIdentifiers : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs these slots by name, so a test and its _data slot must be renamed together, or
    // the test runs without its rows.
    void identifiers_data();
    void identifiers();
    void collisions();
    void commentsCannotBeLeft_data();
    void commentsCannotBeLeft();
    void commentText_data();
    void commentText();
    void commentLines_data();
    void commentLines();
    void stringLiterals_data();
    void stringLiterals();
    void wrapping_data();
    void wrapping();
};

// One name is checked in three roles, because the same text can be free in one role and taken in
// another. The first letter's case and the added prefix or underscore depend on the role.
void tst_GeneratorIdentifiers::identifiers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("enumerator");

    QTest::newRow("plain") << u"pet"_s << u"Pet"_s << u"pet"_s << u"Pet"_s;
    // Only the first letter changes; the capital inside the name still marks the second word.
    QTest::newRow("camel case kept")
            << u"petOwner"_s << u"PetOwner"_s << u"petOwner"_s << u"PetOwner"_s;
    QTest::newRow("dash") << u"foo-bar"_s << u"FooBar"_s << u"fooBar"_s << u"FooBar"_s;
    QTest::newRow("underscore") << u"foo_bar"_s << u"FooBar"_s << u"fooBar"_s << u"FooBar"_s;
    // Each separator starts a new word: a, b and c are three words, giving ABC as a type and aBC
    // as a member.
    QTest::newRow("dot and space") << u"a.b c"_s << u"ABC"_s << u"aBC"_s << u"ABC"_s;
    QTest::newRow("dollar") << u"$ref"_s << u"Ref"_s << u"ref"_s << u"Ref"_s;
    QTest::newRow("at sign") << u"@type"_s << u"Type"_s << u"type"_s << u"Type"_s;
    // An identifier cannot start with a digit, so a word naming the role goes in front, and the
    // rest of the name stays as it is.
    QTest::newRow("leading digit")
            << u"2fa"_s << u"Schema2fa"_s << u"property2fa"_s << u"Value2fa"_s;
    // A member lowers the whole word, giving url and not uRL.
    QTest::newRow("all upper word") << u"URL"_s << u"URL"_s << u"url"_s << u"URL"_s;
    // Only the member gets the underscore: the capital letter already tells Class from the
    // keyword.
    QTest::newRow("C++ keyword") << u"class"_s << u"Class"_s << u"class_"_s << u"Class"_s;
    QTest::newRow("Qt keyword macro")
            << u"signals"_s << u"Signals"_s << u"signals_"_s << u"Signals"_s;
    QTest::newRow("system macro") << u"linux"_s << u"Linux"_s << u"linux_"_s << u"Linux"_s;
    // The reverse of the keyword rows: the macro is upper case, so the type and the enumerator
    // need the underscore and the member eof does not.
    QTest::newRow("macro as enumerator") << u"EOF"_s << u"EOF_"_s << u"eof"_s << u"EOF_"_s;
    QTest::newRow("Qt type name") << u"qint64"_s << u"Qint64"_s << u"qint64_"_s << u"Qint64"_s;
    QTest::newRow("model operation")
            << u"isValid"_s << u"IsValid"_s << u"isValid_"_s << u"IsValid"_s;
    // Each letter outside ASCII becomes U and its four-digit code, ö giving U00F6 and ß giving
    // U00DF. The next letter starts a new word, hence the capital E at the end.
    QTest::newRow("non-ASCII") << u"größe"_s << u"GrU00F6U00DFE"_s << u"grU00F6U00DFE"_s
                               << u"GrU00F6U00DFE"_s;
    // The cat is two UTF-16 units but one code point, so it gives the single code 1F408 and not
    // two surrogate codes.
    QTest::newRow("beyond the BMP")
            << u"cat🐈"_s << u"CatU1F408"_s << u"catU1F408"_s << u"CatU1F408"_s;
    // With every character dropped, the word that otherwise stands before a leading digit is the
    // whole name.
    QTest::newRow("nothing usable") << u"-/-"_s << u"Schema"_s << u"property"_s << u"Value"_s;
    QTest::newRow("empty") << QString() << u"Schema"_s << u"property"_s << u"Value"_s;
}

void tst_GeneratorIdentifiers::identifiers()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(QString, member);
    QFETCH(QString, enumerator);

    QCOMPARE(typeIdentifier(name), type);
    QCOMPARE(memberIdentifier(name), member);
    QCOMPARE(enumeratorIdentifier(name), enumerator);
    // Static, so the pattern is compiled once and not for each row. It demands a letter first,
    // which rules out a leading underscore as well as a digit.
    static const QRegularExpression valid(u"^[A-Za-z][A-Za-z0-9_]*$"_s);
    QVERIFY(valid.match(memberIdentifier(name)).hasMatch());
}

// A name is returned as it is the first time and with a number from 2 on after that, so the result
// depends on the order of the claims.
void tst_GeneratorIdentifiers::collisions()
{
    UniqueNames names;
    QCOMPARE(names.claim(u"FooBar"_s), u"FooBar"_s);
    QCOMPARE(names.claim(u"FooBar"_s), u"FooBar2"_s);
    QCOMPARE(names.claim(u"FooBar"_s), u"FooBar3"_s);

    // Two files whose names differ only in case would be one file on some file systems. The number
    // goes on the spelling that was asked for: PET2, not pet2.
    UniqueNames files(Qt::CaseInsensitive);
    QCOMPARE(files.claim(u"pet"_s), u"pet"_s);
    QCOMPARE(files.claim(u"PET"_s), u"PET2"_s);
}

// These rows have no expected output; commentsCannotBeLeft checks rules that must hold for
// whatever text goes in.
void tst_GeneratorIdentifiers::commentsCannotBeLeft_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("comment end") << u"before */ int x; /* after"_s;
    QTest::newRow("nested start") << u"a /* b"_s;
    QTest::newRow("backslash at line end") << u"line \\\nnext"_s;
    QTest::newRow("doxygen commands") << u"@brief \\internal \\endcode"_s;
    QTest::newRow("html") << u"<script>&amp;</script>"_s;
    // The escapes take exactly four digits, so the letters b, c and d after them stay separate
    // characters, though they are hexadecimal digits too.
    QTest::newRow("control characters") << u"a\u0001b\u001bc\u2028d"_s;
    QTest::newRow("carriage returns") << u"a\r\nb\rc"_s;
    // There is no space to wrap at, so the word has to pass through whole or be cut without damage
    // to the frame.
    QTest::newRow("very long word") << QString(500, u'x');
}

void tst_GeneratorIdentifiers::commentsCannotBeLeft()
{
    QFETCH(QString, text);

    const QString comment = docComment(text, u"    "_s);
    QVERIFY(comment.startsWith(u"    /*!\n"_s));
    QVERIFY(comment.endsWith(u"    */\n"_s));
    // Cuts off the frame, which itself holds the comment marks searched for below: 8 characters
    // for the indent, the opening mark and its newline, 7 for the indent, the closing mark and its
    // newline. The two checks above make these counts exact.
    const QString body = comment.mid(8, comment.size() - 8 - 7);
    QVERIFY2(!body.contains(u"*/"_s), qPrintable(body));
    QVERIFY2(!body.contains(u"/*"_s), qPrintable(body));
    // The newline is a control character too, so it needs its own exception.
    for (QChar c : body)
        QVERIFY2(c == u'\n' || c.category() != QChar::Other_Control, qPrintable(body));
    // Every backslash and @ is escaped, so no Doxygen command comes from text.
    static const QRegularExpression command(u"(^|[^\\\\])[\\\\@][a-z]"_s);
    // The pattern finds a backslash or @ before a lower-case letter unless another backslash
    // precedes it. An escaped @brief passes, since its @ follows a backslash.
    QVERIFY2(!command.match(body).hasMatch(), qPrintable(body));
}

// The entity &zwj; is a zero-width joiner: it parts a star from a slash in the source, while the
// rendered text looks unchanged.
void tst_GeneratorIdentifiers::commentText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");

    QTest::newRow("plain text") << u"A pet, with a name."_s << u"A pet, with a name."_s;
    QTest::newRow("comment end after a space") << u"a */ b"_s << u"a \\*&zwj;/ b"_s;
    QTest::newRow("comment end inside a word") << u"a*/b"_s << u"a*&zwj;/b"_s;
    QTest::newRow("comment start") << u"a /* b"_s << u"a /&zwj;\\* b"_s;
    // The first star gets a backslash and the second, right after it, does not; both pairs of star
    // and slash are still parted by a joiner.
    QTest::newRow("empty comment") << u"/**/"_s << u"/&zwj;\\**&zwj;/"_s;
    QTest::newRow("stars in quotes stay plain") << u"\"*/\""_s << u"\\\"*&zwj;/\\\""_s;
    QTest::newRow("commands") << u"\\brief @param"_s << u"\\\\brief \\@param"_s;
    QTest::newRow("html and entities") << u"<b>&amp;</b>"_s << u"\\<b\\>\\&amp;\\</b\\>"_s;
    QTest::newRow("links and anchors") << u"%Word #x $y"_s << u"\\%Word \\#x \\$y"_s;
    QTest::newRow("safe code span kept")
            << u"use `a <b> & \"c\"` here"_s << u"use `a <b> & \"c\"` here"_s;
    // A span that holds a comment end is not kept: its backticks are escaped and its content is
    // treated as ordinary text.
    QTest::newRow("code span with a comment end") << u"`a */`"_s << u"\\`a \\*&zwj;/\\`"_s;
    QTest::newRow("unclosed code span") << u"a ` b"_s << u"a \\` b"_s;
    // The escaped question mark keeps this source free of the trigraph that the input contains.
    // The result has a space between the two marks.
    QTest::newRow("trigraph") << u"what?\?/"_s << u"what? ?/"_s;
    // The tab turns into a space; the control character and the two direction marks are dropped.
    QTest::newRow("tab, controls and bidirectional marks")
            << u"a\tb\u0007c\u202ed\u200fe"_s << u"a bcde"_s;
    QTest::newRow("non-ASCII kept") << u"Grüße 🐾"_s << u"Grüße 🐾"_s;
}

void tst_GeneratorIdentifiers::commentText()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);

    QCOMPARE(escapedCommentText(text), escaped);
}

// Wrapping keeps code spans whole, never starts a line with a list marker
// the text did not have, and never ends one with a backslash.
void tst_GeneratorIdentifiers::commentLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");

    // Makes 85 characters with the trailing space, so that the few words a row adds reach the
    // point where the line must break.
    const QString words = u"word "_s.repeated(17);
    QTest::newRow("code span not split")
            << words + u"`one two three`"_s << QStringList{ words.trimmed(), u"`one two three`"_s };
    // A break before the dash would make the next line a list item, so the dash stays and the
    // break comes after it, at 93 characters.
    QTest::newRow("dash stays on its line")
            << words + u"thenxx - a dash"_s << QStringList{ words + u"thenxx -"_s, u"a dash"_s };
    QTest::newRow("number with a period stays on its line")
            << words + u"in 2024. Then"_s << QStringList{ words + u"in 2024."_s, u"Then"_s };
    QTest::newRow("list in the text kept")
            << u"- one\n- two"_s << QStringList{ u"- one"_s, u"- two"_s };
    // Escaping doubles the backslash, which would still end the line, so a joiner follows it.
    QTest::newRow("trailing backslash")
            << u"ends \\\nnext"_s << QStringList{ u"ends \\\\&zwj;"_s, u"next"_s };
}

void tst_GeneratorIdentifiers::commentLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);

    const QString comment = docComment(text, QString());
    // The text ends with a newline, so the split leaves an empty last element, which has to be
    // taken off before the closing mark.
    QStringList body = comment.split(u'\n');
    QCOMPARE(body.takeFirst(), u"/*!"_s);
    QCOMPARE(body.takeLast(), QString());
    QCOMPARE(body.takeLast(), u"*/"_s);
    for (QString &line : body)
        line = line.trimmed();
    QCOMPARE(body, lines);
}

// The expected column is C++ source text, so its escapes are doubled here.
void tst_GeneratorIdentifiers::stringLiterals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("literal");

    QTest::newRow("plain") << u"name"_s << u"QStringLiteral(\"name\")"_s;
    QTest::newRow("quote and backslash") << u"a\"b\\c"_s << u"QStringLiteral(\"a\\\"b\\\\c\")"_s;
    QTest::newRow("trigraph") << u"?\?/"_s << u"QStringLiteral(\"\\?\\?/\")"_s;
    // The newline is written with four fixed digits, so the b after it is not read as part of the
    // number.
    QTest::newRow("new line") << u"a\nb"_s << u"QStringLiteral(\"a\\u000ab\")"_s;
    QTest::newRow("non-ASCII") << u"é"_s << u"QStringLiteral(\"\\u00e9\")"_s;
    // A code point above U+FFFF takes the eight-digit form as one character, not a pair of
    // surrogates.
    QTest::newRow("beyond the BMP") << u"🐈"_s << u"QStringLiteral(\"\\U0001f408\")"_s;
}

void tst_GeneratorIdentifiers::stringLiterals()
{
    QFETCH(QString, text);
    QFETCH(QString, literal);

    QCOMPARE(stringLiteral(text), literal);
}

void tst_GeneratorIdentifiers::wrapping_data()
{
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("close");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("expected");

    // Each written at an indent of four, with the tail ";".
    const QString a(30, u'a'), b(30, u'b'), c(30, u'c');
    QTest::newRow("fits on one line") << u"call"_s << u"("_s << u")"_s << QStringList{ a, b }
                                      << u"    call("_s + a + u", "_s + b + u");"_s;
    // The third item would pass the limit. The second line starts with 9 spaces, the indent of 4
    // and the 5 characters of the opened call, which puts c below a.
    QTest::newRow("aligned continuation")
            << u"call"_s << u"("_s << u")"_s << QStringList{ a, b, c }
            << u"    call("_s + a + u", "_s + b + u",\n         "_s + c + u");"_s;
    const QString head(60, u'h'), item(40, u'x');
    // The item does not fit after the long head, so it moves to a line indented by 12, eight more
    // than the statement.
    QTest::newRow("moves to the next line")
            << head << u"("_s << u")"_s << QStringList{ item }
            << u"    "_s + head + u"(\n            "_s + item + u");"_s;
    const QString value(70, u'v');
    // The space after the brace is dropped when the line breaks there, so no line ends in a blank.
    QTest::newRow("braced list on the next line")
            << u"const QStringList values = "_s << u"{ "_s << u" }"_s << QStringList{ value }
            << u"    const QStringList values = {\n            "_s + value + u" };"_s;
    // With nothing to break at, the line stays whole at 127 characters, which is why the length
    // check in wrapping() leaves out rows without items.
    QTest::newRow("no items") << head + head << u"("_s << u")"_s << QStringList()
                              << u"    "_s + head + head + u"();"_s;
}

void tst_GeneratorIdentifiers::wrapping()
{
    QFETCH(QString, head);
    QFETCH(QString, open);
    QFETCH(QString, close);
    QFETCH(QStringList, items);
    QFETCH(QString, expected);

    const QString indent = u"    "_s;
    const QString tail = u";"_s;
    QCOMPARE(wrappedList(indent, head, open, close, items, tail), expected);
    // For parentheses the shorter wrappedCall must agree with wrappedList to the character; it has
    // no parameters for other brackets.
    if (open == u"(" && close == u")")
        QCOMPARE(wrappedCall(indent, head, items, tail), expected);
    // Only an item that is itself too long passes the limit.
    for (const QString &line : expected.split(u'\n'))
        QVERIFY2(line.size() <= columnLimit || items.isEmpty(), qPrintable(line));
}

// Nothing here needs an application object. The include below has to stay, since a Q_OBJECT class
// defined in a source file needs its moc output there.
QTEST_APPLESS_MAIN(tst_GeneratorIdentifiers)
#include "tst_generatoridentifiers.moc"

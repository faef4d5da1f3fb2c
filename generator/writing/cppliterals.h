#ifndef VELMORA_GENERATOR_CPPLITERALS_H
#define VELMORA_GENERATOR_CPPLITERALS_H

#include <QtCore/qbytearray.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>

namespace Velmora::Generator {

// QStringLiteral("...") of any text: quotes, backslashes, question marks,
// control and non-ASCII characters are escaped, so no text can end the
// literal or change the code around it.
QString stringLiteral(const QString &text);
// "..." of any bytes, for JSON texts and patterns given as UTF-8.
QString byteLiteral(const QByteArray &bytes);

// A Doxygen /*! */ block holding text, wrapped to the column limit, with
// every sequence that could end the comment, open a nested one or be read
// as a Doxygen command (*/, /*, backslash, @, <, >, &) escaped; control
// characters other than line breaks are dropped. Each line starts with
// indent. Empty text gives an empty result unless extra lines are given.
QString docComment(const QString &text, const QString &indent,
                   const QStringList &extraParagraphs = {});

// The text with Doxygen's special characters escaped, for one line.
QString escapedCommentText(const QString &text);

} // namespace Velmora::Generator

#endif // VELMORA_GENERATOR_CPPLITERALS_H

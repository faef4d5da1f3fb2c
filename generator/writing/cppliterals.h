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

// The generated code's column limit, as in the project's .clang-format.
inline constexpr int columnLimit = 100;

// head(arguments)tail at indent, on one line when it fits the column limit,
// else with the arguments packed onto lines aligned after the parenthesis,
// or indented by eight more when even one would not fit there. No newline
// at the end.
QString wrappedCall(const QString &indent, const QString &head, const QStringList &arguments,
                    const QString &tail);

// As wrappedCall(), for any brackets: head{ items }tail with open "{ " and
// close " }" for a braced list.
QString wrappedList(const QString &indent, const QString &head, const QString &open,
                    const QString &close, const QStringList &items, const QString &tail);

// A Doxygen /*! */ block of document text: text, then extraParagraphs, each
// escaped (see escapedCommentText()) and wrapped to the column limit, then
// commands, the generator's own Doxygen lines (\deprecated ...), written
// as they stand. Each line starts with indent. Empty text and no other
// paragraphs give an empty result.
QString docComment(const QString &text, const QString &indent,
                   const QStringList &extraParagraphs = {}, const QStringList &commands = {});

// The Doxygen command of a generated comment for what the description
// marks deprecated ("schema", "member", "parameter", ...); none when
// deprecated is false.
QStringList deprecationNote(bool deprecated, const QString &what);

// The include guard of a generated file: the namespace and the file name
// in upper case, "::" and "." as "_" (Pet::Store, pet.h gives PET_STORE_PET_H).
QString includeGuard(const QString &cppNamespace, const QString &fileName);
// The guard prefix of a namespace (Pet::Store gives PET_STORE).
QString namespaceGuard(const QString &cppNamespace);

// Document text made safe for one line of a comment: every sequence that
// could end the comment or open a nested one (*/, /*), be read as a
// Doxygen command, HTML, a link or a quoted string (backslash, @, <, >, &,
// %, #, $, ") or splice lines (??/) is escaped; a CommonMark code span that
// holds none of them is kept as written; control and invisible format
// characters are dropped. Non-ASCII text stays as it is (UTF-8).
QString escapedCommentText(const QString &text);

} // namespace Velmora::Generator

#endif // VELMORA_GENERATOR_CPPLITERALS_H

#ifndef VELMORA_GENERATOR_DIAGNOSTICS_H
#define VELMORA_GENERATOR_DIAGNOSTICS_H

#include <QtCore/qlist.h>
#include <QtCore/qset.h>
#include <QtCore/qstring.h>

#include <functional>

namespace Velmora::Generator {

// Where a node of a document starts: 1-based line and column.
struct SourcePosition
{
    int line = 1;
    int column = 1;
};

// One message about a document. The JSON pointer names the node the message
// is about; it is empty for problems of the file as a whole.
struct Diagnostic
{
    enum class Severity { Warning, Error };

    Severity severity = Severity::Error;
    QString file;
    SourcePosition position;
    QString pointer;
    QString text;

    // FILE:LINE:COLUMN: error: TEXT (at POINTER)
    QString toString() const;
};

// The messages of one run, in the order they were raised.
class Diagnostics
{
public:
    void error(const QString &file, SourcePosition position, const QString &pointer,
               const QString &text);
    void warning(const QString &file, SourcePosition position, const QString &pointer,
                 const QString &text);

    // Drops the warnings for which test is true; errors always stay.
    void removeWarnings(const std::function<bool(const Diagnostic &)> &test);

    bool hasErrors() const { return errorCount > 0; }
    const QList<Diagnostic> &messages() const { return list; }

private:
    void add(Diagnostic::Severity severity, const QString &file, SourcePosition position,
             const QString &pointer, const QString &text);

    QList<Diagnostic> list;
    QSet<QString> seen;
    int errorCount = 0;
};

} // namespace Velmora::Generator

#endif // VELMORA_GENERATOR_DIAGNOSTICS_H

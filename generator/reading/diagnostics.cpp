#include "diagnostics.h"

namespace Velmora::Generator {

QString Diagnostic::toString() const
{
    const QString kind
            = severity == Severity::Error ? QStringLiteral("error") : QStringLiteral("warning");
    QString line = QStringLiteral("%1:%2:%3: %4: %5")
                           .arg(file)
                           .arg(position.line)
                           .arg(position.column)
                           .arg(kind, text);
    if (!pointer.isEmpty())
        line += QStringLiteral(" (at %1)").arg(pointer);
    return line;
}

void Diagnostics::error(const QString &file, SourcePosition position, const QString &pointer,
                        const QString &text)
{
    add(Diagnostic::Severity::Error, file, position, pointer, text);
}

void Diagnostics::warning(const QString &file, SourcePosition position, const QString &pointer,
                          const QString &text)
{
    add(Diagnostic::Severity::Warning, file, position, pointer, text);
}

void Diagnostics::removeWarnings(const std::function<bool(const Diagnostic &)> &test)
{
    list.removeIf([&](const Diagnostic &message) {
        return message.severity == Diagnostic::Severity::Warning && test(message);
    });
}

void Diagnostics::add(Diagnostic::Severity severity, const QString &file, SourcePosition position,
                      const QString &pointer, const QString &text)
{
    // A document with a fault repeated in thousands of places would otherwise
    // bury the first messages; the count of errors still decides the status.
    const Diagnostic diagnostic{ severity, file, position, pointer, text };
    // A schema planned twice (through allOf, say) reports its problem once.
    const QString key = diagnostic.toString();
    if (seen.contains(key))
        return;
    seen.insert(key);
    if (severity == Diagnostic::Severity::Error)
        ++errorCount;
    if (list.size() < 1000)
        list.append(diagnostic);
}

} // namespace Velmora::Generator

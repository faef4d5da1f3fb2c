/*
 * Turns a planned type into the text that generated C++ needs for it: its spelling, the headers
 * that declare it and the way an argument of it is passed. The functions keep no state and switch
 * on the type's kind; arrays and maps recurse into their element type, so nesting may go to any
 * depth. The spelling and the header set are built by separate switches, so a change to the
 * spelling of a kind needs the matching change in its headers. A caller collects headers from
 * several types into one set, then has it rendered as include lines.
 */
#include "cpptypes.h"

namespace Velmora::Generator {

QString cppTypeName(const TypeRef &type, const std::function<QString(int model)> &modelName)
{
    switch (type.kind) {
    case TypeRef::Kind::String:
        return QStringLiteral("QString");
    case TypeRef::Kind::Date:
        return QStringLiteral("QDate");
    case TypeRef::Kind::DateTime:
        return QStringLiteral("QDateTime");
    case TypeRef::Kind::Bytes:
        return QStringLiteral("QByteArray");
    case TypeRef::Kind::Binary:
        return QStringLiteral("Velmora::VelHttpFileElement");
    case TypeRef::Kind::Int32:
        return QStringLiteral("qint32");
    case TypeRef::Kind::Int64:
        return QStringLiteral("qint64");
    case TypeRef::Kind::Float:
        return QStringLiteral("float");
    case TypeRef::Kind::Double:
        return QStringLiteral("double");
    case TypeRef::Kind::Boolean:
        return QStringLiteral("bool");
    case TypeRef::Kind::JsonValue:
        return QStringLiteral("QJsonValue");
    case TypeRef::Kind::JsonObject:
        return QStringLiteral("QJsonObject");
    // The element must be set for arrays and maps, since it is dereferenced unchecked. An array of
    // maps of Int64 becomes QList<QMap<QString, qint64>>.
    case TypeRef::Kind::Array:
        return QStringLiteral("QList<%1>").arg(cppTypeName(*type.element, modelName));
    case TypeRef::Kind::Map:
        return QStringLiteral("QMap<QString, %1>").arg(cppTypeName(*type.element, modelName));
    case TypeRef::Kind::Model:
        return modelName(type.model);
    }
    // Reached only by a kind without a case above; having no default label lets compilers warn
    // about such an enumerator.
    return QStringLiteral("QJsonValue");
}

void addTypeHeaders(const TypeRef &type, QSet<QString> &headers)
{
    switch (type.kind) {
    case TypeRef::Kind::String:
        headers.insert(QStringLiteral("QtCore/qstring.h"));
        break;
    case TypeRef::Kind::Date:
    case TypeRef::Kind::DateTime:
        headers.insert(QStringLiteral("QtCore/qdatetime.h"));
        break;
    case TypeRef::Kind::Bytes:
        headers.insert(QStringLiteral("QtCore/qbytearray.h"));
        break;
    case TypeRef::Kind::Binary:
        headers.insert(QStringLiteral("Velmora/velhttpfileelement.h"));
        break;
    case TypeRef::Kind::JsonValue:
        headers.insert(QStringLiteral("QtCore/qjsonvalue.h"));
        break;
    case TypeRef::Kind::JsonObject:
        headers.insert(QStringLiteral("QtCore/qjsonobject.h"));
        break;
    case TypeRef::Kind::Array:
        headers.insert(QStringLiteral("QtCore/qlist.h"));
        addTypeHeaders(*type.element, headers);
        break;
    case TypeRef::Kind::Map:
        headers.insert(QStringLiteral("QtCore/qmap.h"));
        // The key type is spelled QString whatever the values are, so its header is needed even
        // for a map of numbers.
        headers.insert(QStringLiteral("QtCore/qstring.h"));
        addTypeHeaders(*type.element, headers);
        break;
    case TypeRef::Kind::Int32:
    case TypeRef::Kind::Int64:
        // qint32 and qint64.
        headers.insert(QStringLiteral("QtCore/qtypes.h"));
        break;
    case TypeRef::Kind::Float:
    case TypeRef::Kind::Double:
    case TypeRef::Kind::Boolean:
    case TypeRef::Kind::Model:
        break;
    }
}

QString includeBlock(const QSet<QString> &headers)
{
    QStringList library, qt;
    for (const QString &header : headers)
        (header.startsWith(QLatin1String("Velmora/")) ? library : qt).append(header);
    // A QSet iterates in no fixed order; sorting keeps the output identical from run to run.
    library.sort();
    qt.sort();
    QString out;
    for (const QString &header : std::as_const(library))
        out += QStringLiteral("#include <%1>\n").arg(header);
    if (!library.isEmpty() && !qt.isEmpty())
        out += u'\n';
    for (const QString &header : std::as_const(qt))
        out += QStringLiteral("#include <%1>\n").arg(header);
    return out;
}

// Looks at the kind alone: a model that is an alias of a number still counts as a model and goes
// by const reference.
bool passedByValue(const TypeRef &type)
{
    switch (type.kind) {
    case TypeRef::Kind::Int32:
    case TypeRef::Kind::Int64:
    case TypeRef::Kind::Float:
    case TypeRef::Kind::Double:
    case TypeRef::Kind::Boolean:
        return true;
    default:
        return false;
    }
}

// The result ends in a space or an ampersand so that a caller can append the name directly:
// "qint64 " and "value" give "qint64 value".
QString argumentType(const TypeRef &type, const QString &typeName)
{
    return passedByValue(type) ? typeName + u' ' : QStringLiteral("const %1 &").arg(typeName);
}

} // namespace Velmora::Generator

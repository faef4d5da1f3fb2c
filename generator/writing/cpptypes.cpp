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
    case TypeRef::Kind::Array:
        return QStringLiteral("QList<%1>").arg(cppTypeName(*type.element, modelName));
    case TypeRef::Kind::Map:
        return QStringLiteral("QMap<QString, %1>").arg(cppTypeName(*type.element, modelName));
    case TypeRef::Kind::Model:
        return modelName(type.model);
    }
    return QStringLiteral("QJsonValue");
}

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

QString argumentType(const TypeRef &type, const QString &typeName)
{
    return passedByValue(type) ? typeName + u' ' : QStringLiteral("const %1 &").arg(typeName);
}

} // namespace Velmora::Generator

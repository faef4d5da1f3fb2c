#include <Velmora/velmodeljson.h>

#include <QtCore/qjsondocument.h>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace Velmora::ModelJson {

QByteArray jsonText(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // QJsonDocument holds only arrays and objects: a scalar is written as
    // the one element of an array, without the brackets.
    const QByteArray wrapped = QJsonDocument(QJsonArray{ value }).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

std::optional<QJsonValue> parseJson(const QByteArray &text, QString &error)
{
    QJsonParseError parseError;
    const QJsonDocument document
            = QJsonDocument::fromJson(QByteArray("[") + text + QByteArray("]"), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = parseError.errorString();
        return std::nullopt;
    }
    if (!document.isArray() || document.array().size() != 1) {
        error = u"not one JSON value"_s;
        return std::nullopt;
    }
    return document.array().first();
}

qint64 codePoints(const QString &text)
{
    qint64 count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

bool isMultipleOf(double value, double divisor)
{
    const double quotient = value / divisor;
    return std::abs(quotient - std::round(quotient)) <= 1e-9 * std::max(1.0, std::abs(quotient));
}

} // namespace Velmora::ModelJson

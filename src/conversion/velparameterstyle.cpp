#include <Velmora/velconversion.h>

#include <QtCore/qurl.h>

using namespace Qt::StringLiterals;

namespace Velmora {

namespace {

// The styles with rules of their own; every other name, deepObject included,
// is Other.
enum class ParamStyle { Matrix, Label, Form, Simple, SpaceDelimited, PipeDelimited, Other };

ParamStyle paramStyle(std::string_view style)
{
    if (style == "matrix")
        return ParamStyle::Matrix;
    if (style == "label")
        return ParamStyle::Label;
    if (style == "form")
        return ParamStyle::Form;
    if (style == "simple")
        return ParamStyle::Simple;
    if (style == "spaceDelimited")
        return ParamStyle::SpaceDelimited;
    if (style == "pipeDelimited")
        return ParamStyle::PipeDelimited;
    return ParamStyle::Other;
}

// The separators of spaceDelimited and pipeDelimited go into the URL already
// encoded: %20 and %7C.
QString percentEncoded(QChar character)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(QString(character)));
}

QString spaceSeparator()
{
    return percentEncoded(u' ');
}

QString pipeSeparator()
{
    return percentEncoded(u'|');
}

QString nameAssignment(const QString &name)
{
    return name + u'=';
}

} // namespace

QString getParamStylePrefix(std::string_view style)
{
    switch (paramStyle(style)) {
    case ParamStyle::Matrix:
        return u";"_s;
    case ParamStyle::Label:
        return u"."_s;
    case ParamStyle::Simple:
        return QString();
    case ParamStyle::Form:
    case ParamStyle::SpaceDelimited:
    case ParamStyle::PipeDelimited:
    case ParamStyle::Other:
        break;
    }
    return u"?"_s;
}

// An exploded object in form or matrix style names its members instead of
// the parameter, so the name part is empty there.
QString getParamStyleSuffix(std::string_view style, const QString &name,
                            QFlags<SerializationFlag> flags)
{
    const bool explodedObject = flags.testFlag(Explode) && flags.testFlag(ObjectValue);
    switch (paramStyle(style)) {
    case ParamStyle::Matrix:
    case ParamStyle::Form:
        return explodedObject ? QString() : nameAssignment(name);
    case ParamStyle::Label:
    case ParamStyle::Simple:
        return QString();
    case ParamStyle::SpaceDelimited:
    case ParamStyle::PipeDelimited:
        return nameAssignment(name);
    case ParamStyle::Other:
        break;
    }
    return name;
}

QString getParamStyleDelimiter(std::string_view style, QFlags<SerializationFlag> flags)
{
    const bool explode = flags.testFlag(Explode);
    switch (paramStyle(style)) {
    case ParamStyle::Matrix:
        return explode ? u";"_s : u","_s;
    case ParamStyle::Label:
        return explode ? u"."_s : u","_s;
    case ParamStyle::Form:
        return explode ? u"&"_s : u","_s;
    case ParamStyle::Simple:
        return u","_s;
    case ParamStyle::SpaceDelimited:
        return spaceSeparator();
    case ParamStyle::PipeDelimited:
        return pipeSeparator();
    case ParamStyle::Other:
        break;
    }
    return u"&"_s;
}

// Only object members have a key to assign to; for every other value the
// operator is empty.
QString getParamStyleAssignOperator(std::string_view style, QFlags<SerializationFlag> flags)
{
    if (!flags.testFlag(ObjectValue))
        return QString();
    const bool explode = flags.testFlag(Explode);
    switch (paramStyle(style)) {
    case ParamStyle::Matrix:
    case ParamStyle::Label:
    case ParamStyle::Form:
    case ParamStyle::Simple:
        return explode ? u"="_s : u","_s;
    case ParamStyle::SpaceDelimited:
        return spaceSeparator();
    case ParamStyle::PipeDelimited:
        return pipeSeparator();
    case ParamStyle::Other:
        break;
    }
    return u"="_s;
}

} // namespace Velmora

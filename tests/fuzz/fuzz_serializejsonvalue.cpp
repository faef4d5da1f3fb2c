// Fuzz target for the serialization of parameter values: every style and
// every combination of flags, for scalars, arrays and objects read from the
// input. Serializing must be deterministic, and a percent-encoded value must
// stay one value: its text decodes back to the original and cannot add
// array elements or object members.

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qlogging.h>
#include <QtCore/qurl.h>

#include <Velmora/velconversion.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace Velmora;

namespace {

// Reads the input as JSON, or as plain text when it does not parse, and serializes the resulting
// values in each listed style with eight sets of flags. The options for a combination come from
// the library's own style helpers, and the output is then judged by those same options. Rules on
// repeatability and on the opening text hold for all flags, with a few object cases exempt from
// the latter; the rules on content need percent-encoding. The first broken rule prints input and
// output and aborts.
const char *const Styles[] = { "matrix",         "label",         "form",       "simple",
                               "spaceDelimited", "pipeDelimited", "deepObject", "Form" };

SerializationOptions optionsFor(const std::string &style, const QString &name,
                                SerializationFlags flags)
{
    SerializationOptions options;
    options.style = style;
    options.prefix = getParamStylePrefix(style);
    options.suffix = getParamStyleSuffix(style, name, flags);
    options.assignOperator = getParamStyleAssignOperator(style, flags);
    options.delimiter = getParamStyleDelimiter(style, flags);
    options.flags = flags;
    return options;
}

[[noreturn]] void fail(const char *problem, const std::string &style, int flags,
                       const QByteArray &input, const QString &output)
{
    std::fprintf(stderr, "%s\nstyle %s, flags %d\ninput (hex): %s\noutput: %s\n", problem,
                 style.c_str(), flags, input.toHex().constData(), output.toUtf8().constData());
    std::abort();
}

// Delimiters that percent-encoding always escapes inside a value.
bool isEscapedDelimiter(const QString &delimiter)
{
    return delimiter == u"," || delimiter == u"|" || delimiter == u"&" || delimiter == u";";
}

void check(const QJsonValue &value, const std::string &style, SerializationFlags flags,
           const QByteArray &input)
{
    const QString name = QStringLiteral("param");
    const SerializationOptions options = optionsFor(style, name, flags);
    const QString output = serializeJsonValue(value, options);
    if (output != serializeJsonValue(value, options))
        fail("serialization is not deterministic", style, int(flags), input, output);
    // Despite its name, the suffix is expected at the front of the output. Empty objects and
    // deepObject objects are exempt.
    if (!output.startsWith(options.suffix) && !(value.isObject() && value.toObject().isEmpty())
        && !(value.isObject() && style == "deepObject"))
        fail("the output does not start with the style's suffix", style, int(flags), input, output);
    // Without percent-encoding a value may hold the delimiter itself, so neither decoding back nor
    // counting would prove anything.
    if (!flags.testFlag(PercentEncode))
        return;

    if (value.isString()) {
        const QString text = output.mid(options.suffix.size());
        if (QUrl::fromPercentEncoding(text.toLatin1()) != value.toString())
            fail("a percent-encoded string does not decode back", style, int(flags), input, output);
        // Allows only printable ASCII without the space, 0x21 to 0x7e; everything else has to
        // appear as an escape.
        for (QChar c : text) {
            if (c.unicode() > 0x7e || c.unicode() < 0x21)
                fail("a percent-encoded string holds a raw character", style, int(flags), input,
                     output);
        }
    }
    // Counting delimiters counts elements only if a value cannot contain one unescaped and neither
    // the suffix nor the assignment operator brings in more.
    const bool countable = isEscapedDelimiter(options.delimiter)
                           && !options.suffix.contains(options.delimiter)
                           && !options.assignOperator.contains(options.delimiter);
    // Three elements joined by "," must show exactly two commas. An empty array is left out
    // because its expected count would be -1.
    if (value.isArray() && countable && !value.toArray().isEmpty()) {
        if (output.count(options.delimiter) != value.toArray().size() - 1)
            fail("an element added or removed array elements", style, int(flags), input, output);
    }
    if (value.isObject() && countable && !value.toObject().isEmpty()) {
        if (output.count(options.delimiter) != value.toObject().size() - 1)
            fail("a member added or removed object members", style, int(flags), input, output);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A static initializer runs once per process, so the handler that drops Qt's messages is
    // installed on the first input and stays for the rest.
    static const bool quiet = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        return true;
    }();
    Q_UNUSED(quiet);
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(input, &error);
    QList<QJsonValue> values;
    if (error.error == QJsonParseError::NoError) {
        if (document.isArray())
            values.append(document.array());
        else if (document.isObject())
            values.append(document.object());
        else
            values.append(document.toVariant().toJsonValue());
    } else {
        // Text that is not JSON still gives two values: "a", a newline and "b" become one string
        // holding the newline and an array of "a" and "b".
        values.append(QString::fromUtf8(input));
        values.append(QJsonArray::fromStringList(QString::fromUtf8(input).split(u'\n')));
    }
    for (const char *style : Styles) {
        // 0 to 7 covers each combination of the three lowest flag bits, which makes 64 checks per
        // value over the eight styles.
        for (int flags = 0; flags < 8; ++flags) {
            for (const QJsonValue &value : std::as_const(values))
                check(value, style, SerializationFlags(flags), input);
        }
    }
    return 0;
}

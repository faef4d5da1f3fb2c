// Fuzz target for the conversion families fromStringValue and fromJsonValue:
// text and JSON read from the input go into every target type. Conversion
// must be deterministic, and a value that converted must convert again to
// itself after a round trip through its text.

#include <QtCore/qdatetime.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qlogging.h>

#include <Velmora/velconversion.h>
#include <Velmora/velhttpfileelement.h>
#include <Velmora/velobject.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Velmora;

namespace {

[[noreturn]] void fail(const char *problem, const QByteArray &input)
{
    std::fprintf(stderr, "%s\ninput (hex): %s\n", problem, input.toHex().constData());
    std::abort();
}

bool same(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}
bool same(float a, float b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}
template<typename T>
bool same(const T &a, const T &b)
{
    return a == b;
}

// Converts text twice into a fresh T, and once more from the text of the
// result when the first conversion succeeded.
template<typename T>
void checkText(const QString &text, const QByteArray &input, bool roundTrip)
{
    T first{};
    T second{};
    const bool ok = fromStringValue(text, first);
    if (ok != fromStringValue(text, second) || !same(first, second))
        fail("fromStringValue is not deterministic", input);
    if (!ok || !roundTrip)
        return;
    T again{};
    if (!fromStringValue(toStringValue(first), again) || !same(first, again))
        fail("a converted value does not survive its own text", input);
}

template<typename T>
void checkJson(const QJsonValue &value, const QByteArray &input)
{
    T first{};
    T second{};
    const bool ok = fromJsonValue(first, value);
    if (ok != fromJsonValue(second, value) || !same(first, second))
        fail("fromJsonValue is not deterministic", input);
}

// A model with nothing but the base's own behaviour.
class PlainModel : public VelObject
{
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        return true;
    }();
    Q_UNUSED(quiet);
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(input);

    checkText<QString>(text, input, true);
    checkText<QByteArray>(text, input, false);
    checkText<int>(text, input, true);
    checkText<qint64>(text, input, true);
    checkText<bool>(text, input, true);
    checkText<float>(text, input, false);
    checkText<double>(text, input, false);
    checkText<QDate>(text, input, false);
    checkText<QDateTime>(text, input, false);
    PlainModel model;
    fromStringValue(text, model);
    VelHttpFileElement unnamed; // no local file: nothing may be written
    if (fromStringValue(text, unnamed))
        fail("a file element without a local file accepted a value", input);

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson("[" + input + "]", &error);
    const QJsonValue value = error.error == QJsonParseError::NoError
                                     ? QJsonValue(document.array().first())
                                     : QJsonValue(text);
    checkJson<QString>(value, input);
    checkJson<QByteArray>(value, input);
    checkJson<int>(value, input);
    checkJson<qint64>(value, input);
    checkJson<bool>(value, input);
    checkJson<float>(value, input);
    checkJson<double>(value, input);
    checkJson<QDate>(value, input);
    checkJson<QDateTime>(value, input);
    checkJson<QJsonValue>(value, input);
    PlainModel fromJson;
    fromJsonValue(fromJson, value);
    if (fromJsonValue(unnamed, value))
        fail("a file element without a local file accepted a JSON value", input);
    return 0;
}

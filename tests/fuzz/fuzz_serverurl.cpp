// Fuzz target for server URLs: hostile values for the variables of a server
// template. A variable with allowed values must refuse any other, so that
// the scheme and host it stands for never change, whatever the free
// variables after the host hold; url() must be deterministic.

#include <QtCore/qlogging.h>
#include <QtCore/qurl.h>

#include <Velmora/velserverconfiguration.h>
#include <Velmora/velservervariable.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Velmora;
using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void fail(const char *problem, const QByteArray &input, const QUrl &url)
{
    std::fprintf(stderr, "%s\ninput (hex): %s\nurl: %s\n", problem, input.toHex().constData(),
                 url.toString().toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        return true;
    }();
    Q_UNUSED(quiet);
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> values = input.split('\0');

    VelServerConfiguration server(
            u"{scheme}://{region}.api.example.com:8443/{basePath}/v1?{query}"_s, u"fuzzed"_s,
            { { u"scheme"_s, VelServerVariable(u""_s, u"https"_s, { u"https"_s, u"http"_s }) },
              { u"region"_s, VelServerVariable(u""_s, u"eu"_s, { u"eu"_s, u"us"_s }) },
              { u"query"_s, VelServerVariable(u""_s, u"x=1"_s, {}) },
              { u"basePath"_s, VelServerVariable(u""_s, u"base"_s, {}) } });
    const QStringList names{ u"scheme"_s, u"region"_s, u"query"_s, u"basePath"_s, u"missing"_s };
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString name = names.at(i % names.size());
        const QString value = QString::fromUtf8(values.at(i));
        const VelServerVariable::ServerError result = server.setVariableValue(name, value);
        const bool restricted = name == u"scheme"_s || name == u"region"_s;
        if (restricted && result == VelServerVariable::NoError
            && !QStringList{ u"https"_s, u"http"_s, u"eu"_s, u"us"_s }.contains(value))
            fail("a variable with allowed values accepted another value", input, QUrl());
        if (name == u"missing"_s && result != VelServerVariable::ServerVariableNotFound)
            fail("an unknown variable was accepted", input, QUrl());
    }

    const QUrl url = server.url();
    if (url != server.url())
        fail("url() is not deterministic", input, url);
    // The free variables stand after the host in the template, so no value
    // of theirs reaches it (basePath sorts before region and may carry
    // "{region}", which is filled next).
    if (!url.isValid())
        return 0;
    if (url.scheme() != u"https"_s && url.scheme() != u"http"_s)
        fail("the scheme changed", input, url);
    if (url.host() != u"eu.api.example.com"_s && url.host() != u"us.api.example.com"_s)
        fail("the host changed", input, url);
    return 0;
}

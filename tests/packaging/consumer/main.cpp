// A client of the installed library: includes every public header, the
// CamelCase ones included, and uses a little of each subsystem.
#include <Velmora/VelApiCall>
#include <Velmora/VelApiDispatcher>
#include <Velmora/VelBaseApi>
#include <Velmora/VelBinaryContent>
#include <Velmora/VelBoxedModelMember>
#include <Velmora/VelEnum>
#include <Velmora/VelFileResult>
#include <Velmora/VelFormDataWriter>
#include <Velmora/VelHttpFileElement>
#include <Velmora/VelHttpRequestInput>
#include <Velmora/VelHttpRequestWorker>
#include <Velmora/VelJsonResult>
#include <Velmora/VelModelMember>
#include <Velmora/VelObject>
#include <Velmora/VelOptional>
#include <Velmora/VelParameterWriter>
#include <Velmora/VelResponseDecoder>
#include <Velmora/VelSecurityScheme>
#include <Velmora/VelServerConfiguration>
#include <Velmora/VelServerVariable>
#include <Velmora/VelTextResult>
#include <Velmora/velconversion.h>
#include <Velmora/velmodeljson.h>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>

#include <cstdio>
#include <cstring>

using namespace Velmora;

namespace {

// Number of failed checks; main() turns it into the exit status.
int failures = 0;

// Reports a failure and carries on, so one run names every check that fails and not just the
// first.
void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "failed: %s\n", what);
        ++failures;
    }
}

class ConsumerApi : public VelBaseApi
{
public:
    ConsumerApi()
    {
        setServersForOperation(
                QStringLiteral("ping"),
                { VelServerConfiguration(
                        QStringLiteral("http://{host}/v1"), QString(),
                        { { QStringLiteral("host"),
                            VelServerVariable(QString(), QStringLiteral("localhost"), {}) } }) });
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The macro was fixed when this client was compiled; a library that reports another version
    // fails here.
    check(std::strcmp(velmoraVersion(), VELMORA_VERSION_STR) == 0, "runtime version");

    ConsumerApi api;
    // The argument is an operation name, not a URL: it picks the server set in the constructor.
    // This must come before the factory is used, both for the base URL below and for the request
    // built further down.
    api.setBaseServerUrl(QStringLiteral("ping"));
    check(api.networkRequestFactory().baseUrl() == QUrl(QStringLiteral("http://localhost/v1")),
          "server URL");
    // ConsumerApi has no Q_OBJECT macro, so its meta-object is the one of its base class and
    // carries that name.
    check(api.metaObject()->className() == QByteArray("Velmora::VelBaseApi"), "class name");

    const QByteArray text("Velmora packaging check, Velmora packaging check");
    const QByteArray packed
            = VelHttpRequestWorker::compressData(text, 7, VelHttpRequestWorker::Gzip);
    // Compares the text after a round trip and not the packed bytes, which may differ between
    // compressors.
    check(VelHttpRequestWorker::decompressData(packed, VelHttpRequestWorker::Gzip) == text,
          "gzip round trip");

    VelHttpRequestInput input(QStringLiteral("ping"), QStringLiteral("GET"));
    input.addVariable(QStringLiteral("q"), QStringLiteral("a b"));
    QByteArray body;
    // Joins three parts: the base URL from the factory, "ping" as the path and q as the query,
    // where the space in "a b" is written as a plus sign.
    const QNetworkRequest request = VelHttpRequestWorker::getNetworkRequest(
            input, body, api.networkRequestFactory(), false, false);
    check(request.url() == QUrl(QStringLiteral("http://localhost/v1/ping?q=a+b")), "request URL");

    // Prefix, suffix, assignment sign and delimiter must all be asked for with the same style and
    // explode setting. For the exploded form style each element repeats the name, so [1,2] under
    // "id" becomes id=1&id=2.
    SerializationOptions options{ "form",
                                  getParamStylePrefix("form"),
                                  getParamStyleSuffix("form", QStringLiteral("id"), Explode),
                                  getParamStyleAssignOperator("form", Explode),
                                  getParamStyleDelimiter("form", Explode),
                                  Explode };
    check(serializeJsonValue(QJsonArray{ 1, 2 }, options) == QStringLiteral("id=1&id=2"),
          "parameter serialization");
    // In the matrix style each element also brings its own leading semicolon, hence ;id=1;id=2.
    check(VelParameterWriter::pathParameter(QJsonArray{ 1, 2 }, "matrix", QStringLiteral("id"),
                                            true)
                  == QStringLiteral(";id=1;id=2"),
          "parameter writer");

    VelObject model;
    model.fromJsonObject(QJsonObject{ { QStringLiteral("name"), QStringLiteral("x") } });
    check(toStringValue(model) == QStringLiteral("{\"name\":\"x\"}"), "model conversion");
    // The name comes from the last part of the path; this program does not create such a file.
    check(VelHttpFileElement(QStringLiteral("/tmp/report.pdf")).requestFilename()
                  == QStringLiteral("report.pdf"),
          "file element");

    if (failures == 0)
        std::printf("Velmora %s: consumer checks passed\n", velmoraVersion());
    return failures == 0 ? 0 : 1;
}

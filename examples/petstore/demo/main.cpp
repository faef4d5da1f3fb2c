// The petstore demo: the generated PetApi walks its operations against a
// server and prints what each call sent and what came back.
//
//   petstore-demo [--server URL] [--api-key KEY] [--token TOKEN]
//                 [--user NAME] [--password PASSWORD]
//
// Without --server the demo starts its own server on 127.0.0.1 (an in-memory
// implementation of petstore.yaml). With --server URL every operation is
// sent to URL instead, for example http://localhost:8080/v2. That server
// must implement the operations of petstore.yaml under URL: addPet assigns
// the id the later calls use, uploadFile stores the image that downloadImage
// returns with a Content-Disposition, deletePet removes the pet so that
// getPetById then answers 404, and the credentials given (by default those
// of the embedded server) must pass its checks. The exit code is 0 when
// every call came back as expected, 1 otherwise.

#include "petstoreserver.h"
#include "walkthrough.h"

#include <Petstore/petapi.h>

#include <Velmora/velmora_global.h>
#include <Velmora/velserverconfiguration.h>

#include <QtCore/qcommandlineparser.h>
#include <QtCore/qcoreapplication.h>
#include <QtCore/qtemporarydir.h>
#include <QtCore/qtimer.h>

#include <chrono>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace PetstoreDemo;
using Petstore::PetApi;

namespace {

void print(const QString &line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
}

// The embedded server: every operation keeps its server 0,
// {scheme}://{host}:{port}/v2, with the variables pointed at it.
bool useEmbeddedServer(PetApi &api, quint16 port)
{
    for (const QString &operation : api.operations()) {
        if (api.setServerVariable(operation, 0, u"host"_s, u"127.0.0.1"_s)
                    != PetApi::ServerError::NoError
            || api.setServerVariable(operation, 0, u"port"_s, QString::number(port))
                       != PetApi::ServerError::NoError) {
            return false;
        }
    }
    // A value outside a variable's allowed set is refused and changes nothing.
    const PetApi::ServerError refused
            = api.setServerVariable(u"uploadFile"_s, 0, u"scheme"_s, u"ftp"_s);
    print(u"  servers   every operation: %1 (server 0)"_s.arg(
            api.serverConfigurations(u"getPetById"_s).value(0).url().toString()));
    print(u"            uploadFile also has %1, not selected"_s.arg(
            api.serverConfigurations(u"uploadFile"_s).value(1).url().toString()));
    print(u"            scheme \"ftp\" refused: %1"_s.arg(api.errorString(refused)));
    return refused == PetApi::ServerError::EnumValueNotFound;
}

// A server given on the command line replaces the server list of every
// operation.
void useServer(PetApi &api, const QString &url)
{
    for (const QString &operation : api.operations())
        api.setServersForOperation(operation,
                                   { Velmora::VelServerConfiguration(url, u"--server"_s, {}) });
    print(u"  servers   every operation: %1"_s.arg(url));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"petstore-demo"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(
            u"Walks the operations of the generated PetApi against a petstore server and prints "
            "what each call sent and what came back. Without --server it starts its own server "
            "on 127.0.0.1."_s);
    parser.addHelpOption();
    const QCommandLineOption serverOption(
            u"server"_s,
            u"Send every call to <url>, a server implementing petstore.yaml (e.g. "
            "http://localhost:8080/v2)."_s,
            u"url"_s);
    const QCommandLineOption apiKeyOption(u"api-key"_s, u"The api_key to send."_s, u"key"_s,
                                          PetstoreServer::ApiKey);
    const QCommandLineOption tokenOption(u"token"_s, u"The bearer token to send."_s, u"token"_s,
                                         PetstoreServer::BearerToken);
    const QCommandLineOption userOption(u"user"_s, u"The user for basic authentication."_s,
                                        u"name"_s, PetstoreServer::Username);
    const QCommandLineOption passwordOption(u"password"_s,
                                            u"The password for basic authentication."_s,
                                            u"password"_s, PetstoreServer::Password);
    parser.addOptions({ serverOption, apiKeyOption, tokenOption, userOption, passwordOption });
    parser.process(app);

    QTemporaryDir workDir;
    if (!workDir.isValid()) {
        std::fprintf(stderr, "petstore-demo: cannot create a temporary directory\n");
        return 1;
    }

    // Step 1: the application creates the API object; its constructor has
    // registered the servers of every operation.
    PetApi api;
    PetstoreServer server;
    print(u"Petstore demo: the generated PetApi on Velmora %1"_s.arg(
            QLatin1StringView(Velmora::velmoraVersion())));
    if (parser.isSet(serverOption)) {
        useServer(api, parser.value(serverOption));
    } else {
        if (!server.start()) {
            std::fprintf(stderr, "petstore-demo: cannot listen on 127.0.0.1: %s\n",
                         qPrintable(server.errorString()));
            return 1;
        }
        print(u"  server    embedded, on 127.0.0.1:%1"_s.arg(server.port()));
        if (!useEmbeddedServer(api, server.port())) {
            std::fprintf(stderr, "petstore-demo: the server variables were not accepted\n");
            return 1;
        }
    }

    // Step 2: credentials, settings common to all requests, compression.
    // The library keeps the credentials; the operations apply them.
    api.setApiKey(u"api_key"_s, parser.value(apiKeyOption));
    api.setBearerToken(parser.value(tokenOption));
    api.setUsername(parser.value(userOption));
    api.setPassword(parser.value(passwordOption));
    api.setTimeOut(15s);
    api.setHeader(u"X-Client"_s, u"petstore-demo"_s);
    api.setHeader(QHttpHeaders::WellKnownHeader::Cookie, u"theme=dark"_s);
    api.setRequestCompressionEnabled(true);
    api.setResponseCompressionEnabled(true);
    api.setWorkingDirectory(workDir.path());
    print(u"  settings  gzip both ways, timeout 15 s, common header X-Client, common cookie "
          "theme=dark"_s);
    print(u"  files     uploads and downloads in %1"_s.arg(workDir.path()));
    print(QString());

    Walkthrough walkthrough(&api, workDir.path(), stdout);
    QObject::connect(&walkthrough, &Walkthrough::finished, &app, [](int failures) {
        print(QString());
        if (failures == 0)
            print(u"All calls came back as expected."_s);
        else
            print(u"%1 call(s) did not come back as expected."_s.arg(failures));
        QCoreApplication::exit(failures == 0 ? 0 : 1);
    });
    // A server that never answers must not keep the demo waiting forever.
    QTimer::singleShot(2min, &app, [] {
        print(u"The demo timed out."_s);
        QCoreApplication::exit(1);
    });
    walkthrough.start();
    return app.exec();
}

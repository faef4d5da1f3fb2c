// The petstore demo: the generated client object walks the operations of
// its pet API against a server and prints what each call sent and what came
// back.
//
//   petstore-demo [--server URL] [--api-key KEY] [--token TOKEN]
//                 [--user NAME] [--password PASSWORD]
//
// Without --server the demo starts its own server on 127.0.0.1 (an in-memory
// implementation of petstore.yaml). With --server URL every operation is
// sent to URL instead (the client's base URL, in place of the description's
// server and its path), for example http://localhost:8080/v2. That server
// must implement the operations of petstore.yaml under URL: addPet assigns
// the id the later calls use, uploadFile stores the image that downloadImage
// returns with a Content-Disposition, deletePet removes the pet so that
// getPetById then answers 404, and the credentials given (by default those
// of the embedded server) must pass its checks. The exit code is 0 when
// every call came back as expected, 1 otherwise.

#include "petstoreserver.h"
#include "walkthrough.h"

#include <Petstore/client.h>

#include <Velmora/velmora_global.h>

#include <QtCore/qcommandlineparser.h>
#include <QtCore/qcoreapplication.h>
#include <QtCore/qtemporarydir.h>
#include <QtCore/qtimer.h>

#include <chrono>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace PetstoreDemo;
using Petstore::Client;

namespace {

void print(const QString &line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
}

// The embedded server: one base URL for every operation, which keeps the
// path of the description's server, {scheme}://{host}:{port}/v2.
bool useEmbeddedServer(Client &client, quint16 port)
{
    if (!client.setBaseUrl(QUrl(u"http://127.0.0.1:%1"_s.arg(port))))
        return false;
    // A value outside a variable's allowed set is refused and changes nothing.
    const Client::ServerError refused
            = client.setServerVariable(u"uploadFile"_s, 0, u"scheme"_s, u"ftp"_s);
    const QString path = client.serverConfigurations(u"getPetById"_s).value(0).url().path();
    print(u"  servers   every operation: %1%2 (the base URL, with the path of the "
          "description's server)"_s.arg(client.baseUrl().toString(), path));
    print(u"            scheme \"ftp\" refused: %1"_s.arg(client.errorString(refused)));
    return refused == Client::ServerError::EnumValueNotFound;
}

// A server given on the command line is the base URL of every operation,
// in place of the description's server and its path.
bool useServer(Client &client, const QString &url)
{
    if (!client.setBaseUrl(QUrl(url), Client::DocumentedPath::Drop))
        return false;
    print(u"  servers   every operation: %1"_s.arg(url));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"petstore-demo"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(
            u"Walks the operations of the generated client against a petstore server and prints "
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

    // Step 1: the application creates the client object; it has registered
    // the servers of every operation, and it holds the settings every call
    // shares.
    Client client;
    PetstoreServer server;
    print(u"Petstore demo: the generated Petstore::Client on Velmora %1"_s.arg(
            QLatin1StringView(Velmora::velmoraVersion())));
    if (parser.isSet(serverOption)) {
        if (!useServer(client, parser.value(serverOption))) {
            std::fprintf(stderr, "petstore-demo: the server URL was not taken\n");
            return 1;
        }
    } else {
        if (!server.start()) {
            std::fprintf(stderr, "petstore-demo: cannot listen on 127.0.0.1: %s\n",
                         qPrintable(server.errorString()));
            return 1;
        }
        print(u"  server    embedded, on 127.0.0.1:%1"_s.arg(server.port()));
        if (!useEmbeddedServer(client, server.port())) {
            std::fprintf(stderr, "petstore-demo: the server variables were not accepted\n");
            return 1;
        }
    }

    // Step 2: credentials, settings common to all requests, compression.
    // The library keeps the credentials; the operations apply them.
    client.setApiKey(u"api_key"_s, parser.value(apiKeyOption));
    client.setBearerToken(parser.value(tokenOption));
    client.setUsername(parser.value(userOption));
    client.setPassword(parser.value(passwordOption));
    client.setTimeOut(15s);
    client.setHeader(u"X-Client"_s, u"petstore-demo"_s);
    client.setHeader(QHttpHeaders::WellKnownHeader::Cookie, u"theme=dark"_s);
    client.setRequestCompressionEnabled(true);
    client.setResponseCompressionEnabled(true);
    client.setWorkingDirectory(workDir.path());
    print(u"  settings  gzip both ways, timeout 15 s, common header X-Client, common cookie "
          "theme=dark"_s);
    print(u"  files     uploads and downloads in %1"_s.arg(workDir.path()));
    print(QString());

    Walkthrough walkthrough(&client.pet(), workDir.path(), stdout);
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

// The shortest complete program against the generated client object: the
// first example of the README. It asks Prism mocking petstore.yaml on
// 127.0.0.1:4010 (prism mock -p 4010 petstore.yaml), which serves the paths
// from its root, without the /v2 of the description's server, for pet 1
// and prints its name.
#include <Petstore/client.h>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdebug.h>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Petstore::Client client;
    client.setBaseUrl(QUrl(u"http://127.0.0.1:4010"_s), Petstore::Client::DocumentedPath::Drop);
    client.setApiKey(u"api_key"_s, u"my-key"_s);
    client.pet().getPetById(1).then(&app, [](const Velmora::VelResult<Petstore::Pet> &result) {
        if (result.isSuccess())
            qInfo() << "pet 1 is" << result.value().name();
        else
            qWarning() << result.call().failureReason();
        QCoreApplication::exit(result.isSuccess() ? 0 : 1);
    });
    return app.exec();
}

/*
 * Runs an HTTP server in its own thread: start() moves it there and starts it through a blocking
 * call, and the destructor stops it the same way before ending the thread.
 */
#include "serverthread.h"

#include <QtCore/qmetaobject.h>

namespace VelmoraBenchmark {

ServerThread::~ServerThread()
{
    if (m_server) {
        QMetaObject::invokeMethod(
                m_server, [server = m_server] { server->stop(); }, Qt::BlockingQueuedConnection);
    }
    m_thread.quit();
    m_thread.wait();
}

bool ServerThread::start(VelmoraTest::StreamingHttpServer::Handler handler)
{
    m_server = new VelmoraTest::StreamingHttpServer;
    m_server->setHandler(std::move(handler));
    m_server->moveToThread(&m_thread);
    // The deferred delete is handled as the thread finishes, so the server is gone once wait()
    // returns.
    QObject::connect(&m_thread, &QThread::finished, m_server, &QObject::deleteLater);
    m_thread.start();
    bool listening = false;
    QMetaObject::invokeMethod(
            m_server, [&] { listening = m_server->start(); }, Qt::BlockingQueuedConnection);
    return listening;
}

QUrl ServerThread::url(const QString &path) const
{
    return m_server->url(path);
}

} // namespace VelmoraBenchmark

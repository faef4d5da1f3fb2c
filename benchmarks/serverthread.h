#ifndef SERVERTHREAD_H
#define SERVERTHREAD_H

#include "streaminghttpserver.h"

#include <QtCore/qthread.h>
#include <QtCore/qurl.h>

namespace VelmoraBenchmark {

// A StreamingHttpServer on 127.0.0.1 in a thread of its own, so that
// sending costs the measured thread nothing. It stops, and its thread ends,
// with this object.
class ServerThread
{
public:
    ServerThread() = default;
    ~ServerThread();
    ServerThread(const ServerThread &) = delete;
    ServerThread &operator=(const ServerThread &) = delete;

    // Starts the thread and the server answering with handler; false when
    // the server cannot listen.
    bool start(VelmoraTest::StreamingHttpServer::Handler handler);
    QUrl url(const QString &path) const;

private:
    QThread m_thread;
    VelmoraTest::StreamingHttpServer *m_server = nullptr;
};

} // namespace VelmoraBenchmark

#endif // SERVERTHREAD_H

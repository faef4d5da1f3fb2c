#ifndef MESSAGECAPTURE_H
#define MESSAGECAPTURE_H

#include <QtCore/qlogging.h>
#include <QtCore/qstringlist.h>

namespace VelmoraTest {

// Records every message sent to Qt's logger, of any level and from any
// thread, while it lives, instead of passing it on; restores the previous
// handler when it goes. Lets a test assert that a call logged exactly the
// expected lines and nothing else, which QTest::ignoreMessage cannot do for
// debug messages. Only one capture may be active at a time.
class MessageCapture
{
public:
    struct Message
    {
        QtMsgType type;
        QString text;
    };

    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    QList<Message> messages() const;
    // The texts of all captured messages of the given level, in order.
    QStringList texts(QtMsgType type) const;
    // The texts of all captured messages, in order, whatever their level.
    QStringList texts() const;
    qsizetype count() const;

private:
    QtMessageHandler previous;
};

} // namespace VelmoraTest

#endif // MESSAGECAPTURE_H

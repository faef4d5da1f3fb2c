#ifndef VELHTTPREQUESTINPUT_P_H
#define VELHTTPREQUESTINPUT_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Velmora API. It exists for the convenience
// of the request input and the request worker, which reads and writes the
// record directly. It may change from version to version without notice.
//

#include <Velmora/velhttpfileelement.h>
#include <Velmora/velhttprequestinput.h>

#include <QtCore/qlist.h>
#include <QtCore/qmap.h>
#include <QtCore/qurlquery.h>
#include <QtNetwork/qhttpmultipart.h>

#include <memory>

namespace Velmora {

class VelHttpRequestInputPrivate
{
public:
    // The record behind an input, for code that works on its fields directly.
    static VelHttpRequestInputPrivate *get(VelHttpRequestInput &input) { return input.d.get(); }
    static const VelHttpRequestInputPrivate *get(const VelHttpRequestInput &input)
    {
        return input.d.get();
    }

    bool isFormData = false;
    VelHttpRequestInput::VariableLayout variableLayout = VelHttpRequestInput::Unresolved;
    // Members are destroyed in reverse order of declaration: the files and
    // strings first, the multipart body with its parts and upload files last.
    std::unique_ptr<QHttpMultiPart> multiPart;
    QHttpHeaders headers;
    QString url;
    QString httpMethod = QStringLiteral("GET");
    QByteArray requestBody;
    QUrlQuery urlQuery;
    QMap<QString, QString> variables;
    QMap<QString, QString> fieldHeaders;
    // Parts of a multipart body added with addPart(), in order; unlike the
    // variables, several may share a name.
    struct Part
    {
        QString name;
        QByteArray body;
        QString mimeType;
    };
    QList<Part> parts;
    QList<VelHttpFileElement> files;
};

} // namespace Velmora

#endif // VELHTTPREQUESTINPUT_P_H

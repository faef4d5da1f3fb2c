#ifndef VELHTTPREQUESTINPUT_H
#define VELHTTPREQUESTINPUT_H

#include <Velmora/velmora_global.h>

#include <QtCore/qbytearray.h>
#include <QtCore/qstring.h>
#include <QtNetwork/qhttpheaders.h>

#include <memory>

QT_BEGIN_NAMESPACE
class QHttpMultiPart;
QT_END_NAMESPACE

namespace Velmora {

class VelHttpRequestInputPrivate;

// The description of one HTTP request as a generated operation assembles it:
// URL, method, headers, form variables and their layout, files, raw body.
// VelHttpRequestWorker::getNetworkRequest() turns it into a request and body.
class VELMORA_EXPORT VelHttpRequestInput
{
public:
    enum VariableLayout : int {
        Unresolved = 0,
        QueryString = 1,
        FormUrlEncoded = 2,
        MultipartFormData = 3,
    };

    VelHttpRequestInput();
    VelHttpRequestInput(const QString &url, const QString &httpMethod);
    ~VelHttpRequestInput();

    VelHttpRequestInput(const VelHttpRequestInput &) = delete;
    VelHttpRequestInput &operator=(const VelHttpRequestInput &) = delete;
    VelHttpRequestInput(VelHttpRequestInput &&) = delete;
    VelHttpRequestInput &operator=(VelHttpRequestInput &&) = delete;

    void addVariable(const QString &name, const QString &value);
    void addFieldHeaders(const QString &name, const QString &value);
    void addFile(const QString &variableName, const QString &localFilename,
                 const QString &mimeType);

    void setVariableLayout(VariableLayout layout);
    VariableLayout variableLayout() const;

    void setHeaders(const QHttpHeaders &headers);
    QHttpHeaders &headers();
    QHttpHeaders headers() const;

    void setIsFormData(bool isFormData);
    bool isFormData() const;

    QString httpMethod() const;

    void setRequestBody(const QByteArray &body);
    QByteArray requestBody() const;

    bool hasMultiPart() const;
    QHttpMultiPart *multiPart() const;
    QHttpMultiPart *takeMultiPart();

private:
    friend class VelHttpRequestInputPrivate;
    std::unique_ptr<VelHttpRequestInputPrivate> d;
};

} // namespace Velmora

#endif // VELHTTPREQUESTINPUT_H

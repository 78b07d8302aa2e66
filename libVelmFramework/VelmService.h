// The maker's update service: its endpoint, namespace and access key (build settings), the
// download link of a file it names, and the key that scrambles the stored proxy password.
#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>

namespace VelmService {

// The web service's URL: the build setting, or what a test set in its place.
QUrl endpoint();
// Points every later request at another endpoint (a test's local server). Not exported.
void setEndpoint(const QUrl& url);

QString serviceNamespace();
QString accessKey();
// The eight bytes the stored proxy password is combined with.
QByteArray proxyKey();

// The endpoint's scheme, host and port with the path "/files/" and the file name as one path
// segment; an empty URL for a name that is empty or holds "/", "\" or "..".
QUrl downloadLink(const QString& fileName);

}  // namespace VelmService

/*
 * Limits a request's redirects to its own origin before it is sent and, once the reply is in, puts
 * a redirect that was not followed into words.
 */
#include "platform/backend/OriginRedirects.h"

#include <QUrl>

namespace zanvo {

namespace {
// Scheme, host and port only: a path or query may hold a token.
QString originOf(const QUrl& url) {
  return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
      .toString(QUrl::FullyEncoded);
}
}  // namespace

void keepRedirectsInOrigin(QNetworkRequest& request) {
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
}

std::optional<QString> unfollowedRedirect(const QNetworkReply& reply) {
  const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const bool refused = reply.error() == QNetworkReply::InsecureRedirectError;
  // A refusal by the policy counts whatever the status; otherwise the status must lie in 300 to
  // 399, so a plain 200 or 404 gives none.
  if (!refused && (status < 300 || status > 399)) return std::nullopt;
  const QUrl from = reply.request().url();
  QUrl to = reply.attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
  if (to.isEmpty()) to = QUrl::fromEncoded(reply.rawHeader("Location"));
  // A target such as "/login" names no host, so it is resolved against the request's address
  // before originOf reads it.
  if (to.isRelative()) to = from.resolved(to);
  const QString target = to.isEmpty() ? QStringLiteral("another address") : originOf(to);
  return QStringLiteral("The server at %1 sent the request on to %2; it was not followed, so nothing was sent there")
      .arg(originOf(from), target);
}

}  // namespace zanvo

#pragma once
// Requests that carry credentials (the key, a token, a password in the body) follow redirects
// only within their own origin (scheme, host and port). A redirect elsewhere is not followed,
// so nothing of the request reaches the other host; the caller gets it as an error.
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <optional>

namespace zanvo {

// Lets `request` follow same-origin redirects only.
void keepRedirectsInOrigin(QNetworkRequest& request);

// For a reply that ended at a redirect it did not follow (another origin, or a 3xx the
// client could not follow): the sentence saying so, naming only the two origins. Otherwise none.
std::optional<QString> unfollowedRedirect(const QNetworkReply& reply);

}  // namespace zanvo

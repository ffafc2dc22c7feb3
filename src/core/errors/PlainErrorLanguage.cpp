/*
 * Turns the context and the error kind of a failure into plain sentences: where it happened, what
 * broke and the likely reason. explainFailure does two separate lookups, the context in one fixed
 * table and the kind in the other, and a miss in one does not affect the other. Only contexts have
 * a fallback, which builds a sentence from an unlisted name that starts with "ui.". The tables are
 * built on first use and not changed afterwards, so the result depends on nothing but the two
 * names passed in; the error's own message plays no part.
 */
#include "core/errors/PlainErrorLanguage.h"

#include <QHash>
#include <QPair>

namespace zanvo {

namespace {

// Maps a context name to the sentence for where the failure happened. The names are plain strings
// that must match what the reporting code passes, such as the "provider.load" of
// ErrorReportingObserver, so renaming one on one side alone makes its lookup miss without a
// compile error. A missed "ui." name still gets a generic sentence, while a missed "sync." or
// "printer." name gets none.
const QHash<QString, QString>& contextSentences() {
  // A name stands for itself and not for the names below it: "auth.signup" and
  // "auth.signup.check_email" are separate rows, and a new name under "auth.signup" would not
  // inherit its parent's sentence. The order of the rows has no effect, as the hash is searched by
  // key. Should a key be listed twice, the later row silently replaces the earlier one.
  static const QHash<QString, QString> table = {
      {QStringLiteral("app.restart"), QStringLiteral("Restarting the app after sign-out.")},
      {QStringLiteral("app_shell"), QStringLiteral("Drawing the main screen around the app.")},
      {QStringLiteral("auth.login"), QStringLiteral("Signing in.")},
      {QStringLiteral("auth.signup"), QStringLiteral("Creating a new shop at sign-up.")},
      {QStringLiteral("auth.signup.check_cnic"), QStringLiteral("Checking whether a CNIC is already registered.")},
      {QStringLiteral("auth.signup.check_email"), QStringLiteral("Checking whether an email is already registered.")},
      {QStringLiteral("auth.signup.check_phone"), QStringLiteral("Checking whether a phone number is already registered.")},
      {QStringLiteral("sync.auth_connect"), QStringLiteral("Connecting to sync after signing in.")},
      {QStringLiteral("sync.disconnect"), QStringLiteral("Disconnecting sync at sign-out.")},
      {QStringLiteral("sync.lifecycle"), QStringLiteral("Pausing or resuming sync as the app is backgrounded.")},
      {QStringLiteral("sync.reconnect"), QStringLiteral("Reconnecting sync.")},
      {QStringLiteral("sync.refresh"), QStringLiteral("Refreshing data from the server.")},
      {QStringLiteral("sync.startup"), QStringLiteral("Starting sync when the app opened.")},
      {QStringLiteral("sync.upload"), QStringLiteral("Uploading this shop changes to the server.")},
      {QStringLiteral("sync.vacuum"), QStringLiteral("Reclaiming space in the local database.")},
      {QStringLiteral("update.browser"), QStringLiteral("Opening the download page in a browser.")},
      {QStringLiteral("update.cache_cleanup"), QStringLiteral("Deleting a downloaded update file.")},
      {QStringLiteral("update.feed"), QStringLiteral("Checking whether a newer version exists.")},
      {QStringLiteral("update.windows.integrity"), QStringLiteral("Verifying the downloaded Windows update.")},
      {QStringLiteral("update.windows.launch"), QStringLiteral("Starting the Windows installer.")},
      {QStringLiteral("update.windows.metadata"), QStringLiteral("Reading the Windows update details.")},
      {QStringLiteral("update.windows.network"), QStringLiteral("Downloading the Windows update.")},
      {QStringLiteral("update.windows.storage"), QStringLiteral("Saving the Windows update to disk.")},
      {QStringLiteral("notification_service"), QStringLiteral("Setting up push notifications.")},
      {QStringLiteral("notifications.owner_check"), QStringLiteral("Checking whether this user is the shop owner.")},
      {QStringLiteral("printer.disconnect"), QStringLiteral("Disconnecting the receipt printer.")},
      {QStringLiteral("printer.receipt"), QStringLiteral("Printing a receipt.")},
      {QStringLiteral("printer.scan"), QStringLiteral("Looking for nearby printers.")},
      {QStringLiteral("windows_printer"), QStringLiteral("Printing on a Windows cable printer.")},
      {QStringLiteral("provider.load"), QStringLiteral("Loading data for a screen.")},
      {QStringLiteral("ui.archive_screen"), QStringLiteral("Restoring or clearing an archived item.")},
      {QStringLiteral("ui.cart_controller"), QStringLiteral("Adding to or changing the sale cart.")},
      {QStringLiteral("ui.category_form_sheet"), QStringLiteral("Saving a category.")},
      {QStringLiteral("ui.customers_screen"), QStringLiteral("Saving or deleting a customer.")},
      {QStringLiteral("ui.customer_picker.create"), QStringLiteral("Adding a customer during a sale.")},
      {QStringLiteral("ui.deals.save"), QStringLiteral("Saving a deal.")},
      {QStringLiteral("ui.recurring.delete"), QStringLiteral("Deleting a recurring expense.")},
      {QStringLiteral("ui.raw_items.save"), QStringLiteral("Saving a raw item.")},
      {QStringLiteral("ui.raw_items.bulk_add"), QStringLiteral("Adding several raw items at once.")},
      {QStringLiteral("ui.categories.archive"), QStringLiteral("Archiving a category.")},
      {QStringLiteral("ui.expense_form_sheet"), QStringLiteral("Saving an expense.")},
      {QStringLiteral("ui.expenses_screen"), QStringLiteral("Loading or deleting an expense.")},
      {QStringLiteral("ui.morning_rates_screen"), QStringLiteral("Saving the rates for today.")},
      {QStringLiteral("ui.post_signup_setup_screen"), QStringLiteral("Setting up the shop right after sign-up.")},
      {QStringLiteral("ui.product_form_screen"), QStringLiteral("Saving a product.")},
      {QStringLiteral("ui.profile_screen"), QStringLiteral("Saving profile or shop details.")},
      {QStringLiteral("ui.vendor_link_customer"), QStringLiteral("Linking a vendor as a customer.")},
      {QStringLiteral("ui.missing_cost"), QStringLiteral("Saving cost prices for products that had none.")},
      {QStringLiteral("ui.receive_cart_screen"), QStringLiteral("Receiving stock from a vendor.")},
      {QStringLiteral("ui.receive_raw_screen"), QStringLiteral("Receiving raw items.")},
      {QStringLiteral("ui.record_payment_screen"), QStringLiteral("Recording an Udhari payment.")},
      {QStringLiteral("ui.record_vendor_payment_screen"), QStringLiteral("Recording a payment to a vendor.")},
      {QStringLiteral("ui.refill_stock_sheet"), QStringLiteral("Refilling stock.")},
      {QStringLiteral("ui.refund_screen"), QStringLiteral("Processing a refund.")},
      {QStringLiteral("ui.reports_screen"), QStringLiteral("Building a report.")},
      {QStringLiteral("ui.salespersons_screen"), QStringLiteral("Adding or changing a salesperson.")},
      {QStringLiteral("ui.settings_screen"), QStringLiteral("Changing a setting.")},
      {QStringLiteral("ui.stock_adjust_screen"), QStringLiteral("Adjusting stock.")},
      {QStringLiteral("ui.vendors_screen"), QStringLiteral("Saving or deleting a vendor.")},
  };
  // A function's static lives until the program ends, so the reference, and the iterators
  // explainFailure takes from it, stay valid without copying the table.
  return table;
}

// Error kind -> (what broke, likely reason).
const QHash<QString, QPair<QString, QString>>& typeSentences() {
  // explainFailure copies the first text of a pair to what and the second to why; both are
  // strings, so a swapped pair would still compile. Kinds are matched by their exact name, with no
  // fallback to a broader kind: "PathNotFoundError" has its own row, and without it the texts of
  // "FileSystemError" would not be used instead. Many reasons are worded as likelihoods, since the
  // kind alone does not prove a cause.
  static const QHash<QString, QPair<QString, QString>> table = {
      {QStringLiteral("DataApiError"), {QStringLiteral("The database refused the request."), QStringLiteral("Usually a permission rule (RLS) or a duplicate row. The code says which.")}},
      {QStringLiteral("AuthError"), {QStringLiteral("Sign-in or the session failed."), QStringLiteral("The token expired, or the server rejected the account. Expected wrong-password errors are never sent here.")}},
      {QStringLiteral("EdgeFunctionError"), {QStringLiteral("A server function returned an error."), QStringLiteral("The function ran and failed. The code is its HTTP status.")}},
      {QStringLiteral("SocketError"), {QStringLiteral("The device could not reach the server."), QStringLiteral("No internet, or the connection dropped partway. Common, and usually not a bug.")}},
      {QStringLiteral("HttpRequestError"), {QStringLiteral("The network request failed partway."), QStringLiteral("The connection dropped mid-request. Common on a weak line.")}},
      {QStringLiteral("TimeoutError"), {QStringLiteral("The server took too long to answer."), QStringLiteral("A slow connection, or the server is struggling.")}},
      {QStringLiteral("TlsHandshakeError"), {QStringLiteral("The secure connection could not be established."), QStringLiteral("Often the device clock is wrong, or a network is intercepting traffic.")}},
      {QStringLiteral("PathNotFoundError"), {QStringLiteral("A file or folder the app expected was not there."), QStringLiteral("The path was never created, or something deleted it. This was the Windows update bug.")}},
      {QStringLiteral("FileSystemError"), {QStringLiteral("Reading or writing a file failed."), QStringLiteral("Disk full, no permission, or the file is open elsewhere.")}},
      {QStringLiteral("ProcessStartError"), {QStringLiteral("Another program could not be started."), QStringLiteral("Missing file, or Windows blocked it.")}},
      {QStringLiteral("PlatformCallError"), {QStringLiteral("An Android or Windows feature returned an error."), QStringLiteral("Usually a missing permission, or hardware that is not there.")}},
      {QStringLiteral("FormatError"), {QStringLiteral("Data did not have the shape the app expected."), QStringLiteral("The server sent something unexpected, or a value was corrupted.")}},
      {QStringLiteral("SqliteError"), {QStringLiteral("The local database rejected a write."), QStringLiteral("A constraint, or the database file is damaged.")}},
      {QStringLiteral("InvalidStateError"), {QStringLiteral("The app reached a state it treats as impossible."), QStringLiteral("Almost always our own bug rather than the device or the network.")}},
      {QStringLiteral("WrongTypeError"), {QStringLiteral("A value was not the type the code expected."), QStringLiteral("Our bug: a null or a wrong type got past the type checker.")}},
      {QStringLiteral("IndexRangeError"), {QStringLiteral("The code looked past the end of a list."), QStringLiteral("Our bug: an index was not checked against the length.")}},
      {QStringLiteral("MissingPlatformFeatureError"), {QStringLiteral("A native feature was not available."), QStringLiteral("The plugin is missing on this platform, or the app needs a rebuild.")}},
  };
  return table;
}

}  // namespace

// Both names are compared exactly, including case, and the order of the two lookups does not
// matter since they fill different fields. For example, "sync.upload" with "SocketError" gives
// where "Uploading this shop changes to the server.", what "The device could not reach the
// server." and a why about a missing or dropped connection. An unlisted "sync.other" with
// "SocketError" keeps the last two and leaves where as it was constructed, so a caller has to cope
// with a part that was not filled.
PlainExplanation explainFailure(const QString& context, const QString& typeName) {
  PlainExplanation out;
  const auto& contexts = contextSentences();
  // One constFind serves both the test and the value. Listed names are tried first, so a "ui."
  // name with its own sentence, such as "ui.deals.save", does not end up with the generic wording.
  if (auto it = contexts.constFind(context); it != contexts.cend()) {
    out.where = it.value();
  } else if (context.startsWith(QLatin1String("ui."))) {
    // Position 3 is just past "ui.". Underscores become blanks but dots stay, so an unlisted
    // "ui.stock_count.save" reads "A screen action (stock count.save)."; the bare prefix "ui."
    // gives empty brackets.
    QString rest = context.mid(3);
    rest.replace('_', ' ');
    out.where = QStringLiteral("A screen action (") + rest + QStringLiteral(").");
  }
  const auto& types = typeSentences();
  // what and why are set together or not at all, so an unlisted kind leaves both untouched.
  if (auto it = types.constFind(typeName); it != types.cend()) {
    out.what = it.value().first;
    out.why = it.value().second;
  }
  return out;
}

}  // namespace zanvo

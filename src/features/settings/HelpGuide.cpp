/*
 * Returns the help guide as plain data: sections in reading order, each with topics made of an
 * icon name, a title and a body. Nothing is kept between calls; each call builds the vector anew,
 * and the caller turns it into headings and tiles. The argument decides about a single topic, the
 * one on deals. Some topic titles come from the string table, while the section headings and the
 * bodies are English literals passed through s().
 */
#include "features/settings/HelpGuide.h"

#include "i18n/Strings.h"

namespace zanvo::features::settings {

namespace {
// Decodes the literal as UTF-8 whatever the system's own encoding is, which matters as soon as a
// text holds a character outside ASCII. The result owns its data.
QString s(const char* text) { return QString::fromUtf8(text); }
}  // namespace

// The visibility is passed in rather than read here, so the guide needs no provider container, and
// the caller has to call again when the setting changes. There are five sections either way, with
// 22 topics when deals are visible and 21 when not.
std::vector<HelpSection> helpGuide(bool dealsVisible) {
  std::vector<HelpSection> guide;

  // Adjacent literals are joined into one body with nothing between them, so a piece that breaks
  // between two words must end with its space, or the words run together. A single \n starts a new
  // line, as in the numbered steps, and a double one leaves an empty line before the next
  // paragraph. The same holds for the bodies in the other sections.
  guide.push_back({s("Getting started"),
                   {
                       {"flag", s("First steps after signing up"),
                        s("1. Open Stock and check your products. Enter each selling price and cost price, so profit "
                          "is counted right.\n2. Add the vendors you buy from under Vendors.\n3. Set a lock PIN: Lock "
                          "in the side menu.\n4. Add your staff under Staff Management.\n\nExample: a product costs "
                          "Rs 950 and you sell it for Rs 1,050. Each sale adds Rs 100 to your profit.")},
                       {"wifi_off", s("Working without internet"),
                        s("The program works fully without internet. Sales, stock changes, udhari and expenses are "
                          "saved on this device at once and sent by themselves when the internet returns; the sync "
                          "icon shows what is still waiting.\n\nExample: the internet goes off at 2 pm and you make "
                          "12 sales until 4 pm. All 12 are on your bills and in today's figures at once, and they "
                          "reach the server a few seconds after the internet is back.\n\nOnly logging in and the "
                          "first opening of the shop on a new device need the internet.")},
                       {"lock", s("Lock and PIN"),
                        s("Lock in the side menu (for salespeople: the lock icon on the sale screen) hides the "
                          "program behind your 4-digit PIN and keeps your work exactly as it was. The PIN works "
                          "offline, belongs to one person and is kept only on this device.\n\nAfter 5 wrong tries "
                          "the program makes you wait, longer each time. \"Forgot PIN?\" means logging in again with "
                          "your password, which needs the internet. Change the PIN under General settings, Account.")},
                       {"logout", s("Logging out"),
                        s("Log out is under General settings, Account. It removes the shop data from this device, and "
                          "logging back in needs the internet, so for a short break use Lock instead.\n\nLog out is "
                          "refused while sales or other changes have not reached the server yet; wait for the sync "
                          "icon to show everything sent.")},
                   }});

  // Filled topic by topic instead of in one braced list, because such a list cannot leave out the
  // conditional deals topic. The order of the push_back calls is the order of the tiles: six with
  // deals, five without.
  HelpSection selling{s("Selling"), {}};
  // This title comes from the string table and follows the program's language, while the body
  // stays as written here, so the two can differ in language. The numbers of an example belong
  // together: 1,500 paid on a bill of 1,250 gives the 250 of change, and changing one means
  // working out the others again.
  selling.topics.push_back(
      {"add_shopping_cart", t().about.makingASale,
       s("Open New sale. Tap, search or scan the products; pick the size, or type the weight of loose goods. Then "
         "Checkout: choose Cash, Card, Easypaisa, Bank transfer or Udhari and confirm. A discount on the whole bill "
         "is possible at checkout.\n\nExample: the bill is Rs 1,250 and the customer pays with Rs 1,500; the program "
         "shows Rs 250 change to give back.\n\nProducts with zero stock can still be sold; the \"Out of stock\" badge "
         "is only a reminder to restock.")});
  // The form of a shop customer's name, shop first and person in brackets, is described again in
  // the customers topic under People; a change of that form has to reach both texts.
  selling.topics.push_back(
      {"person_search", s("Customer on the bill"),
       s("You can pick a customer for any payment, and the name then prints on the bill. Udhari always needs a "
         "customer. A shop customer prints as its shop name followed by the person's name in brackets, for "
         "example \"Al-Madina Store (Bilal)\".")});
  // The condition covers this one push_back only. When deals are hidden, the printing topic
  // follows directly on the customer topic. In the example the items are worth 450 + 150 = 600,
  // and 600 - 520 gives the discount of 80.
  if (dealsVisible)
    selling.topics.push_back(
        {"local_offer", t().about.dealsCombos,
         s("A deal sells several products together at one lower price. Make deals under Deals, switch the Deals tab "
           "on or off in General settings, and add a deal from the Deals strip of the new-sale screen. Item prices do "
           "not change and the stock of each item goes down.\n\nThe bill lists the items at their normal prices, "
           "their worth, the deal discount and the deal price. The discount comes out of your profit, so never price "
           "a deal below the items' cost. Deals and single items can share one bill.\n\nExample: a burger (Rs 450) "
           "and a drink (Rs 150) are worth Rs 600; as a deal for Rs 520 the bill shows a deal discount of Rs 80.")});
  // The quoted button names are part of the literal and not taken from the string table, so a
  // label renamed elsewhere has to be changed here by hand. This goes for the menu names in the
  // other topics too.
  selling.topics.push_back(
      {"print", t().about.printingReceipts,
       s("The receipt opens after each sale. The first printed copy says ORIGINAL and every reprint says DUPLICATE.\n\n"
         "Set the printer up once under General settings, Printer: plug in or pair the printer, tap \"Find my "
         "printer\" and a test slip goes to every connection; tap the name that came out on paper. Printers of the "
         "system's print queues are listed as \"(system printer)\". If the slip prints garbled characters, change the "
         "Speed and test again.\n\nShare copies the bill's text to send through WhatsApp.")});
  // The text states how refunds treat stock, money and the slip, so a change to any of these needs
  // a change here as well.
  selling.topics.push_back(
      {"undo", t().about.refunds,
       s("Open Sales history, then the sale, then Refund: choose the items, the quantities and a reason. You can "
         "refund part of a sale now and more of it later. Refunded items go back into stock and their money is paid "
         "back. The refund prints its own slip with the reason.")});
  selling.topics.push_back(
      {"history", t().about.salesHistory,
       s("Sales history lists every sale, newest first. Search by receipt number or customer name. A sale opens its "
         "bill, to print it again, share it or refund it.")});
  // Moves the finished section into the guide instead of copying its texts. After this line
  // selling must not be used, so a new selling topic has to be added above it.
  guide.push_back(std::move(selling));

  // No topic here depends on the argument, so one braced list is enough. The icon is not a key and
  // may repeat: local_shipping stands here for receiving stock and again under People for vendors.
  // In the receiving example only the unpaid part becomes debt: 19,000 - 15,000 = 4,000.
  guide.push_back(
      {s("Stock"),
       {
           {"inventory_2", t().about.managingStock,
            s("The Stock tab shows every product with its count and marks low stock. To add a product give its name, "
              "category and how it is sold: in sizes or packs with a price each, or by weight with one price per kg "
              "or litre, the weight typed at the counter. Fields with a red asterisk are required; \"More details\" "
              "holds the cost price, barcode and low-stock alert.")},
           {"local_shipping", s("Receiving stock from a vendor"),
            s("Open Vendors, then the vendor, then Receive stock, and enter the quantities and costs. Stock goes up, "
              "and the unpaid part is added to what you owe that vendor.\n\nExample: goods worth Rs 19,000 arrive and "
              "you pay Rs 15,000 now; Rs 4,000 is added to what you owe the vendor.")},
           {"tune", s("Correcting stock"),
            s("\"+ Add stock\" on a product card records goods that came without a vendor bill. Editing the stock "
              "number of a product corrects miscounts, breakage or expired goods. Every change is recorded.")},
           {"scale", s("Morning rates"),
            s("Loose goods sold by weight change price often. Morning rates updates today's rate per kg of each one "
              "in one place every morning, and every later sale uses the new rate.")},
       }});

  // The examples here run in steps that build on each other. Udhari: 3,000 - 1,000 leaves 2,000,
  // and a payment of 500 brings it to 1,500. Profit: 50,000 - 42,000 is 8,000 gross, and minus
  // 3,000 of expenses 5,000 net. A changed first number has to be carried through to the last.
  guide.push_back(
      {s("Money"),
       {
           {"account_balance_wallet", t().about.udhariCredit,
            s("Udhari is credit. Choose Udhari and the customer at checkout, with an optional part payment now. "
              "Receivables lists who owes what; a customer's page shows every sale and payment and has Record "
              "payment. Each customer has a credit limit that warns before it is passed.\n\nExample: a Rs 3,000 sale "
              "with Rs 1,000 paid now leaves Rs 2,000 owed; when the customer later pays Rs 500, Record payment "
              "brings it to Rs 1,500.")},
           {"trending_up", s("Profit - how it is calculated"),
            s("Sales minus the cost of the items sold is gross profit; minus expenses it is net profit. Items "
              "without a cost price are left out of profit: the dashboard and Reports show how much was left out and "
              "offer \"Add cost prices\", after which past sales count too.\n\nExample: sales of Rs 50,000 on items "
              "that cost Rs 42,000 give Rs 8,000 gross profit; with Rs 3,000 of expenses the profit is Rs 5,000.")},
           {"receipt_long", s("Expenses"),
            s("Expenses are money spent running the shop: rent, bills, wages. Record them under Expenses with the "
              "date paid. They lower profit on that date and never change sales. Repeating ones are set up once under "
              "Expenses, Recurring, and added when due. Until the first expense exists the program shows \"Gross "
              "profit\" and says that expenses are not counted.")},
           {"bar_chart", s("Reports"),
            s("Reports show sales, profit, top-selling products and the comparison with the period before, for "
              "Today, 7 days, This month or dates you choose. The profit card shows gross profit, expenses and net "
              "profit for the same days, matching the dashboard.")},
       }});

  // The vendor example keeps two balances on purpose: the 10,000 owed to the wholesaler and the
  // 2,000 owed by them stand side by side and are not set off to 8,000. This has to stay in line
  // with the sentence before it, which says that they remain separate.
  guide.push_back(
      {s("People"),
       {
           {"people", t().about.customers,
            s("Add customers under Customers or at checkout, as a Person or as a Shop / business. A shop's name "
              "prints on its bills, followed by the person's name in brackets. Search finds a customer by name, shop "
              "name or phone.")},
           {"local_shipping", t().about.vendors,
            s("Vendors are your suppliers. Link the products each one supplies, and receiving from that vendor lists "
              "just those products. A vendor's page shows what you owe, with Record payment.")},
           {"storefront", s("Selling to a vendor"),
            s("\"Also sell to this party\" on a vendor makes it a customer as well, for cash or udhari sales. The two "
              "balances stay separate and show side by side on the vendor page.\n\nExample: you owe a wholesaler "
              "Rs 10,000 for goods, and they buy Rs 2,000 from you on udhari. The page shows both: you owe Rs 10,000, "
              "they owe you Rs 2,000.")},
           {"badge", t().about.staffManagement,
            s("Owners add staff under Staff Management. Roles see different parts of the program; a Salesperson sees "
              "only the sale screen. Staff can be suspended or removed, and their past sales stay on record. Each "
              "staff member sets their own lock PIN on their device.")},
       }});
  // Returned by value, so the caller owns the guide. A range-for directly over the call, as in the
  // About screen, is fine, because the loop keeps the temporary vector alive until it ends.
  return guide;
}

}  // namespace zanvo::features::settings

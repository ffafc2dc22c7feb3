#pragma once
// The built-in help guide of the about screen: sections of topics, each a short lesson with a
// worked example where one helps.
#include <QString>
#include <vector>

namespace zanvo::features::settings {

struct HelpTopic {
  QString icon;
  QString title;
  QString body;
};
struct HelpSection {
  QString title;
  std::vector<HelpTopic> topics;
};

// The guide in order; the deals topic (third under "Selling") only while deals are visible.
std::vector<HelpSection> helpGuide(bool dealsVisible);

}  // namespace zanvo::features::settings

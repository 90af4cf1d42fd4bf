// CLinkPage, a link to a teletext page of the current station, found in the
// page text as a page number; and CLinkFastText, the same link placed by
// the coloured prompt row of a page's FastText data.
#pragma once

#include <string>

#include "LinkItem.h"
#include "PageAddress.h"

namespace ttx {

class CLinkPage : public CLinkItem {
 public:
  static CLinkItem* Create() { return new CLinkPage; }

  uint8_t Magazine() const { return m_magazine; }  // 0-7 (0 = magazine 8); 8 and above: no page
  uint8_t Page() const { return m_page; }          // two BCD digits

  // Posts WM_TT_GOTOPAGE for the page (subpage 0), when there is one.
  bool Activate(LinkWindow& window) override;
  // "1"-"8" and two digits, alone or after "P" or punctuation.
  LinkMatch Detect(const uint8_t* row, int position) override;
  std::optional<LinkMenuEntry> MenuEntry() const override;

 protected:
  CLinkPage() = default;
  CLinkPage(uint8_t magazine, uint8_t page) : m_magazine(magazine), m_page(page) {}

 private:
  uint8_t m_magazine = kNoPart;
  uint8_t m_page = kNoPart;
};

class CLinkFastText final : public CLinkPage {
 public:
  // `magazine` 0xFF: the descriptor was empty, and the link is inert.
  static CLinkFastText* Create(uint8_t magazine, uint8_t page, std::string label) {
    return new CLinkFastText(magazine, page, std::move(label));
  }

  // The prompt's 7-bit codes as decoded on row 24, blanks as spaces.
  const std::string& Label() const { return m_label; }

  // Drawn only with a label and a page to go to.
  void Draw(LinkPainter& painter, int32_t dx, int32_t dy) const override;

 private:
  CLinkFastText(uint8_t magazine, uint8_t page, std::string label)
      : CLinkPage(magazine, page), m_label(std::move(label)) {}

  std::string m_label;
};

}  // namespace ttx

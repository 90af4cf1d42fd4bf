// CLinkScheduledProgram: a link to a scheduled programme, kept for the link
// class family; nothing finds or makes one yet, and it does nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "LinkItem.h"

namespace ttx {

class CLinkScheduledProgram final : public CLinkItem {
 public:
  static CLinkItem* Create() { return new CLinkScheduledProgram; }

  bool Activate(LinkWindow&) override { return true; }

 private:
  CLinkScheduledProgram() = default;

  std::array<uint8_t, 10> m_schedule{};
  uint32_t m_channel = 0;
  std::string m_title;
};

}  // namespace ttx
